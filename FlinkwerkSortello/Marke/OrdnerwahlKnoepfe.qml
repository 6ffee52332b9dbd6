import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sortello

// The buttons at the foot of the toolkit's own folder picker, as in the window's own dialogs:
// brand buttons, cancelling on the left, the main button on the right. The box builds its
// buttons itself, outside this file, so this file binds no component to its own scope.
DialogButtonBox {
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
        klassen: DialogButtonBox.buttonRole === T.Dialog.AcceptRole ? "haupt" : ""
    }
}
