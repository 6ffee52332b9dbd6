import QtQuick
import QtQuick.Templates as T
import Sortello

// A square progress bar: highlighter-green fill on a faint mint track. While the share is
// unknown (indeterminate) a short fill runs across the track.
T.ProgressBar {
    id: balken

    property string klassen: ""
    // The track: mint at 20 %.
    property color spur: "#33eef8f1"

    implicitWidth: 200
    implicitHeight: 4

    contentItem: Item {
        clip: true
        Rectangle {
            visible: !balken.indeterminate
            width: balken.visualPosition * parent.width
            height: parent.height
            color: Thema.Leuchtstift
        }
        Rectangle {
            visible: balken.indeterminate
            width: balken.width * 0.3
            height: parent.height
            color: Thema.Leuchtstift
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
