import QtQuick
import QtQuick.Layouts
import Sortello

// The running search: phase, progress, counts, the place being read, and the cancel button.
Item {
    id: seite

    required property var vm

    ColumnLayout {
        x: 48
        y: 44
        width: Math.max(0, Math.min(660, seite.width - 96))
        spacing: 14

        Textblock {
            klassen: "kapitel"
            text: "SUCHE LÄUFT"
            Layout.fillWidth: true
        }
        Textblock {
            klassen: "gross"
            text: seite.vm.Phase
            Layout.fillWidth: true
        }
        Balken {
            indeterminate: !seite.vm.AnteilBekannt
            from: 0
            to: 100
            value: seite.vm.Anteil
            fuellung: Thema.Tinte
            spur: Thema.Flaeche
            Layout.preferredWidth: 560
            Layout.maximumWidth: parent.width
            Layout.preferredHeight: 10
            Layout.minimumHeight: 10
        }
        Textblock {
            klassen: "text betrag"
            text: seite.vm.FortschrittText
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        // One line, cut at the end: a long path never changes the screen's height.
        Textblock {
            klassen: "klein"
            text: seite.vm.OrtText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Textblock {
            klassen: "klein"
            text: "Die Suche liest nur. Dateien, die nur in der Cloud liegen, werden übersprungen und nicht heruntergeladen."
            Layout.topMargin: 8
            Layout.fillWidth: true
        }
        Befehlsknopf {
            text: "Abbrechen"
            befehl: seite.vm.Abbrechen
            Layout.topMargin: 6
        }
    }
}
