import QtQuick
import QtQuick.Templates as T
import Sortello

// A plain frame with the brand's frame classes: trennlinie, nummer, kasten, warnung,
// papier, marke (with weg, zeigen, bleibt or wolke), zeile (with gewaehlt), kopf,
// schleier, dialog, wolkenwarnung. Frames are drawn inside the box, the padding inside
// the frame, as in a border element; each side has its own width.
T.Pane {
    id: rahmen

    property string klassen: ""

    function hat(name: string): bool {
        return (" " + klassen + " ").indexOf(" " + name + " ") >= 0
    }

    readonly property bool istMarke: hat("marke")
    readonly property bool istTrennlinie: hat("trennlinie")

    // Sheet rows in their order; later rows win.
    readonly property var stil: {
        let s = { grund: "transparent", rand: "transparent", links: 0, oben: 0, rechts: 0, unten: 0,
                  pl: 0, po: 0, pr: 0, pu: 0 }
        function dicke(l, o, r, u) { s.links = l; s.oben = o; s.rechts = r; s.unten = u }
        function abstand(l, o, r, u) { s.pl = l; s.po = o; s.pr = r; s.pu = u }
        if (hat("trennlinie")) s.grund = Thema.Tinte
        if (hat("nummer")) s.grund = Thema.Tinte
        if (hat("kasten")) { s.grund = Thema.Flaeche; abstand(10, 8, 10, 8) }
        if (hat("warnung")) { s.grund = Thema.FehlerSanft; abstand(10, 8, 10, 8) }
        if (hat("papier")) { s.grund = Thema.Thermopapier; s.rand = Thema.Tinte; dicke(1.5, 1.5, 1.5, 0); abstand(20, 18, 20, 8) }
        if (hat("marke")) { abstand(6, 1, 6, 2); dicke(1, 1, 1, 1) }
        if (hat("weg")) { s.grund = Thema.Leuchtstift; s.rand = Thema.Leuchtstift }
        if (hat("zeigen")) { s.grund = "transparent"; s.rand = Thema.Bleistift }
        if (hat("bleibt")) { s.grund = Thema.Tinte; s.rand = Thema.Tinte }
        if (hat("wolke")) { s.grund = Thema.WolkeSanft; s.rand = Thema.Wolke }
        if (hat("zeile")) { abstand(10, 7, 12, 7); s.rand = Thema.Linie; dicke(0, 0, 0, 1); s.grund = "transparent" }
        if (hat("zeile") && rahmen.hovered) s.grund = Thema.Flaeche
        if (hat("zeile") && hat("gewaehlt")) s.grund = Thema.LeuchtstiftSanft
        if (hat("kopf")) { abstand(10, 18, 12, 6); s.rand = Thema.Tinte; dicke(0, 0, 0, 1.5) }
        if (hat("schleier")) s.grund = Thema.Schleier
        if (hat("dialog")) { s.grund = Thema.Mint; s.rand = Thema.Tinte; dicke(1.5, 1.5, 1.5, 1.5); abstand(28, 24, 28, 24) }
        if (hat("wolkenwarnung")) { s.grund = Thema.WolkeSanft; s.rand = Thema.Wolke; dicke(0, 0, 0, 0); abstand(12, 10, 12, 10) }
        return s
    }

    hoverEnabled: hat("zeile")
    // The rule's own margins (18 above, 14 below) are part of its box.
    topInset: istTrennlinie ? 18 : 0
    bottomInset: istTrennlinie ? 14 : 0

    leftPadding: stil.links + stil.pl
    topPadding: istTrennlinie ? 19.5 : stil.oben + stil.po
    rightPadding: stil.rechts + stil.pr
    bottomPadding: istTrennlinie ? 14 : stil.unten + stil.pu

    implicitWidth: hat("nummer") ? 22 : Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                                contentWidth + leftPadding + rightPadding)
    implicitHeight: hat("nummer") ? 22 : istTrennlinie ? 33.5
                  : Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    // Badge text takes the badge's colour unless a rule says otherwise (see Textblock);
    // other frames leave the text colour to what surrounds them.
    readonly property var schriftFarbe: !istMarke ? null : hat("bleibt") ? Thema.Mint
                                      : hat("wolke") ? Thema.Wolke : hat("zeigen") ? Thema.Bleistift : Thema.Tinte

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: rahmen.stil.grund
        }
        Rectangle {
            visible: rahmen.stil.links > 0
            width: rahmen.stil.links
            height: parent.height
            color: rahmen.stil.rand
        }
        Rectangle {
            visible: rahmen.stil.rechts > 0
            x: parent.width - width
            width: rahmen.stil.rechts
            height: parent.height
            color: rahmen.stil.rand
        }
        Rectangle {
            visible: rahmen.stil.oben > 0
            width: parent.width
            height: rahmen.stil.oben
            color: rahmen.stil.rand
        }
        Rectangle {
            visible: rahmen.stil.unten > 0
            y: parent.height - height
            width: parent.width
            height: rahmen.stil.unten
            color: rahmen.stil.rand
        }
    }
}
