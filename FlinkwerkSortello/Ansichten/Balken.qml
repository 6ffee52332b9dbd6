import QtQuick
import Sortello

// The brand progress bar in the colours a place of the window asks for: the done share (or,
// while the share is unknown, a running piece) in fuellung on a track in spur (the brand's
// track unless the place names another).
Fortschritt {
    id: balken

    property color fuellung: Thema.Tinte

    contentItem: Item {
        clip: true
        Rectangle {
            visible: !balken.indeterminate
            width: balken.visualPosition * parent.width
            height: parent.height
            color: balken.fuellung
        }
        Rectangle {
            visible: balken.indeterminate
            width: balken.width * 0.3
            height: parent.height
            color: balken.fuellung
            XAnimator on x {
                running: balken.indeterminate && balken.visible
                from: -balken.width * 0.3
                to: balken.width
                duration: 1400
                loops: Animation.Infinite
            }
        }
    }

    background: Rectangle {
        color: balken.spur
    }
}
