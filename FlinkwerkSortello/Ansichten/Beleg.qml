pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sortello

// The left column, drawn as a till receipt: disk space, the possible gain, the four areas,
// what is ticked and the button that asks to move it. Scrolls up and down, never sideways.
ScrollView {
    id: beleg

    required property var vm

    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    clip: true

    Column {
        id: spalte
        width: beleg.availableWidth
        topPadding: 22
        bottomPadding: 24
        leftPadding: 22
        rightPadding: 22

        // The paper: white, framed left, top and right; its lower edge is the zigzag.
        Rahmen {
            id: papier
            klassen: "papier"
            width: spalte.width - spalte.leftPadding - spalte.rightPadding

            ColumnLayout {
                id: inhalt
                width: parent.width
                spacing: 0

                Textblock {
                    klassen: "kapitel"
                    text: "PLATZ AUF DIESEM MAC"
                    Layout.fillWidth: true
                }
                Balken {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 10
                    Layout.minimumHeight: 10
                    Layout.topMargin: 9
                    Layout.bottomMargin: 6
                    from: 0
                    to: 100
                    value: beleg.vm.PlatzAnteil
                    fuellung: Thema.Tinte
                    spur: Thema.Leuchtstift
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Textblock {
                        klassen: "klein"
                        text: beleg.vm.PlatzBelegtText
                        Layout.fillWidth: true
                    }
                    Textblock {
                        klassen: "klein"
                        text: beleg.vm.PlatzText
                        Layout.maximumWidth: inhalt.width * 0.6
                        horizontalAlignment: Text.AlignRight
                    }
                }
                Rahmen {
                    klassen: "trennlinie"
                    Layout.fillWidth: true
                }
                Textblock {
                    klassen: "klein"
                    text: "Bis zu"
                    visible: beleg.vm.HatErgebnis
                    Layout.fillWidth: true
                }
                // The total on a highlighter stroke.
                // The stroke follows the amount itself, not the layout's box.
                Item {
                    Layout.topMargin: 2
                    Layout.fillWidth: true
                    implicitWidth: gesamt.implicitWidth
                    implicitHeight: gesamt.implicitHeight

                    LeuchtstiftStrich {
                        x: -4 - ueberhang
                        y: 22
                        width: Math.min(gesamt.width, inhalt.width) + 4 + 8 + ueberhang
                        height: Math.max(0, parent.height - 22 - 4)
                        visible: beleg.vm.HatErgebnis
                    }
                    Textblock {
                        id: gesamt
                        klassen: "riesig"
                        text: beleg.vm.GesamtText
                    }
                }
                Textblock {
                    klassen: "klein"
                    text: beleg.vm.GesamtUnter
                    Layout.topMargin: 2
                    Layout.fillWidth: true
                }
                Rahmen {
                    klassen: "trennlinie"
                    Layout.fillWidth: true
                }
                Repeater {
                    model: beleg.vm.Bereiche
                    delegate: BereichEintrag {
                        Layout.fillWidth: true
                    }
                }
                Rahmen {
                    klassen: "trennlinie"
                    Layout.fillWidth: true
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Textblock {
                        text: "Angekreuzt"
                        font.family: Thema.SchriftFett
                        groesse: 14
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBottom // qmllint disable
                    }
                    Textblock {
                        klassen: "betrag"
                        text: beleg.vm.AuswahlBetrag
                        groesse: 17
                    }
                }
                Textblock {
                    klassen: "klein"
                    text: beleg.vm.AuswahlText
                    Layout.fillWidth: true
                }
                Befehlsknopf {
                    klassen: "haupt"
                    text: "In den Papierkorb legen …"
                    befehl: beleg.vm.PapierkorbFragen
                    Layout.fillWidth: true
                    Layout.topMargin: 14
                    topPadding: 11
                    bottomPadding: 11
                    leftPadding: 12
                    rightPadding: 12
                    groesse: 14
                }
                Textblock {
                    klassen: "klein"
                    text: "Nichts wird endgültig gelöscht. Du siehst vorher eine Übersicht, und alles kommt in den Papierkorb."
                    Layout.fillWidth: true
                    Layout.topMargin: 9
                    Layout.bottomMargin: 8
                }
                Textblock {
                    klassen: "klein warnung"
                    text: beleg.vm.PapierkorbHinweis
                    visible: !beleg.vm.PapierkorbVerfuegbar
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                }
            }
        }

        Zacken {
            width: papier.width
        }

        Item {
            width: papier.width
            height: neuSuchen.visible ? neuSuchen.implicitHeight + 16 : 0

            Befehlsknopf {
                id: neuSuchen
                x: 2
                y: 16
                klassen: "link"
                text: "Neu suchen"
                groesse: 13
                befehl: beleg.vm.Suchen
                visible: beleg.vm.HatErgebnis
            }
        }
    }
}
