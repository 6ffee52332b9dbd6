import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sortello

// The bar along the bottom: the summary of the last search, the link to the access help,
// what already lies in the Trash, and on the right the transient notice.
Item {
    id: leiste

    required property QtObject vm

    implicitHeight: Math.max(36, zeile.implicitHeight + 14 + 1.5)

    Rectangle {
        width: parent.width
        height: 1.5
        color: Thema.Tinte
    }

    RowLayout {
        id: zeile
        x: 22
        y: 1.5 + 7
        width: leiste.width - 44
        height: leiste.height - 1.5 - 14
        spacing: 12

        Textblock {
            klassen: "klein"
            text: leiste.vm.StatusText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
        }
        // Always whole: the texts around it give way first.
        Befehlsknopf {
            klassen: "link"
            text: "Warum ohne Zugriff?"
            befehl: leiste.vm.ZugriffZeigen
            visible: leiste.vm.OhneZugriff
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: implicitWidth
        }
        Textblock {
            klassen: "klein"
            text: leiste.vm.PapierkorbInfo
            visible: leiste.vm.HatPapierkorbInfo
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
        }
        Item {
            Layout.fillWidth: true
        }
        // The notice: one line, at most half the bar, cut with its whole text as tool tip.
        Textblock {
            id: hinweis
            klassen: leiste.vm.HinweisWarnung ? "warnung" : ""
            text: leiste.vm.Hinweis
            visible: leiste.vm.HatHinweis
            font.family: Thema.SchriftFett
            font.pixelSize: 12
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: 4
            Layout.maximumWidth: Math.min(implicitWidth, zeile.width / 2)
            HoverHandler {
                id: ueberHinweis
            }
            ToolTip.visible: ueberHinweis.hovered && hinweis.truncated
            ToolTip.text: hinweis.text
        }
    }
}
