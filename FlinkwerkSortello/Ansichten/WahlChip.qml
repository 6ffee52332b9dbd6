import Sortello

// One choice of a filter or threshold group. The view model keeps one chip of a group on.
Wahlknopf {
    required property var objekt

    klassen: "chip"
    text: objekt.Text
    wert: objekt.An
    onUmgeschaltet: an => objekt.An = an
}
