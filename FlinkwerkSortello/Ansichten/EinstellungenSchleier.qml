pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sortello

// The settings: where to search, which drives, what never to search, the duplicate
// threshold. Escape does not close it: "Fertig" writes the choices back.
Schleier {
    id: schleier

    required property var vm

    offen: vm.EinstellungenOffen
    kartenBreite: 640
    kartenHoeheHoechstens: 680
    mittelAbstand: 0

    kopf: [
        Textblock {
            klassen: "gross"
            groesse: 24
            text: "Einstellungen"
            Layout.fillWidth: true
            Layout.bottomMargin: 10
        }
    ]

    mitte: [
        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 12
            spacing: 8

            Textblock {
                klassen: "abschnitt"
                text: "Wo suchen?"
                Layout.fillWidth: true
            }
            Textblock {
                klassen: "klein"
                text: "Zum Ausprobieren ist der Suchbereich beim Start fest vorgegeben; diese Wahl gilt erst beim nächsten normalen Start."
                visible: schleier.vm.SuchbereichFest
                Layout.fillWidth: true
            }
            // The two choices exclude each other; each click is written to the view model.
            RadioButton {
                text: "Ganzer Mac (empfohlen)"
                checked: schleier.vm.GanzerMac
                onToggled: schleier.vm.GanzerMac = checked
                Layout.fillWidth: true
            }
            RadioButton {
                text: "Nur bestimmte Ordner"
                checked: schleier.vm.NurOrdnerModus
                onToggled: schleier.vm.NurOrdnerModus = checked
                Layout.fillWidth: true
            }
            ColumnLayout {
                visible: schleier.vm.NurOrdnerModus
                Layout.fillWidth: true
                Layout.leftMargin: 28
                spacing: 4
                Repeater {
                    model: schleier.vm.NurOrdnerListe
                    delegate: OrdnerZeile {
                        Layout.fillWidth: true
                    }
                }
                Befehlsknopf {
                    text: "Ordner hinzufügen …"
                    befehl: schleier.vm.OrdnerHinzufuegen
                }
            }

            Textblock {
                klassen: "abschnitt"
                text: "Laufwerke"
                Layout.fillWidth: true
                Layout.topMargin: 12
            }
            Repeater {
                model: schleier.vm.LaufwerkListe
                delegate: LaufwerkSchalter {
                    Layout.fillWidth: true
                }
            }

            Textblock {
                klassen: "abschnitt"
                text: "Nie durchsuchen"
                Layout.fillWidth: true
                Layout.topMargin: 12
            }
            Textblock {
                klassen: "klein"
                text: "Systemordner, Programme, Mediatheken (Fotos, Musik, TV), Mail-Daten und Time Machine sind immer ausgenommen. Hier kannst du weitere Ordner ausschliessen."
                Layout.fillWidth: true
            }
            Repeater {
                model: schleier.vm.Ausgeschlossen
                delegate: OrdnerZeile {
                    Layout.fillWidth: true
                }
            }
            Befehlsknopf {
                text: "Ordner ausschliessen …"
                befehl: schleier.vm.AusschliessenHinzufuegen
            }

            Textblock {
                klassen: "abschnitt"
                text: "Doppelte Dateien"
                Layout.fillWidth: true
                Layout.topMargin: 12
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: schleier.vm.DuplikatSchwellen
                    delegate: WahlChip {
                        required property var modelData
                        objekt: modelData
                    }
                }
            }
            Textblock {
                klassen: "klein"
                text: "Kleinere Dateien bringen kaum Platz. Gilt ab der nächsten Suche."
                Layout.fillWidth: true
            }
        }
    ]

    fuss: [
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            Layout.topMargin: 16
            Befehlsknopf {
                klassen: "haupt"
                text: "Fertig"
                befehl: schleier.vm.EinstellungenSchliessen
            }
        }
    ]
}
