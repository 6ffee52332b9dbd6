pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Sortello

// The result of a search: the head of the active area with its buttons and filter chips,
// and the rows of that area in a list that builds only the rows in view.
ColumnLayout {
    id: seite

    required property var vm
    readonly property var aktiv: vm.Aktiv

    spacing: 0

    Item {
        Layout.fillWidth: true
        implicitHeight: kopf.implicitHeight + 22 + 12

        ColumnLayout {
            id: kopf
            x: 30
            y: 22
            width: Math.max(0, parent.width - 60)
            spacing: 8

            // The buttons move under the title when its longest word would not fit beside
            // them: a title breaks between words, never inside one.
            Item {
                id: titelZeile
                Layout.fillWidth: true
                readonly property real breitestesWort: {
                    let breite = 0
                    for (const wort of titel.text.split(" "))
                        breite = Math.max(breite, titelMass.advanceWidth(wort))
                    return Math.ceil(breite) + 1
                }
                readonly property bool nebeneinander:
                    width >= nummer.implicitWidth + breitestesWort + knoepfe.implicitWidth + 2 * titelBlock.spacing
                implicitHeight: nebeneinander ? Math.max(titelBlock.implicitHeight, knoepfe.implicitHeight)
                                              : titelBlock.implicitHeight + 8 + knoepfe.implicitHeight

                FontMetrics {
                    id: titelMass
                    font: titel.font
                }
                RowLayout {
                    id: titelBlock
                    width: titelZeile.nebeneinander ? titelZeile.width - knoepfe.implicitWidth - spacing
                                                    : titelZeile.width
                    spacing: 10

                    Rahmen {
                        id: nummer
                        klassen: "nummer"
                        implicitWidth: 26
                        implicitHeight: 26
                        Textblock {
                            anchors.centerIn: parent
                            klassen: "nummer"
                            groesse: 14
                            text: seite.aktiv ? seite.aktiv.Nummer : ""
                        }
                    }
                    Textblock {
                        id: titel
                        klassen: "titel"
                        groesse: 22
                        text: seite.aktiv ? seite.aktiv.Titel : ""
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    id: knoepfe
                    x: titelZeile.nebeneinander ? titelZeile.width - width : titel.x
                    y: titelZeile.nebeneinander ? 0 : titelBlock.implicitHeight + 8
                    spacing: 8
                    Befehlsknopf {
                        text: "Vorschlag ankreuzen"
                        befehl: seite.vm.VorschlagUebernehmen
                        visible: seite.vm.ZeigtVorschlagKnopf
                    }
                    Befehlsknopf {
                        text: "Alle ankreuzen"
                        befehl: seite.vm.AlleWaehlen
                        visible: seite.vm.ZeigtAlleKnopf
                    }
                    Befehlsknopf {
                        text: "Keine"
                        befehl: seite.vm.KeineWaehlen
                        visible: seite.vm.HatFundZeilen
                    }
                }
            }
            Textblock {
                klassen: "klein"
                groesse: 12.5
                text: seite.aktiv ? seite.aktiv.Erklaerung : ""
                Layout.fillWidth: true
                Layout.maximumWidth: 720
            }
            FilterReihe {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: seite.aktiv ? seite.aktiv.HatFilter1 : false
                titel: seite.aktiv ? seite.aktiv.Filter1Titel : ""
                wahlen: seite.aktiv ? seite.aktiv.Filter1 : []
            }
            FilterReihe {
                Layout.fillWidth: true
                visible: seite.aktiv ? seite.aktiv.HatFilter2 : false
                titel: seite.aktiv ? seite.aktiv.Filter2Titel : ""
                wahlen: seite.aktiv ? seite.aktiv.Filter2 : []
            }
        }
    }

    // Scrolls itself: inside another scroller it would build every row.
    ListView {
        id: zeilen
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: seite.vm.Zeilen
        leftMargin: 20
        rightMargin: 24
        bottomMargin: 28
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}

        delegate: DelegateChooser { // qmllint disable
            role: "art" // qmllint disable
            DelegateChoice { // qmllint disable
                roleValue: "KopfZeile" // qmllint disable
                KopfZeilenVorlage {
                    width: zeilen.width - zeilen.leftMargin - zeilen.rightMargin
                }
            }
            DelegateChoice { // qmllint disable
                roleValue: "HinweisZeile" // qmllint disable
                HinweisZeilenVorlage {
                    width: zeilen.width - zeilen.leftMargin - zeilen.rightMargin
                }
            }
            DelegateChoice { // qmllint disable
                roleValue: "FundZeile" // qmllint disable
                FundZeilenVorlage {
                    width: zeilen.width - zeilen.leftMargin - zeilen.rightMargin
                }
            }
        }
    }
}
