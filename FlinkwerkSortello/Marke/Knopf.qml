import QtQuick
import QtQuick.Templates as T
import Sortello

T.Button {
    id: knopf
    property string klassen: ""
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 6
    font.family: Thema.SchriftFett
    contentItem: Text {
        text: knopf.text
        font: knopf.font
        color: Thema.Tinte
    }
    background: Rectangle {
        color: "transparent"
        border.color: Thema.Tinte
        border.width: 1.5
    }
}
