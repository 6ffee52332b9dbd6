pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sortello

// A row of filter chips behind a fixed label column; the chips wrap onto a new line when the
// panel is narrow.
RowLayout {
    id: reihe

    property string titel
    property var wahlen: []

    spacing: 10

    Textblock {
        klassen: "klein"
        text: reihe.titel
        Layout.preferredWidth: 170
        Layout.maximumWidth: 170
        Layout.alignment: Qt.AlignTop // qmllint disable
        Layout.topMargin: 7
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: reihe.wahlen
            delegate: WahlChip {
                required property var modelData
                objekt: modelData
            }
        }
    }
}
