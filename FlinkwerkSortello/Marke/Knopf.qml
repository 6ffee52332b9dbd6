import QtQuick
import QtQuick.Templates as T
import Sortello

// The brand button. Classes: haupt, leuchtend, dunkel, link (with hell), posten (with aktiv).
// Colours follow the rows of the brand sheet in their order: a later matching rule wins,
// and a rule on the face (pointer over, pressed, disabled) wins over the button's own colour.
T.Button {
    id: knopf

    property string klassen: ""

    function hat(name: string): bool {
        return (" " + klassen + " ").indexOf(" " + name + " ") >= 0
    }

    readonly property bool istHaupt: hat("haupt")
    readonly property bool istLeuchtend: hat("leuchtend")
    readonly property bool istDunkel: hat("dunkel")
    readonly property bool istLink: hat("link")
    readonly property bool istHell: hat("hell")
    readonly property bool istPosten: hat("posten")
    readonly property bool istAktiv: hat("aktiv")
    readonly property bool ueber: hovered
    readonly property bool gedrueckt: down
    readonly property bool aus: !enabled

    // The button's own colours (rows without a face part).
    readonly property color eigenerGrund: istLeuchtend ? Thema.Leuchtstift : istHaupt ? Thema.Tinte : "transparent"
    readonly property color eigeneSchrift: {
        let f = Thema.Tinte
        if (istHaupt) f = Thema.Mint
        if (istLeuchtend) f = Thema.Tinte
        if (istDunkel) f = Thema.Mint
        if (istLink && ueber) f = Thema.Gruen
        if (istLink && istHell) f = Thema.Mint
        if (istLink && istHell && ueber) f = Thema.Leuchtstift
        return f
    }
    readonly property color eigenerRand: istDunkel ? Thema.Kreide : istLeuchtend ? Thema.Leuchtstift : Thema.Tinte

    // What the face shows: the face rules in sheet order over the button's own colours.
    readonly property var gesicht: {
        let g = { grund: eigenerGrund, rand: eigenerRand, schrift: eigeneSchrift }
        if (istLink)
            return g
        if (ueber) { g.grund = Thema.GruenSanft; g.rand = Thema.Tinte; g.schrift = Thema.Tinte }
        if (gedrueckt) { g.grund = Thema.Leuchtstift; g.rand = Thema.Tinte; g.schrift = Thema.Tinte }
        if (aus) { g.grund = "transparent"; g.rand = Thema.Tinte; g.schrift = Thema.Tinte }
        if (istHaupt && ueber) { g.grund = Thema.Mint; g.schrift = Thema.Tinte }
        if (istHaupt && aus) { g.grund = Thema.Tinte; g.schrift = Thema.Mint }
        if (istLeuchtend && ueber) { g.grund = Thema.Mint; g.rand = Thema.Mint; g.schrift = Thema.Tinte }
        if (istLeuchtend && gedrueckt) { g.grund = "#ffffffff"; g.rand = "#ffffffff" }
        if (istLeuchtend && aus) { g.grund = Thema.Leuchtstift; g.rand = Thema.Leuchtstift }
        if (istDunkel && ueber) { g.grund = "#ff2c2a28"; g.schrift = Thema.Mint; g.rand = Thema.Mint }
        if (istDunkel && gedrueckt) { g.grund = "#ff000000"; g.schrift = Thema.Mint }
        if (istDunkel && aus) { g.grund = "transparent"; g.schrift = Thema.Mint; g.rand = Thema.Kreide }
        if (istPosten && ueber) g.grund = Thema.LeuchtstiftSanft
        if (istPosten && istAktiv) g.grund = Thema.Leuchtstift
        return g
    }
    readonly property color flaeche: gesicht.grund
    readonly property color randFarbe: gesicht.rand
    readonly property color schriftFarbe: gesicht.schrift
    readonly property real randBreite: istPosten || istLink ? 0 : istDunkel ? 1 : 1.5

    hoverEnabled: true
    opacity: aus && !istPosten ? 0.35 : 1

    // The size in device-independent pixels; a view sets it to give a button its own size.
    property real groesse: istLink || istDunkel ? 12 : istLeuchtend ? 15 : 13

    font.family: istPosten ? Thema.Schrift : Thema.SchriftFett
    font.pointSize: Thema.Punkte(groesse)
    // A custom content item inherits the face's text colour through the palette.
    palette.windowText: schriftFarbe
    palette.buttonText: schriftFarbe

    // Entries of the area list keep their text aligned with the column; their tint reaches
    // 6 px beyond it on both sides (drawn outside the button's box, see background).
    leftPadding: istLink || istPosten ? 0 : istLeuchtend ? 22 : istDunkel ? 10 : 12
    rightPadding: leftPadding
    topPadding: istLink ? 2 : istLeuchtend ? 11 : istPosten ? 7 : istDunkel ? 5 : 6
    bottomPadding: topPadding

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    HoverHandler {
        cursorShape: Qt.PointingHandCursor // qmllint disable
    }

    contentItem: Text {
        text: knopf.text
        textFormat: Text.PlainText
        font.family: knopf.font.family
        font.pointSize: knopf.font.pointSize
        font.underline: knopf.istLink
        color: knopf.schriftFarbe
        horizontalAlignment: knopf.istPosten ? Text.AlignLeft : Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Item {
        Rectangle {
            x: knopf.istPosten ? -6 : 0
            width: parent.width - 2 * x
            height: parent.height
            color: knopf.istLink ? "transparent" : knopf.flaeche
            border.color: knopf.randFarbe
            border.width: knopf.randBreite
        }
        // Keyboard focus frame: links have no frame of their own, so it must show here.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            visible: knopf.visualFocus
            color: "transparent"
            border.color: Thema.Gruen
            border.width: 1.5
        }
    }
}
