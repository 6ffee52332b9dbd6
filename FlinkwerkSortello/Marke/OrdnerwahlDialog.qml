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
//
// What "Öffnen" takes is what the picker shows as chosen: the green row, or, with no row
// chosen, the open folder (its button in the path bar is green then). Opening a folder
// chooses no row; going up chooses the folder one came from, once its row is there.
Werkzeug.FolderDialogImpl {
    id: wahl

    // The folder whose row becomes the chosen one as soon as the open folder's rows are in:
    // the folder one came up from, or the last choice when the picker opens where it was made.
    property url vorwahl
    // The open folder before its last change: tells a step up from any other.
    property url bisher
    // The folder of the chosen row, empty when no row is chosen; it keeps its row chosen
    // when the list is read again (a folder appeared or went away meanwhile).
    property url gemerkt
    // Once the picker closes, the choice stands (the toolkit reads it after the picker is
    // hidden).
    property bool geschlossen: false
    onAboutToHide: geschlossen = true

    // The open folder's rows, read from the moment the picker shows. Made earlier, the model
    // would first read the process's working folder (its start when it has no folder yet),
    // and that listing can come in after the open folder's.
    property FolderListModel ordner: null
    onAboutToShow: ordner = ordnerBauplan.createObject(wahl)

    property Component ordnerBauplan: FolderListModel {
        folder: wahl.currentFolder
        showFiles: false
        sortCaseSensitive: false
        // The open folder's rows are in (they come after a stale listing of the folder
        // before, now and then, and replace it without a change of the count), or the
        // folder was read again: the folder to be chosen gets its row.
        onStatusChanged: if (status === FolderListModel.Ready) wahl.zeileWiederfinden()
        onCountChanged: wahl.zeileWiederfinden()
    }

    // The toolkit picks the first row on its own (with a row index of its own sort order,
    // before the rows are read); here the choice follows the rules above.
    onCurrentFolderChanged: {
        const alt = bisher.toString()
        const basis = currentFolder.toString().replace(/\/*$/, "/")
        bisher = currentFolder
        vorwahl = ""
        gemerkt = ""
        if (visible && alt.startsWith(basis) && alt.length > basis.length) {
            const rest = alt.substring(basis.length)
            const schritt = rest.indexOf("/")
            vorwahl = basis + (schritt < 0 ? rest : rest.substring(0, schritt))
        }
        liste.currentIndex = -1
        auswahlMelden()
        zeileWiederfinden()
    }
    onVorwahlChanged: zeileWiederfinden()

    // What "Öffnen" takes follows what the list shows. (The row stays untyped: cast to the
    // toolkit's row type, the compiled function never sees a row.)
    function auswahlMelden() {
        if (geschlossen)
            return
        const zeile = liste.currentItem
        gemerkt = zeile ? zeile.file : ""
        selectedFolder = zeile ? zeile.file : currentFolder
    }

    // Chooses the row of the folder that is to be chosen, once it is in the list, and brings
    // it into view; a chosen folder that went away leaves the open folder chosen.
    function zeileWiederfinden() {
        const vor = vorwahl.toString().length > 0
        const ziel = vor ? vorwahl : gemerkt
        if (geschlossen || !ordner || ziel.toString().length === 0
                || ordner.folder.toString() !== currentFolder.toString())
            return
        const zeile = zeileVon(ziel)
        if (zeile < 0 && vor)
            return
        if (vor)
            vorwahl = ""
        liste.currentIndex = zeile
        auswahlMelden()
        if (zeile >= 0)
            liste.positionViewAtIndex(zeile, ListView.Contain)
    }

    // The row of a folder of the list, -1 when it is not there. (The model's own search
    // compares the folders' access times too.)
    function zeileVon(ziel: url): int {
        const gesucht = ziel.toString()
        for (let i = 0; ordner && i < ordner.count; ++i) {
            if (ordner.get(i, "fileUrl").toString() === gesucht)
                return i
        }
        return -1
    }

    // The user chose: a row, or (-1) none.
    function waehlen(zeile: int) {
        vorwahl = ""
        liste.currentIndex = zeile
        auswahlMelden()
        if (zeile >= 0)
            liste.positionViewAtIndex(zeile, ListView.Contain)
    }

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
            // The open folder is the choice while no row is chosen.
            ordnerGewaehlt: wahl.gemerkt.toString().length === 0
            weiter: liste
            zurueck: knoepfe.oeffnen
        }

        Textblock {
            klassen: "fehler"
            width: parent.width - parent.leftPadding - parent.rightPadding
            text: leiste.hinweis
            visible: text.length > 0
        }
    }

    contentItem: Item {
        implicitWidth: liste.implicitWidth
        implicitHeight: liste.implicitHeight

        ListView {
            id: liste
            objectName: "folderDialogListView"
            anchors.fill: parent
            clip: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            // The view follows the chosen row at once, not in a glide behind it.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            // More folders than fit: the bar stays in view, not only while the list moves.
            T.ScrollBar.vertical: Rollbalken {}

            model: wahl.ordner

            onCurrentItemChanged: wahl.auswahlMelden()
            // The picker takes its size after it opened: the chosen row stays in view.
            onHeightChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

            KeyNavigation.tab: knoepfe.abbrechen
            KeyNavigation.backtab: leiste.letzterHalt

            // Up and down a row, to the first and the last, a page up and down; the chosen
            // row stays in view.
            Keys.onPressed: (taste) => {
                if (count === 0 || (taste.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
                    return
                const hoehe = currentItem ? currentItem.height : (itemAtIndex(0) ? itemAtIndex(0).height : 40)
                const seite = Math.max(1, Math.floor(height / Math.max(1, hoehe)) - 1)
                const jetzt = currentIndex
                let ziel = -2
                switch (taste.key) {
                case Qt.Key_Down: ziel = jetzt < 0 ? 0 : jetzt + 1; break
                case Qt.Key_Up: ziel = jetzt < 0 ? 0 : jetzt - 1; break
                case Qt.Key_Home: ziel = 0; break
                case Qt.Key_End: ziel = count - 1; break
                case Qt.Key_PageDown: ziel = jetzt < 0 ? 0 : jetzt + seite; break
                case Qt.Key_PageUp: ziel = jetzt < 0 ? 0 : jetzt - seite; break
                default: return
                }
                taste.accepted = true
                wahl.waehlen(Math.max(0, Math.min(count - 1, ziel)))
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

                // The list is one stop of Tab, whichever row has the keyboard.
                KeyNavigation.tab: knoepfe.abbrechen
                KeyNavigation.backtab: leiste.letzterHalt

                onClicked: wahl.waehlen(index)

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

        // The keyboard is in the list.
        Rectangle {
            anchors.fill: parent
            visible: liste.activeFocus
            color: "transparent"
            border.color: Thema.Gruen
            border.width: 1.5
        }
    }

    footer: OrdnerwahlKnoepfe {
        id: knoepfe
        standardButtons: wahl.standardButtons
        vor: liste
        nach: leiste.upButton
    }

    T.Overlay.modal: Rectangle {
        color: Thema.Schleier
    }

    T.Overlay.modeless: Rectangle {
        color: Thema.Schleier
    }
}
