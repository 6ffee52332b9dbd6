import QtQuick
import QtQuick.Window
import Sortello

// The small window shown instead of the main window when the start-up fails.
Window {
    id: fenster

    required property string text

    title: "flinkwerk - Sortello"
    width: 520
    height: 160
    color: Thema.Mint
    visible: false

    Textblock {
        x: 24
        y: 24
        width: fenster.width - 48
        height: fenster.height - 48
        text: fenster.text
        wrapMode: Text.Wrap
    }
}
