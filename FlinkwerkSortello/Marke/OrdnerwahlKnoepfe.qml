import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sortello

// The buttons at the foot of the toolkit's own folder picker, as in the window's own dialogs:
// brand buttons, cancelling on the left, the main button on the right. The box builds its
// buttons itself, outside this file, so this file binds no component to its own scope.
//
// Tab leads from vor to "Abbrechen", "Öffnen" and on to nach; Shift+Tab back.
DialogButtonBox {
    id: box

    // The stops of Tab before and after the buttons.
    property Item vor
    property Item nach
    // The two buttons, once the box has built them.
    property Item abbrechen
    property Item oeffnen

    // The box's layouts and roles are the dialog's.
    buttonLayout: T.Dialog.MacLayout
    alignment: Qt.AlignRight
    spacing: 10
    leftPadding: 28
    rightPadding: 28
    topPadding: 14
    bottomPadding: 24

    background: Item {}

    delegate: Knopf {
        id: knopf

        // The box that built this button (its id is out of this component's reach).
        readonly property var kasten: DialogButtonBox.buttonBox
        readonly property bool annehmen: DialogButtonBox.buttonRole === T.Dialog.AcceptRole

        klassen: annehmen ? "haupt" : ""
        KeyNavigation.tab: !kasten ? null : annehmen ? kasten.nach : kasten.oeffnen
        KeyNavigation.backtab: !kasten ? null : annehmen ? kasten.abbrechen : kasten.vor

        function anmelden() {
            if (!kasten)
                return
            if (annehmen)
                kasten.oeffnen = knopf
            else if (DialogButtonBox.buttonRole === T.Dialog.RejectRole)
                kasten.abbrechen = knopf
        }
        onKastenChanged: anmelden()
        DialogButtonBox.onButtonRoleChanged: anmelden()
        Component.onCompleted: anmelden()
    }
}
