import QtQuick
import QtQuick.Layouts
import Sortello

// One drive's switch: on means searched. A drive the user may not switch shows its state
// only, and looks it: the box faded like a disabled button, the name in pencil; the line
// under it says why.
Haken {
    id: schalter

    required property var objekt

    wert: objekt.An
    enabled: objekt.Aenderbar
    onUmgeschaltet: an => objekt.An = an
    topPadding: 2
    bottomPadding: 2

    Binding {
        target: schalter.indicator
        property: "opacity"
        value: schalter.enabled ? 1 : 0.35
    }

    contentItem: ColumnLayout {
        spacing: 0
        Textblock {
            text: schalter.objekt.Name
            font.family: Thema.SchriftFett
            color: schalter.enabled ? Thema.Tinte : Thema.Bleistift
            leftPadding: schalter.indicator.width + schalter.spacing
            Layout.fillWidth: true
        }
        Textblock {
            klassen: "klein"
            text: schalter.objekt.Art
            leftPadding: schalter.indicator.width + schalter.spacing
            Layout.fillWidth: true
        }
    }
}
