import QtQuick
import QtQuick.Layouts
import Sortello

// Title and text of a hint box; further children follow the text.
ColumnLayout {
    id: hinweis

    property string titel
    property string text

    spacing: 6

    Textblock {
        text: hinweis.titel
        font.family: Thema.SchriftFett
        Layout.fillWidth: true
    }
    Textblock {
        klassen: "klein"
        text: hinweis.text
        font.pixelSize: 12.5
        Layout.fillWidth: true
    }
}
