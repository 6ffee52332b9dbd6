import QtQuick
import Sortello

// A note between the rows.
Item {
    id: hinweis

    required property var objekt

    implicitHeight: text.implicitHeight + 18 + 4

    Textblock {
        id: text
        x: 10
        y: 18
        width: hinweis.width - 20
        klassen: "klein"
        groesse: 13
        text: hinweis.objekt.Text
    }
}
