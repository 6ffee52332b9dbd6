import QtQuick
import QtQuick.Layouts
import Sortello

// A hint on the start screen: an info box with a thick ink bar on its left, a title, a text,
// and whatever is given as weitere below them.
Rahmen {
    id: kasten

    property string titel
    property string text
    property alias weitere: extra.data

    klassen: "kasten"
    leftPadding: 4 + 14
    rightPadding: 14
    topPadding: 12
    bottomPadding: 12

    background: Rectangle {
        color: Thema.Flaeche
        Rectangle {
            width: 4
            height: parent.height
            color: Thema.Tinte
        }
    }

    ColumnLayout {
        id: spalte
        width: parent.width
        spacing: 6

        Textblock {
            text: kasten.titel
            font.family: Thema.SchriftFett
            Layout.fillWidth: true
        }
        Textblock {
            klassen: "klein"
            text: kasten.text
            groesse: 12.5
            Layout.fillWidth: true
        }
        ColumnLayout {
            id: extra
            Layout.fillWidth: true
            visible: children.length > 0
        }
    }
}
