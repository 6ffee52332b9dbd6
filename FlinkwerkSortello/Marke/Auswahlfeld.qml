pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Sortello

// A drop-down choice, square, at least 32 px high, framed like a text field. Class: gross
// (heavy face at 14 px). It stretches to the width it is given.
T.ComboBox {
    id: feld

    property string klassen: ""

    function hat(name: string): bool {
        return (" " + klassen + " ").indexOf(" " + name + " ") >= 0
    }

    hoverEnabled: true
    font.family: hat("gross") ? Thema.SchriftFett : Thema.Schrift
    font.pointSize: Thema.Punkte(hat("gross") ? 14 : 13)
    leftPadding: 10
    rightPadding: 30
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)

    HoverHandler {
        cursorShape: Qt.PointingHandCursor // qmllint disable
    }

    delegate: Listeneintrag {
        required property var modelData
        required property int index
        width: feld.width
        text: feld.textRole ? modelData[feld.textRole] : modelData
        highlighted: feld.highlightedIndex === index
        font: feld.font
    }

    indicator: Text {
        x: feld.width - width - 10
        y: (feld.height - height) / 2
        text: "\u2193"
        textFormat: Text.PlainText
        font.family: Thema.SchriftFett
        font.pointSize: Thema.Punkte(12)
        color: Thema.Tinte
    }

    contentItem: Text {
        leftPadding: 0
        text: feld.displayText
        textFormat: Text.PlainText
        font: feld.font
        color: Thema.Tinte
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 140
        color: Thema.Thermopapier
        border.color: feld.hovered || feld.visualFocus ? Thema.Tinte : Thema.Rahmen
        border.width: feld.visualFocus ? 1.5 : 1
    }

    popup: T.Popup {
        y: feld.height
        width: feld.width
        implicitHeight: Math.min(contentItem.implicitHeight, 300)
        padding: 1

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: feld.popup.visible ? feld.delegateModel : null // qmllint disable
            currentIndex: feld.highlightedIndex
            T.ScrollBar.vertical: Rollbalken {}
        }

        background: Rectangle {
            color: Thema.Thermopapier
            border.color: Thema.Tinte
            border.width: 1
        }
    }
}
