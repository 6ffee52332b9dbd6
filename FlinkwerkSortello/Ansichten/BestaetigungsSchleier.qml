pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sortello

// The confirmation before anything goes to the Trash. While the clean-up runs it cannot be
// cancelled: the move does not stop halfway, so nothing may look as if it did.
Schleier {
    id: schleier

    required property var vm

    offen: vm.DialogOffen
    kartenBreite: 560

    kopf: [
        Textblock {
            klassen: "gross"
            groesse: 24
            text: schleier.vm.DialogTitel
            Layout.fillWidth: true
        },
        Textblock {
            klassen: "betrag"
            groesse: 16
            text: schleier.vm.DialogGroesse
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
    ]

    mitte: [
        Item {
            Layout.fillWidth: true
            implicitHeight: posten.implicitHeight + 12 + 3
            Rectangle { width: parent.width; height: 1.5; color: Thema.Tinte }
            ColumnLayout {
                id: posten
                y: 1.5 + 6
                width: parent.width
                spacing: 0
                Repeater {
                    model: schleier.vm.DialogPostenListe
                    delegate: PostenZeile {
                        required property var modelData
                        objekt: modelData
                        Layout.fillWidth: true
                    }
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1.5; color: Thema.Tinte }
        },
        Rahmen {
            klassen: "wolkenwarnung"
            visible: schleier.vm.HatCloudWarnung
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: 6
                Textblock {
                    text: "Achtung, Cloud"
                    font.family: Thema.SchriftFett
                    color: Thema.Wolke
                    Layout.fillWidth: true
                }
                Textblock {
                    text: schleier.vm.CloudWarnung
                    Layout.fillWidth: true
                }
                Haken {
                    text: "Verstanden: auch online und auf den anderen Geräten weg"
                    wert: schleier.vm.CloudVerstanden
                    onUmgeschaltet: an => schleier.vm.CloudVerstanden = an
                    Layout.fillWidth: true
                }
            }
        },
        Textblock {
            klassen: "text"
            text: "Alles kommt in den Papierkorb. Bis du ihn leerst, kannst du jeden Eintrag zurücklegen."
            Layout.fillWidth: true
        }
    ]

    fuss: [
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            Layout.topMargin: 4
            spacing: 10
            Balken {
                indeterminate: true
                visible: schleier.vm.Arbeitet
                fuellung: Thema.Tinte
                Layout.preferredWidth: 80
                Layout.minimumWidth: 80
                Layout.preferredHeight: 4
            }
            Befehlsknopf {
                text: "Abbrechen"
                befehl: schleier.vm.DialogAbbrechen
                enabled: !schleier.vm.Arbeitet && schleier.vm.DialogAbbrechen.KannAusfuehren
            }
            Befehlsknopf {
                klassen: "haupt"
                text: "In den Papierkorb legen"
                befehl: schleier.vm.Bestaetigen
            }
        }
    ]
}
