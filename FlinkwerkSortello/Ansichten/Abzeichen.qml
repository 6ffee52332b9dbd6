import QtQuick
import Sortello

// A badge beside a row's name ("weg", "zeigen", "bleibt" or "wolke"), with its gap to the next.
Item {
    id: abzeichen

    property string art: "weg"
    property string text

    implicitWidth: marke.implicitWidth + 6
    implicitHeight: marke.implicitHeight + 2

    Rahmen {
        id: marke
        klassen: "marke " + abzeichen.art
        Textblock {
            text: abzeichen.text
        }
    }
}
