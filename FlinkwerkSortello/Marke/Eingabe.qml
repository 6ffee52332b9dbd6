import QtQuick
import QtQuick.Templates as T
import Sortello

// A one-line text field. Classes: fehler (red frame), mono (fixed-pitch face), betrag
// (right-aligned amount in the heavy face).
T.TextField {
    id: feld

    property string klassen: ""

    function hat(name: string): bool {
        return (" " + klassen + " ").indexOf(" " + name + " ") >= 0
    }

    readonly property bool istFehler: hat("fehler")
    readonly property color randFarbe: istFehler ? Thema.Fehlerrot : hovered || activeFocus ? Thema.Tinte : Thema.Rahmen
    readonly property real randBreite: istFehler || activeFocus ? 1.5 : 1

    hoverEnabled: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(32, contentHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    verticalAlignment: TextInput.AlignVCenter
    horizontalAlignment: hat("betrag") ? TextInput.AlignRight : TextInput.AlignLeft
    font.family: hat("betrag") ? Thema.SchriftFett : hat("mono") ? Thema.Mono : Thema.Schrift
    font.pointSize: Thema.Punkte(hat("betrag") ? 15 : 13)
    font.letterSpacing: hat("mono") ? 0.3 : 0
    color: Thema.Tinte
    selectionColor: Thema.Leuchtstift
    selectedTextColor: Thema.Tinte
    placeholderTextColor: Thema.Bleistift

    background: Rectangle {
        implicitWidth: 160
        color: Thema.Thermopapier
        border.color: feld.randFarbe
        border.width: feld.randBreite
    }
}
