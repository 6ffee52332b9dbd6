import QtQuick
import QtQuick.Layouts
import Sortello

// The header across the top: the brand line on the left, the two links on the right, a rule
// underneath.
Item {
    id: kopf

    required property var vm

    implicitHeight: 64

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.bottomMargin: 1.5
        spacing: 0

        Row {
            spacing: 9

            Markenzeichen {
                width: 14
                height: 28
                anchors.verticalCenter: parent.verticalCenter
            }
            Textblock {
                text: "flinkwerk"
                font.family: Thema.SchriftFett
                groesse: 19
                font.letterSpacing: -0.6
                wrapMode: Text.NoWrap
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                width: produkt.implicitWidth + 12 + 4
                height: produkt.implicitHeight
                anchors.verticalCenter: parent.verticalCenter

                LeuchtstiftStrich {
                    x: 4 - ueberhang
                    y: 6
                    width: parent.width - 4 + ueberhang
                    height: parent.height - 6 - 3
                }
                Textblock {
                    id: produkt
                    x: 4 + 6
                    text: "Sortello"
                    font.family: Thema.SchriftFett
                    groesse: 19
                    font.letterSpacing: -0.6
                    wrapMode: Text.NoWrap
                }
            }
        }

        Item {
            Layout.fillWidth: true
        }

        Row {
            spacing: 24

            Befehlsknopf {
                klassen: "link"
                text: "Einstellungen"
                groesse: 13
                befehl: kopf.vm.EinstellungenZeigen
            }
            Befehlsknopf {
                klassen: "link"
                text: "Über"
                groesse: 13
                befehl: kopf.vm.UeberZeigen
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1.5
        color: Thema.Tinte
    }
}
