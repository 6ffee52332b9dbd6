import QtQuick
import QtQuick.Controls.Basic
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
Werkzeug.FolderBreadcrumbBar {
    id: leiste

    // The open folder (the picker's current folder).
    property url ordner
    // Why the field refused what it was to hold; empty when it refused nothing.
    property string hinweis: ""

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

    // The open folder, the last button, stays in view however long the path.
    contentItem: ListView {
        model: leiste.contentModel
        currentIndex: leiste.currentIndex
        orientation: ListView.Horizontal
        interactive: false
        clip: true
        onContentWidthChanged: positionViewAtEnd()
        onWidthChanged: positionViewAtEnd()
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
            color: knopf.down ? Thema.Leuchtstift : knopf.hovered ? Thema.GruenSanft : "transparent"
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

    upButton: ToolButton {
        x: leiste.leftPadding
        y: leiste.topPadding
        width: height
        focusPolicy: Qt.TabFocus
        icon.source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/up-icon-round.png"
        icon.width: 16
        icon.height: 16
        icon.color: Thema.Tinte
    }

    textField: Eingabe {
        id: feld

        // The last text of the field that it can show.
        property string gut: ""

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
