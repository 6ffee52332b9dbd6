import QtQuick
import QtQuick.Layouts
import Sortello

// One area in the receipt column: number, name and count line, a dotted leader and the
// amount. Choosing it makes it the active area.
Befehlsknopf {
    id: eintrag

    required property var objekt

    klassen: objekt.Aktiv ? "posten aktiv" : "posten"
    befehl: objekt.Waehlen

    contentItem: RowLayout {
        spacing: 0

        Rahmen {
            klassen: "nummer"
            Textblock {
                anchors.centerIn: parent
                klassen: "nummer"
                text: eintrag.objekt.Nummer
            }
        }
        ColumnLayout {
            Layout.leftMargin: 10
            Layout.rightMargin: 8
            spacing: 1
            Textblock {
                text: eintrag.objekt.Titel
                font.family: Thema.SchriftFett
                groesse: 13.5
                wrapMode: Text.NoWrap
            }
            Textblock {
                klassen: "klein"
                text: eintrag.objekt.Unter
                groesse: 11.5
                wrapMode: Text.NoWrap
            }
        }
        // The leader fills whatever room the column leaves and never pushes the amount away.
        Item {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom // qmllint disable
            Layout.rightMargin: 8
            Layout.bottomMargin: 9
            implicitHeight: 1.4
            clip: true
            Row {
                spacing: 2.6
                Repeater {
                    model: 166
                    Rectangle {
                        width: 1
                        height: 1.4
                        color: Thema.Bleistift
                    }
                }
            }
        }
        Textblock {
            klassen: "betrag"
            text: eintrag.objekt.Betrag
            groesse: 14.5
            Layout.alignment: Qt.AlignBottom // qmllint disable
            Layout.bottomMargin: 3
        }
    }
}
