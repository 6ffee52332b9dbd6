import QtQuick
import QtQuick.Templates as T
import Sortello

// Text with the brand's text classes: titel, abschnitt, nummer, label, klein, fett, fehler,
// gut, hell, kreide, betrag, riesig, kapitel, gross, text, warnung. Rules apply in sheet
// order, so of two matching classes the later rule wins. Inside a badge (Rahmen with
// "marke") the badge's text rules come last. Without a colour class the text takes the
// colour of what it sits in (button face, choice, badge), else ink. Plain text: names and
// paths are shown as they are, never read as markup; a fixed text that needs markup opts in.
T.Label {
    id: block

    property string klassen: ""

    function hat(name: string): bool {
        return (" " + klassen + " ").indexOf(" " + name + " ") >= 0
    }

    // The nearest badge around this text, if any.
    readonly property Item marke: {
        for (let p = parent; p; p = p.parent) {
            if (p.istMarke === true)
                return p
        }
        return null
    }

    // The text colour of the nearest button, choice or badge around this text: what a
    // text without a colour class shows.
    readonly property color umgebungsFarbe: {
        for (let p = parent; p; p = p.parent) {
            if (p.schriftFarbe !== undefined && p.schriftFarbe !== null)
                return p.schriftFarbe
        }
        return Thema.Tinte
    }

    readonly property var stil: {
        let s = { familie: Thema.Schrift, groesse: 0, abstand: 0, farbe: null, umbruch: true,
                  woerter: false, zeile: 0, oben: 0, unten: 0, mitte: false }
        if (hat("titel")) { s.familie = Thema.SchriftFett; s.groesse = 17; s.abstand = -0.3; s.woerter = true }
        if (hat("abschnitt")) { s.familie = Thema.SchriftFett; s.groesse = 15; s.abstand = -0.2; s.woerter = true }
        if (hat("nummer")) { s.familie = Thema.SchriftFett; s.groesse = 12; s.farbe = Thema.Mint; s.mitte = true }
        if (hat("label")) { s.groesse = 12; s.farbe = Thema.Bleistift; s.unten = 3 }
        if (hat("klein")) { s.groesse = 12; s.farbe = Thema.Bleistift }
        if (hat("fett")) s.familie = Thema.SchriftFett
        if (hat("fehler")) { s.groesse = 12; s.farbe = Thema.Fehlerrot; s.oben = 3 }
        if (hat("gut")) { s.groesse = 12; s.farbe = Thema.Gruen; s.oben = 3 }
        if (hat("hell")) s.farbe = Thema.Mint
        if (hat("kreide")) { s.farbe = Thema.Kreide; s.groesse = 12 }
        if (hat("betrag")) { s.familie = Thema.SchriftFett; s.umbruch = false }
        if (hat("riesig")) { s.familie = Thema.SchriftFett; s.groesse = 44; s.abstand = -1.5; s.umbruch = false }
        if (hat("kapitel")) { s.familie = Thema.SchriftFett; s.groesse = 10.5; s.abstand = 1.4; s.farbe = Thema.Bleistift }
        if (hat("gross")) { s.familie = Thema.SchriftFett; s.groesse = 30; s.abstand = -0.9; s.woerter = true }
        if (hat("text")) { s.groesse = 13.5; s.zeile = 21 }
        if (hat("warnung")) s.farbe = Thema.Fehlerrot
        if (marke) {
            s.groesse = 11; s.familie = Thema.SchriftFett; s.umbruch = false
            if (marke.hat("zeigen")) s.farbe = Thema.Bleistift
            if (marke.hat("bleibt")) s.farbe = Thema.Mint
            if (marke.hat("wolke")) s.farbe = Thema.Wolke
        }
        return s
    }

    // The size in device-independent pixels, fractions included; a view sets it to give a
    // text its own size.
    property real groesse: stil.groesse > 0 ? stil.groesse : 13

    textFormat: Text.PlainText
    font.family: stil.familie
    font.pointSize: Thema.Punkte(groesse)
    font.letterSpacing: stil.abstand
    color: stil.farbe !== null ? stil.farbe : umgebungsFarbe
    // Headings break only between words; other text also inside a word too long for its line.
    wrapMode: !stil.umbruch ? Text.NoWrap : stil.woerter ? Text.WordWrap : Text.Wrap
    lineHeightMode: stil.zeile > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: stil.zeile > 0 ? stil.zeile : 1
    topPadding: stil.oben
    bottomPadding: stil.unten
    horizontalAlignment: stil.mitte ? Text.AlignHCenter : Text.AlignLeft
    verticalAlignment: stil.mitte ? Text.AlignVCenter : Text.AlignTop
}
