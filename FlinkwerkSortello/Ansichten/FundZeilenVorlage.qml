import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sortello

// One found item: its check box, name with badges, place, size and date, and the link that
// shows it in the file manager.
Rahmen {
    id: zeile

    required property var objekt

    klassen: objekt.Gewaehlt ? "zeile gewaehlt" : "zeile"

    RowLayout {
        id: inhalt
        width: parent.width
        spacing: 0

        // The tick goes through the selection rules; the box then shows what the selection
        // holds, also when it refused the tick.
        Haken {
            id: haken
            wert: zeile.objekt.Gewaehlt
            onUmgeschaltet: an => zeile.objekt.Umschalten(an)
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Ankreuzen = in den Papierkorb legen (nach Bestätigung)"
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 14
            spacing: 2

            Flow {
                Layout.fillWidth: true
                spacing: 0

                Textblock {
                    text: zeile.objekt.Name
                    font.family: Thema.SchriftFett
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, 440, parent.width - 8)
                    rightPadding: 8
                    bottomPadding: 2
                }
                // Most rows show no badge: a badge is built only while it shows, which
                // keeps rebuilding the visible rows of a long list quick.
                Loader {
                    active: zeile.objekt.Bleibt
                    visible: active
                    sourceComponent: Component {
                        Abzeichen {
                            art: "bleibt"
                            text: "bleibt"
                        }
                    }
                }
                Loader {
                    id: grund
                    active: zeile.objekt.HatGrund
                    visible: active
                    sourceComponent: Component {
                        Abzeichen {}
                    }
                    Binding {
                        target: grund.item
                        when: grund.item !== null
                        property: "art"
                        value: zeile.objekt.NurAnzeigen ? "zeigen" : "weg"
                    }
                    Binding {
                        target: grund.item
                        when: grund.item !== null
                        property: "text"
                        value: zeile.objekt.Grund
                    }
                }
                Loader {
                    id: wolke
                    active: zeile.objekt.InCloud
                    visible: active
                    sourceComponent: Component {
                        Abzeichen {
                            art: "wolke"
                        }
                    }
                    Binding {
                        target: wolke.item
                        when: wolke.item !== null
                        property: "text"
                        value: zeile.objekt.Cloud
                    }
                }
            }
            Textblock {
                klassen: "klein"
                text: zeile.objekt.Ort
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Textblock {
                klassen: "klein warnung"
                text: zeile.objekt.KlonText
                visible: zeile.objekt.Klon
                Layout.fillWidth: true
            }
        }

        ColumnLayout {
            Layout.rightMargin: 16
            spacing: 0
            Textblock {
                klassen: "betrag"
                text: zeile.objekt.GroesseText
                groesse: 13.5
                Layout.alignment: Qt.AlignRight // qmllint disable
            }
            Textblock {
                klassen: "klein"
                text: zeile.objekt.DatumText
                wrapMode: Text.NoWrap
                Layout.alignment: Qt.AlignRight // qmllint disable
            }
        }

        Befehlsknopf {
            klassen: "link"
            text: "Zeigen"
            befehl: zeile.objekt.Zeigen
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: Qt.platform.os === "windows" ? "Im Explorer zeigen" : "Im Finder zeigen"
        }
    }

}
