pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sortello

// After a clean-up: what went to the Trash, the way back to the overview, and what was not
// moved.
ScrollView {
    id: seite

    required property var vm
    required property string webseite

    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    clip: true

    Item {
        width: seite.availableWidth
        implicitHeight: spalte.implicitHeight + 44 + 40

        ColumnLayout {
            id: spalte
            x: 48
            y: 44
            width: Math.max(0, Math.min(660, parent.width - 96))
            spacing: 16

            Textblock {
                klassen: "kapitel"
                text: "ERLEDIGT"
                Layout.fillWidth: true
            }
            // The stroke follows the words themselves, not the layout's box.
            Item {
                Layout.fillWidth: true
                implicitWidth: titel.implicitWidth + 4
                implicitHeight: titel.implicitHeight
                LeuchtstiftStrich {
                    x: -4 - ueberhang
                    y: 20
                    width: titel.width + 4 + 4 + 8 + ueberhang
                    height: Math.max(0, parent.height - 20 - 2)
                }
                Textblock {
                    id: titel
                    klassen: "gross"
                    text: seite.vm.ErledigtTitel
                    width: Math.min(implicitWidth, spalte.width)
                }
            }
            Textblock {
                klassen: "text"
                text: seite.vm.ErledigtText
                Layout.fillWidth: true
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Befehlsknopf {
                    klassen: "haupt"
                    text: "Papierkorb öffnen"
                    befehl: seite.vm.PapierkorbOeffnen
                }
                Befehlsknopf {
                    text: "Zurück zur Übersicht"
                    befehl: seite.vm.ZurUebersicht
                }
            }
            Befehlsknopf {
                klassen: "link"
                text: "Mehr flinke Werkzeuge auf " + seite.webseite
                befehl: seite.vm.WebseiteOeffnen
            }
            ColumnLayout {
                visible: seite.vm.HatUebersprungen
                Layout.fillWidth: true
                Layout.topMargin: 10
                spacing: 6
                Textblock {
                    klassen: "kapitel"
                    text: "NICHT VERSCHOBEN"
                    Layout.fillWidth: true
                }
                Repeater {
                    model: seite.vm.Uebersprungen
                    delegate: Textblock {
                        required property var model
                        text: model.text
                        klassen: "klein"
                        Layout.fillWidth: true
                        topPadding: 2
                        bottomPadding: 2
                    }
                }
            }
        }
    }
}
