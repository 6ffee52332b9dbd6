import QtQuick.Layouts
import Sortello

// One drive's switch: on means searched. A drive the user may not switch shows its state only.
Haken {
    id: schalter

    required property var objekt

    wert: objekt.An
    enabled: objekt.Aenderbar
    onUmgeschaltet: an => objekt.An = an
    topPadding: 2
    bottomPadding: 2

    contentItem: ColumnLayout {
        spacing: 0
        Textblock {
            text: schalter.objekt.Name
            font.family: Thema.SchriftFett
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
