import QtQuick
import QtQuick.Templates as T
import Sortello

// The brand check box: a square 20 px box with a 1.5 px frame, white when empty, ink with a
// highlighter-green tick when ticked. The shown state always is the view model's: bind
// `wert`, handle `umgeschaltet` by asking the view model; afterwards the box shows `wert`
// again, so a refused tick never sticks.
T.CheckBox {
    id: haken

    property string klassen: ""
    property bool wert: false
    signal umgeschaltet(bool an)

    checked: wert
    hoverEnabled: true
    // The size in device-independent pixels.
    property real groesse: 13

    font.pointSize: Thema.Punkte(groesse)
    spacing: 6
    padding: 0

    onToggled: {
        haken.umgeschaltet(checked)
        checked = Qt.binding(() => haken.wert)
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding + (text.length > 0 ? indicator.width + spacing : indicator.width))
    implicitHeight: Math.max(implicitIndicatorHeight + topPadding + bottomPadding,
                             implicitContentHeight + topPadding + bottomPadding)

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: haken.leftPadding
        y: haken.topPadding + (haken.availableHeight - height) / 2
        color: !haken.checked ? Thema.CheckBoxCheckBackgroundFillUnchecked
             : haken.down ? Thema.CheckBoxCheckBackgroundFillCheckedPressed
             : haken.hovered ? Thema.CheckBoxCheckBackgroundFillCheckedPointerOver
             : Thema.CheckBoxCheckBackgroundFillChecked
        border.color: haken.checked ? Thema.CheckBoxCheckBackgroundStrokeChecked
                                    : Thema.CheckBoxCheckBackgroundStrokeUnchecked
        border.width: 1.5

        Haekchen {
            anchors.fill: parent
            visible: haken.checked
            farbe: Thema.CheckBoxCheckGlyphForegroundChecked
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            visible: haken.visualFocus
            color: "transparent"
            border.color: Thema.Gruen
            border.width: 1.5
        }
    }

    contentItem: Text {
        leftPadding: haken.text.length > 0 ? haken.indicator.width + haken.spacing : 0
        text: haken.text
        textFormat: Text.PlainText
        font.family: haken.font.family
        font.pointSize: haken.font.pointSize
        color: Thema.Tinte
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
