import QtQuick
import QtQuick.Layouts
import Sortello

// About the program: version, what it does, the web site and the licence notices.
Schleier {
    id: schleier

    required property var vm
    required property string webseite

    offen: vm.UeberOffen
    kartenBreite: 640
    kartenHoeheHoechstens: 640
    mittelAbstand: 0

    kopf: [
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Textblock {
                klassen: "gross"
                groesse: 24
                text: "flinkwerk - Sortello"
                Layout.fillWidth: true
            }
            Textblock {
                klassen: "klein"
                text: "Version " + schleier.vm.Version
                Layout.fillWidth: true
            }
            Textblock {
                klassen: "text"
                text: "Räumt Speicherplatz auf, ohne von allein zu löschen. Alles bleibt auf diesem Computer. Gratis, ein Werkzeug von flinkwerk (kelvano studios)."
                Layout.fillWidth: true
            }
            Befehlsknopf {
                klassen: "link"
                text: "Mehr flinke Werkzeuge auf " + schleier.webseite
                befehl: schleier.vm.WebseiteOeffnen
            }
            Textblock {
                klassen: "kapitel"
                text: "LIZENZEN"
                Layout.fillWidth: true
                Layout.topMargin: 8
            }
        }
    ]

    mitte: [
        Textblock {
            text: schleier.vm.Lizenzen
            font.family: Thema.Mono
            groesse: 10.5
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 6
        }
    ]

    fuss: [
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            Layout.topMargin: 14
            Befehlsknopf {
                klassen: "haupt"
                text: "Schliessen"
                befehl: schleier.vm.UeberSchliessen
            }
        }
    ]
}
