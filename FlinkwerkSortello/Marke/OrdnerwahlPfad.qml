import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs.quickimpl as Werkzeug
import Sortello

// The path bar of the toolkit's own folder picker: the up button, then one button for each
// folder from the root down to the open one, or in their place the field for typing a path
// (Ctrl+L). A button names its folder in plain text as the report shows it; an ampersand in a
// name is a character, not a keyboard shortcut. The picker sets the dialog.
Werkzeug.FolderBreadcrumbBar {
    id: leiste

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + (upButton ? upButton.implicitWidth + upButtonSpacing : 0)
                            + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 1
    upButtonSpacing: 20

    background: Rectangle {
        color: leiste.palette.base
        border.color: leiste.palette.button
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
            color: knopf.visualFocus ? knopf.palette.highlight : knopf.palette.windowText
        }

        background: Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            visible: knopf.down || knopf.visualFocus
            color: knopf.down ? knopf.palette.mid : knopf.palette.button
            border.color: knopf.palette.highlight
            border.width: knopf.visualFocus ? 2 : 0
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
    }

    textField: TextField {}
}
