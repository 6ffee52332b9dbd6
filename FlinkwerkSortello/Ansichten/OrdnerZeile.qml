import QtQuick
import QtQuick.Layouts
import Sortello

// One folder of a settings list, with the link that removes it.
RowLayout {
    id: zeile

    required property var objekt

    spacing: 10

    Textblock {
        text: zeile.objekt.Pfad
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
    }
    Befehlsknopf {
        klassen: "link"
        text: "Entfernen"
        befehl: zeile.objekt.Weg
    }
}
