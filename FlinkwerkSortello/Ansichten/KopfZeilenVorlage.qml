import QtQuick
import QtQuick.Layouts
import Sortello

// The head of a group of rows: title and explanation on the left, the amount on the right,
// an ink rule underneath.
Item {
    id: kopf

    required property QtObject objekt

    implicitHeight: inhalt.implicitHeight + 18 + 6 + 1.5

    RowLayout {
        id: inhalt
        x: 10
        y: 18
        width: kopf.width - 10 - 12
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Textblock {
                text: kopf.objekt.Titel
                font.family: Thema.SchriftFett
                font.pixelSize: 14.5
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
            font.pixelSize: 14
            Layout.alignment: Qt.AlignBottom
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1.5
        color: Thema.Tinte
    }
}
