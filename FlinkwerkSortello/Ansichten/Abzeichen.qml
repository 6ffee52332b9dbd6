import QtQuick
import Sortello

// A small badge beside a row's name: "weg" (proposed to go), "zeigen" (shown only),
// "bleibt" (the copy that stays) or "wolke" (lies in a cloud folder).
Item {
    id: abzeichen

    property string art: "weg"
    property string text

    implicitWidth: flaeche.width + 6
    implicitHeight: flaeche.height + 2

    Rectangle {
        id: flaeche
        width: schrift.implicitWidth + 12
        height: schrift.implicitHeight + 3
        color: abzeichen.art === "weg" ? Thema.Leuchtstift
             : abzeichen.art === "bleibt" ? Thema.Tinte
             : abzeichen.art === "wolke" ? Thema.WolkeSanft : "transparent"
        border.width: 1
        border.color: abzeichen.art === "weg" ? Thema.Leuchtstift
                    : abzeichen.art === "bleibt" ? Thema.Tinte
                    : abzeichen.art === "wolke" ? Thema.Wolke : Thema.Bleistift

        Text {
            id: schrift
            x: 6
            y: 1
            text: abzeichen.text
            font.family: Thema.SchriftFett
            font.pixelSize: 11
            wrapMode: Text.NoWrap
            color: abzeichen.art === "bleibt" ? Thema.Mint
                 : abzeichen.art === "wolke" ? Thema.Wolke
                 : abzeichen.art === "zeigen" ? Thema.Bleistift : Thema.Tinte
        }
    }
}
