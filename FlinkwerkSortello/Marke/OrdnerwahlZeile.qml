import QtQuick
import QtQuick.Controls.impl
import Sortello

// What a row of the toolkit's own folder picker shows: the folder symbol, the name and, in
// small type below it, the date. The name is read from the folder's own address, the one a
// click on the row chooses, and shown as plain text on one line as the report shows it.
// The row (delegate) is the toolkit's folder entry, read by name.
Item {
    id: zeile

    required property var delegate
    property color fileDetailRowTextColor

    readonly property real abstand: delegate.spacing

    implicitWidth: symbol.width + abstand + Math.max(name.implicitWidth, datum.implicitWidth)
    implicitHeight: name.implicitHeight + datum.implicitHeight

    IconImage {
        id: symbol
        anchors.verticalCenter: name.verticalCenter
        source: zeile.delegate.icon.source
        sourceSize.width: zeile.delegate.icon.width
        sourceSize.height: zeile.delegate.icon.height
        width: zeile.delegate.icon.width
        height: zeile.delegate.icon.height
        color: zeile.delegate.icon.color
    }

    Text {
        id: name
        x: symbol.width + zeile.abstand
        y: (zeile.height - zeile.implicitHeight) / 2
        width: zeile.width - x
        text: Ordnernamen.Name(zeile.delegate.file)
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font: zeile.delegate.font
        color: zeile.delegate.icon.color
    }

    Text {
        id: datum
        x: name.x
        anchors.top: name.bottom
        width: name.width
        text: Qt.formatDateTime(zeile.delegate.fileModified)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: zeile.delegate.font.family
        font.pointSize: Thema.Punkte(10)
        color: zeile.fileDetailRowTextColor
    }
}
