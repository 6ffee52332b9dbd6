import QtQuick
import QtQuick.Controls.Basic
import Sortello

// The bar along the bottom: the summary of the last search, the link to the access help,
// what already lies in the Trash, and on the right the transient notice. Long texts give
// way: the notice takes at most half the bar and wraps, so a sentence of three or four lines
// is read whole; beyond five lines it is cut (its whole text as a tool tip). The texts on the
// left are cut before the link "Warum ohne Zugriff?" loses a letter.
Item {
    id: leiste

    required property var vm

    readonly property real innen: width - 44
    readonly property real rechts: hinweis.visible ? hinweis.width + 16 : 0
    readonly property real links: Math.max(0, innen - rechts)

    implicitHeight: Math.max(36, Math.max(status.implicitHeight, zugriff.implicitHeight,
                                          hinweis.visible ? hinweis.height : 0) + 14 + 1.5)

    Rectangle {
        width: parent.width
        height: 1.5
        color: Thema.Tinte
    }

    Row {
        x: 22
        y: 1.5
        height: leiste.height - 1.5
        spacing: 12

        Textblock {
            id: status
            klassen: "klein"
            text: leiste.vm.StatusText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, leiste.links - (zugriff.visible ? zugriff.width + 12 : 0)
                                                      - (papierkorb.visible ? Math.min(papierkorb.implicitWidth, 80) + 12 : 0)))
        }
        Befehlsknopf {
            id: zugriff
            klassen: "link"
            text: "Warum ohne Zugriff?"
            befehl: leiste.vm.ZugriffZeigen
            visible: leiste.vm.OhneZugriff
            anchors.verticalCenter: parent.verticalCenter
        }
        Textblock {
            id: papierkorb
            klassen: "klein"
            text: leiste.vm.PapierkorbInfo
            visible: leiste.vm.HatPapierkorbInfo
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, leiste.links - status.width - 12
                                                      - (zugriff.visible ? zugriff.width + 12 : 0)))
        }
    }

    // The notice on one line, unseen: what it needs when nothing wraps.
    Textblock {
        id: einzeilig
        visible: false
        text: hinweis.text
        font.family: hinweis.font.family
        groesse: hinweis.groesse
        wrapMode: Text.NoWrap
    }

    Textblock {
        id: hinweis
        klassen: leiste.vm.HinweisWarnung ? "warnung" : ""
        text: leiste.vm.Hinweis
        visible: leiste.vm.HatHinweis
        font.family: Thema.SchriftFett
        groesse: 12.5
        wrapMode: Text.Wrap
        maximumLineCount: 5
        elide: Text.ElideRight
        x: leiste.width - 22 - width
        y: 1.5 + (leiste.height - 1.5 - height) / 2
        // As wide as the notice on one line (a wrapping text's own implicit width would
        // follow the width it is given), at most half the bar.
        width: Math.min(einzeilig.implicitWidth, leiste.innen / 2)
        HoverHandler {
            id: ueberHinweis
        }
        // The whole notice, as plain text: it may quote a file name.
        ToolTip {
            id: ganzerHinweis
            visible: ueberHinweis.hovered && hinweis.truncated
            text: hinweis.text
            contentItem: Text {
                text: ganzerHinweis.text
                textFormat: Text.PlainText
                font: ganzerHinweis.font
                wrapMode: Text.Wrap
                color: ganzerHinweis.palette.toolTipText
            }
        }
    }
}
