import QtQuick
import QtQuick.Templates as T
import Sortello

// One entry of a row list (the list itself: a ListView with a transparent ground).
// Chosen entries are highlighter green, the one under the pointer soft green; as in the
// brand sheet the pointer rule comes later and wins.
T.ItemDelegate {
    id: eintrag

    property string klassen: ""

    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: Text {
        text: eintrag.text
        textFormat: Text.PlainText
        font: eintrag.font
        color: Thema.Tinte
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        color: eintrag.hovered ? Thema.GruenSanft : eintrag.highlighted ? Thema.Leuchtstift : "transparent"
    }
}
