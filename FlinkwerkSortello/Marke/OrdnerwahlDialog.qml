pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import QtQuick.Dialogs.quickimpl as Werkzeug
import Qt.labs.folderlistmodel
import Sortello

// The toolkit's own folder picker, for desktops without a folder dialog of their own, in the
// brand's dress: a mint card in an ink frame over a veil, the title, the path bar, the folders
// as rows (the chosen one in highlighter green, as the brand's lists mark a choice) with a
// scroll bar, and the buttons "Abbrechen" and "Öffnen" at its foot. The toolkit's picker logic
// finds the list, the path bar and the button box through the attached properties and the
// footer.
Werkzeug.FolderDialogImpl {
    id: wahl

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    leftPadding: 28
    rightPadding: 28
    topPadding: 4
    bottomPadding: 4
    spacing: 0

    standardButtons: T.Dialog.Open | T.Dialog.Cancel

    Werkzeug.FolderDialogImpl.folderDialogListView: liste
    Werkzeug.FolderDialogImpl.breadcrumbBar: leiste

    background: Rectangle {
        implicitWidth: 600
        implicitHeight: 440
        color: Thema.Mint
        border.color: Thema.Tinte
        border.width: 1.5
    }

    header: Column {
        topPadding: 24
        leftPadding: 28
        rightPadding: 28
        bottomPadding: 12
        spacing: 12

        Textblock {
            klassen: "titel"
            width: parent.width - parent.leftPadding - parent.rightPadding
            text: wahl.title
            visible: text.length > 0
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        OrdnerwahlPfad {
            id: leiste
            width: parent.width - parent.leftPadding - parent.rightPadding
            dialog: wahl
            ordner: wahl.currentFolder

            KeyNavigation.tab: liste
        }

        Textblock {
            klassen: "fehler"
            width: parent.width - parent.leftPadding - parent.rightPadding
            text: leiste.hinweis
            visible: text.length > 0
        }
    }

    contentItem: ListView {
        id: liste
        objectName: "folderDialogListView"
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        // More folders than fit: the bar stays in view, not only while the list moves.
        T.ScrollBar.vertical: Rollbalken {}

        model: FolderListModel {
            folder: wahl.currentFolder
            showFiles: false
            sortCaseSensitive: false
        }

        delegate: Werkzeug.FileDialogDelegate {
            id: eintrag

            required property int index
            required property string fileName
            required property url fileUrl
            required property date fileModified

            width: ListView.view.width
            highlighted: ListView.isCurrentItem
            dialog: wahl
            file: fileUrl
            hoverEnabled: true

            leftPadding: 12
            rightPadding: 12 + 8
            topPadding: 0
            bottomPadding: 0
            spacing: 8
            implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                    implicitContentWidth + leftPadding + rightPadding)
            implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                     implicitContentHeight + topPadding + bottomPadding)

            icon.width: 16
            icon.height: 16
            icon.color: Thema.Tinte
            icon.source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/folder-icon-round.png"

            KeyNavigation.backtab: leiste
            // Also while the picker is taken down.
            KeyNavigation.tab: wahl ? wahl.footer : null

            contentItem: OrdnerwahlZeile {
                delegate: eintrag
                fileDetailRowTextColor: Thema.Bleistift
            }

            // The choice in highlighter green, pressed too; soft green under the pointer. The
            // choice keeps its green under the pointer: a click leaves the pointer on the row it
            // chose, and that choice must show at once.
            background: Rectangle {
                implicitWidth: 100
                implicitHeight: 40
                color: eintrag.highlighted || eintrag.down ? Thema.Leuchtstift
                     : eintrag.hovered ? Thema.GruenSanft : "transparent"
            }
        }
    }

    footer: OrdnerwahlKnoepfe {
        standardButtons: wahl.standardButtons
    }

    T.Overlay.modal: Rectangle {
        color: Thema.Schleier
    }

    T.Overlay.modeless: Rectangle {
        color: Thema.Schleier
    }
}
