import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Sortello

// A modal overlay: a veil over the whole window with a card in its middle. It is open exactly
// while its view-model flag is set and never closes itself (a popup that closed on its own
// would leave the flag set and never open again). While open it holds the keyboard focus,
// keeps Tab inside and takes every click, so nothing behind it can be reached.
Popup {
    id: schleier

    required property bool offen
    property real kartenBreite: 560
    property real kartenHoeheHoechstens: 1e9
    // The card's content: a fixed head, a middle part that scrolls when the card reaches its
    // height limit, and a fixed foot.
    property alias kopf: kopfTeil.data
    property alias mitte: mittelTeil.data
    property alias fuss: fussTeil.data
    property real mittelAbstand: 14

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: offen
    enter: null
    exit: null

    // Each opening starts at the top of the card.
    onOffenChanged: if (offen) (mittelRolle.contentItem as Flickable).contentY = 0

    background: Rahmen {
        klassen: "schleier"
    }

    // The card is never taller than the window less 48 pixels: its middle scrolls, so the
    // buttons at its foot stay reachable on a small screen.
    Rahmen {
        id: karte
        klassen: "dialog"
        anchors.centerIn: parent
        width: Math.max(0, Math.min(schleier.kartenBreite, parent.width - 48))
        height: Math.max(0, Math.min(schleier.kartenHoeheHoechstens, parent.height - 48,
                                     spalte.implicitHeight + topPadding + bottomPadding))

        ColumnLayout {
            id: spalte
            width: parent.width
            height: parent.height
            spacing: schleier.mittelAbstand

            ColumnLayout {
                id: kopfTeil
                Layout.fillWidth: true
                spacing: schleier.mittelAbstand
                visible: children.length > 0
            }
            ScrollView {
                id: mittelRolle
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: mittelTeil.implicitHeight
                Layout.minimumHeight: Math.min(mittelTeil.implicitHeight, 40)
                visible: mittelTeil.children.length > 0
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                // Whenever the middle is taller than the card, the bar shows that more follows,
                // not only while it moves.
                ScrollBar.vertical: Rollbalken {
                    parent: mittelRolle
                    x: mittelRolle.mirrored ? 0 : mittelRolle.width - width
                    y: mittelRolle.topPadding
                    height: mittelRolle.availableHeight
                }
                clip: true
                ColumnLayout {
                    id: mittelTeil
                    width: mittelRolle.availableWidth
                    spacing: schleier.mittelAbstand
                }
            }
            ColumnLayout {
                id: fussTeil
                Layout.fillWidth: true
                spacing: schleier.mittelAbstand
                visible: children.length > 0
            }
        }
    }
}
