import QtQuick
import QtQuick.Layouts
import Sortello

// One area's line in the confirmation: name, count and size.
RowLayout {
    id: zeile

    required property var objekt

    spacing: 0

    Textblock {
        text: zeile.objekt.Bereich
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
    }
    Textblock {
        klassen: "betrag"
        text: zeile.objekt.Anzahl
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: 90
    }
    Textblock {
        klassen: "betrag"
        text: zeile.objekt.Groesse
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: 100
    }
}
