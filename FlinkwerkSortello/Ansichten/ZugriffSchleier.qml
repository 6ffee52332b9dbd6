pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sortello

// The help for granting full disk access.
Schleier {
    id: schleier

    required property var vm

    offen: vm.ZugriffOffen
    kartenBreite: 580
    mittelAbstand: 12

    kopf: [
        Textblock {
            klassen: "gross"
            groesse: 24
            text: "Festplattenvollzugriff geben"
            Layout.fillWidth: true
        }
    ]

    mitte: [
        Textblock {
            klassen: "text"
            text: "macOS schützt manche Ordner besonders: Schreibtisch, Dokumente, Downloads, Mail, Nachrichten, iPhone-Backups und die Daten anderer Programme. Ohne Freigabe sieht Sortello diese Ordner nicht oder macOS fragt einzeln nach. Der Zugriff dient nur zum Suchen. In den Papierkorb kommt erst, was du ankreuzt und bestätigst, und Sortello verschickt nichts."
            Layout.fillWidth: true
        },
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            Repeater {
                model: [
                    ["1", "Klicke auf «Einstellungen öffnen» (Datenschutz & Sicherheit › Festplattenvollzugriff)."],
                    ["2", "Schalte «flinkwerk - Sortello» ein. Fehlt die App in der Liste: unten auf «+» klicken und sie im Ordner Programme wählen."],
                    ["3", "Beende Sortello und öffne es neu. Dann die Suche noch einmal starten."]
                ]
                delegate: RowLayout {
                    id: schritt
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 10
                    Rahmen {
                        klassen: "nummer"
                        Textblock {
                            anchors.centerIn: parent
                            klassen: "nummer"
                            text: schritt.modelData[0]
                        }
                    }
                    Textblock {
                        text: schritt.modelData[1]
                        Layout.fillWidth: true
                        Layout.maximumWidth: 480
                    }
                }
            }
        }
    ]

    fuss: [
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            Layout.topMargin: 8
            spacing: 10
            Befehlsknopf {
                text: "Schliessen"
                befehl: schleier.vm.ZugriffSchliessen
            }
            // There is no full-disk-access pane to open on this system.
            Befehlsknopf {
                klassen: "haupt"
                text: "Einstellungen öffnen"
                befehl: schleier.vm.VollzugriffEinstellungen
                enabled: Qt.platform.os === "osx" && schleier.vm.VollzugriffEinstellungen.KannAusfuehren
            }
        }
    ]
}
