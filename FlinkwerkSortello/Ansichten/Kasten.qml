import QtQuick
import Sortello

// A faint info box; with balken a thick ink bar on its left marks it as a hint.
Rectangle {
    id: kasten

    property bool balken: false
    default property alias inhalt: innen.data

    color: Thema.Flaeche
    implicitHeight: innen.childrenRect.height + 24
    implicitWidth: innen.childrenRect.width + 28 + (balken ? 4 : 0)

    Rectangle {
        visible: kasten.balken
        width: 4
        height: parent.height
        color: Thema.Tinte
    }
    Item {
        id: innen
        x: 14 + (kasten.balken ? 4 : 0)
        y: 12
        width: kasten.width - x - 14
        height: childrenRect.height
    }
}
