import QtQuick
import QtQuick.Layouts
import Sortello

// The head of a group of rows: title and explanation on the left, the amount on the right,
// an ink rule underneath.
Rahmen {
    id: kopf

    required property var objekt

    klassen: "kopf"

    RowLayout {
        width: parent.width
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Textblock {
                text: kopf.objekt.Titel
                font.family: Thema.SchriftFett
                groesse: 14.5
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Textblock {
                klassen: "klein"
                text: kopf.objekt.Unter
                Layout.fillWidth: true
            }
        }
        Textblock {
            klassen: "betrag"
            text: kopf.objekt.Rechts
            groesse: 14
            Layout.alignment: Qt.AlignBottom // qmllint disable
        }
    }
}
