import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Dialogs.quickimpl as Werkzeug
import Sortello

// The path bar of the toolkit's own folder picker: the up button, then one button for each
// folder from the root down to the open one, or in their place the field for typing a path
// (Ctrl+L). A button names its folder in plain text as the report shows it; an ampersand in a
// name is a character, not a keyboard shortcut.
//
// The field holds plain text that can be edited, so it never holds a character the report
// would escape: an escape in an editable field could not be told from the same letters typed,
// and the path taken would not be the one shown. The open folder's path with such a character
// is not put into the field, and typed or pasted such characters are refused; hinweis says
// why, naming the path as the report shows it.
//
// Tab leads through the bar in reading order: the up button, the folders from the root down
// (or the field in their place), then on to weiter; Shift+Tab back, from the up button to
// zurueck. Each shows the keyboard with a green frame.
Werkzeug.FolderBreadcrumbBar {
    id: leiste

    // The open folder (the picker's current folder).
    property url ordner
    // Whether the open folder is what the picker takes: its button is green then.
    property bool ordnerGewaehlt: false
    // Why the field refused what it was to hold; empty when it refused nothing.
    property string hinweis: ""
    // The stops of Tab after and before the bar.
    property Item weiter
    property Item zurueck
    // The last stop of Tab in the bar: the field while it shows, else the open folder's button.
    readonly property Item letzterHalt: textField && textField.visible ? textField
                                      : count > 0 ? itemAt(count - 1) : upButton

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + (upButton ? upButton.implicitWidth + upButtonSpacing : 0)
                            + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 1
    upButtonSpacing: 12

    background: Rectangle {
        color: Thema.Thermopapier
        border.color: Thema.Rahmen
        border.width: 1
    }

    // The open folder (the end of the path) into view, unless the keyboard is on a folder of
    // the path.
    function endeZeigen() {
        for (let i = 0; i < count; i += 2) {
            if (itemAt(i) && itemAt(i).activeFocus)
                return
        }
        pfadListe.contentX = Math.max(0, pfadListe.contentWidth - pfadListe.width)
    }

    // The buttons and separators in a row that moves sideways: the open folder, the last
    // button, stays in view however long the path, as does the button Tab reached.
    contentItem: Flickable {
        id: pfadListe

        // Brings an item of the row whole into view, moving as little as it can.
        function zeigen(item: Item) {
            let x = contentX
            if (item.x + item.width > x + width)
                x = item.x + item.width - width
            if (item.x < x)
                x = item.x
            contentX = Math.max(0, Math.min(x, contentWidth - width))
        }

        interactive: false
        clip: true
        contentWidth: reihe.width
        contentHeight: height
        onContentWidthChanged: leiste.endeZeigen()
        onWidthChanged: leiste.endeZeigen()

        Row {
            id: reihe
            height: pfadListe.height
            Repeater {
                model: leiste.contentModel
            }
        }
    }

    buttonDelegate: AbstractButton {
        id: knopf

        required property int index
        required property string folderName
        readonly property string gezeigt: Ordnernamen.Sichtbar(folderName)

        padding: 6
        leftPadding: 8
        rightPadding: 8
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        // Buttons and separators alternate in the bar.
        KeyNavigation.tab: 2 * index + 2 < leiste.count ? leiste.itemAt(2 * index + 2) : leiste.weiter
        KeyNavigation.backtab: index > 0 ? leiste.itemAt(2 * index - 2) : leiste.upButton
        // A button reached by Tab is in view, also far up a long path; once the keyboard has
        // left the path, its end (the open folder) is in view again.
        onActiveFocusChanged: {
            if (activeFocus)
                pfadListe.zeigen(knopf)
            else
                Qt.callLater(leiste.endeZeigen)
        }
        readonly property bool offen: 2 * index + 1 === leiste.count
        // A very long name does not push the rest of the path out of view.
        implicitWidth: Math.max(implicitBackgroundWidth, Math.min(implicitContentWidth, 240) + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
        Accessible.name: gezeigt

        contentItem: Text {
            text: knopf.gezeigt
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: knopf.font
            color: Thema.Tinte
        }

        background: Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            color: knopf.down || (knopf.offen && leiste.ordnerGewaehlt) ? Thema.Leuchtstift
                 : knopf.hovered ? Thema.GruenSanft : "transparent"
            border.color: Thema.Gruen
            border.width: knopf.visualFocus ? 1.5 : 0
        }
    }

    separatorDelegate: Text {
        text: "›"
        textFormat: Text.PlainText
        height: 40
        verticalAlignment: Text.AlignVCenter
        color: Thema.Bleistift
    }

    upButton: AbstractButton {
        id: hoch
        x: leiste.leftPadding
        y: leiste.topPadding
        width: height
        implicitHeight: 40
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        KeyNavigation.tab: leiste.textField && leiste.textField.visible ? leiste.textField
                         : leiste.count > 0 ? leiste.itemAt(0) : leiste.weiter
        KeyNavigation.backtab: leiste.zurueck

        contentItem: IconImage {
            source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/up-icon-round.png"
            sourceSize.width: 16
            sourceSize.height: 16
            fillMode: Image.Pad
            color: Thema.Tinte
        }

        background: Rectangle {
            color: hoch.down ? Thema.Leuchtstift : hoch.hovered ? Thema.GruenSanft : "transparent"
            border.color: Thema.Gruen
            border.width: hoch.visualFocus ? 1.5 : 0
        }
    }

    textField: Eingabe {
        id: feld

        // The last text of the field that it can show.
        property string gut: ""

        KeyNavigation.tab: leiste.weiter
        KeyNavigation.backtab: leiste.upButton

        // The toolkit fills in the open folder's path and then shows the field.
        onVisibleChanged: {
            if (!visible) {
                leiste.hinweis = ""
                return
            }
            const pfad = Ordnernamen.Feldtext(leiste.ordner)
            if (pfad.length === 0) {
                text = ""
                leiste.hinweis = "Dieses Feld kann den Pfad des offenen Ordners nicht zeigen: «"
                        + Ordnernamen.Pfad(leiste.ordner)
                        + "» enthält Zeichen, die sich nicht eintippen lassen. Tippe einen anderen Pfad oder wähle in der Liste."
            } else {
                text = pfad
                leiste.hinweis = ""
            }
            gut = text
        }

        onTextEdited: {
            if (Ordnernamen.Zeigbar(text)) {
                gut = text
                leiste.hinweis = ""
                return
            }
            const stelle = cursorPosition - (text.length - gut.length)
            text = gut
            cursorPosition = Math.max(0, Math.min(stelle, text.length))
            leiste.hinweis = "Dieses Feld nimmt keine Steuer-, Richtungs- oder unsichtbaren Zeichen an."
        }
    }
}
