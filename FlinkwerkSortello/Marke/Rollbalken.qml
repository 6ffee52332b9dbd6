import QtQuick
import QtQuick.Templates as T
import Sortello

// A square scroll bar in pencil grey, ink while dragged.
T.ScrollBar {
    id: balken

    hoverEnabled: true
    padding: 2
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    visible: policy === T.ScrollBar.AlwaysOn || size < 1.0
    minimumSize: horizontal ? height / width : width / height

    contentItem: Rectangle {
        implicitWidth: balken.interactive ? 6 : 2
        implicitHeight: balken.interactive ? 6 : 2
        color: balken.pressed ? Thema.Tinte : Thema.Bleistift
        opacity: balken.active || balken.hovered ? 1 : 0.5
    }
}
