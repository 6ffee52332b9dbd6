import QtQuick
import QtQuick.Templates as T
import Sortello

// A choice with the classes chip (framed filter chip, the default) or modus (tab-like,
// marked by a slanted highlighter bar). The shown state always is the view model's:
// bind `wert`, handle `umgeschaltet` by asking the view model; afterwards the control
// shows `wert` again, so a refused or unchanged choice never sticks. Not auto-exclusive:
// the view model keeps one chip per group on.
T.RadioButton {
    id: wahl

    property string klassen: ""
    property bool wert: false
    signal umgeschaltet(bool an)

    function hat(name: string): bool {
        return (" " + klassen + " ").indexOf(" " + name + " ") >= 0
    }

    readonly property bool istModus: hat("modus")
    readonly property color grund: !istModus && checked ? Thema.Leuchtstift
                                 : !istModus && hovered ? Thema.GruenSanft : "transparent"
    readonly property color randFarbe: checked ? Thema.Leuchtstift : Thema.Tinte
    readonly property color schriftFarbe: istModus && hovered ? Thema.Gruen : Thema.Tinte

    checked: wert
    autoExclusive: false
    hoverEnabled: true
    // The size in device-independent pixels, fractions included.
    property real groesse: istModus ? 14 : 12.5

    font.family: Thema.SchriftFett
    font.pointSize: Thema.Punkte(groesse)
    palette.windowText: schriftFarbe

    onToggled: {
        wahl.umgeschaltet(checked)
        checked = Qt.binding(() => wahl.wert)
    }

    leftPadding: istModus ? 0 : 12.5
    rightPadding: leftPadding
    topPadding: istModus ? 0 : 6.5
    bottomPadding: istModus ? 2 : 6.5
    spacing: 0
    indicator: null

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(istModus ? 44 : 30, implicitContentHeight + topPadding + bottomPadding)

    HoverHandler {
        cursorShape: Qt.PointingHandCursor // qmllint disable
    }

    contentItem: Text {
        text: wahl.text
        textFormat: Text.PlainText
        font.family: wahl.font.family
        font.pointSize: wahl.font.pointSize
        color: wahl.schriftFarbe
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        Rectangle {
            visible: !wahl.istModus
            anchors.fill: parent
            color: wahl.grund
            border.color: wahl.randFarbe
            border.width: 1.5
        }
        // The chosen mode's bar: 9 px high, 11 px above the bottom, 2 px beyond each side,
        // skewed by -10 degrees about its centre.
        Rectangle {
            visible: wahl.istModus && wahl.checked
            x: -2
            width: parent.width + 4
            height: 9
            y: parent.height - 11 - height
            color: Thema.Leuchtstift
            transform: Matrix4x4 {
                readonly property real t: Math.tan(10 * Math.PI / 180)
                matrix: Qt.matrix4x4(1, -t, 0, t * 9 / 2,
                                     0, 1, 0, 0,
                                     0, 0, 1, 0,
                                     0, 0, 0, 1)
            }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            visible: wahl.visualFocus
            color: "transparent"
            border.color: Thema.Gruen
            border.width: 1.5
        }
    }
}
