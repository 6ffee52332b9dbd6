import QtQuick
import Sortello

// One choice of a filter or threshold group. Chips of one row exclude each other; every
// change of the tick, also the one exclusivity makes, is written back to the choice.
Chip {
    id: chip

    required property QtObject objekt

    text: objekt.Text
    checked: objekt.An
    onCheckedChanged: if (objekt.An !== checked) objekt.An = checked
}
