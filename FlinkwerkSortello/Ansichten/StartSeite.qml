pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sortello

// The start screen: the promise, what will be searched, the warnings that apply, and the
// button that starts the search.
ScrollView {
    id: seite

    required property var vm
    required property string webseite

    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    clip: true

    Item {
        width: seite.availableWidth
        implicitHeight: spalte.implicitHeight + 44 + 40

        ColumnLayout {
            id: spalte
            x: 48
            y: 44
            width: Math.max(0, Math.min(660, parent.width - 96))
            spacing: 18

            // The headline, its first line on a highlighter stroke.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                // The stroke follows the words themselves: a layout may leave this box at a
                // width it had before the text was measured.
                Item {
                    Layout.fillWidth: true
                    implicitWidth: zeile1.implicitWidth + 4
                    implicitHeight: zeile1.implicitHeight
                    LeuchtstiftStrich {
                        x: -4 - ueberhang
                        y: 20
                        width: zeile1.width + 4 + 4 + 8 + ueberhang
                        height: Math.max(0, parent.height - 20 - 2)
                    }
                    Textblock {
                        id: zeile1
                        klassen: "gross"
                        text: "Platz schaffen,"
                        width: Math.min(implicitWidth, spalte.width)
                    }
                }
                Textblock {
                    klassen: "gross"
                    text: "ohne etwas zu verlieren."
                    Layout.fillWidth: true
                }
            }

            Textblock {
                klassen: "text"
                text: "Sortello schaut deinen Mac durch und zeigt dir, was viel Platz braucht und weg kann: doppelte Dateien, grosse alte Dateien, alte Downloads, Caches und Reste. Du entscheidest, was weg soll."
                Layout.fillWidth: true
            }

            // Three promises side by side, in columns of equal width.
            Row {
                id: versprechen
                Layout.fillWidth: true
                Layout.topMargin: 4
                readonly property real spalte: Math.max(0, (width - 2 * 18) / 3)
                spacing: 18
                Repeater {
                    model: [
                        ["Die Suche liest nur.", "Beim Suchen wird nichts verschoben, geändert oder heruntergeladen."],
                        ["Alles in den Papierkorb.", "Erst nach deiner Bestätigung, und zurückholbar, bis du ihn leerst."],
                        ["System bleibt tabu.", "Programme, Mediatheken, Systemdateien und Time Machine werden nie angeboten."]
                    ]
                    delegate: Column {
                        id: versprechenSpalte
                        required property var modelData
                        width: versprechen.spalte
                        spacing: 4
                        Rectangle {
                            width: 34
                            height: 3
                            color: Thema.Tinte
                        }
                        Textblock {
                            text: versprechenSpalte.modelData[0]
                            font.family: Thema.SchriftFett
                            width: parent.width
                        }
                        Textblock {
                            klassen: "klein"
                            text: versprechenSpalte.modelData[1]
                            width: parent.width
                        }
                    }
                }
            }

            // What will be searched.
            Rahmen {
                klassen: "kasten"
                leftPadding: 14
                rightPadding: 14
                topPadding: 12
                bottomPadding: 12
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 5
                    Textblock {
                        klassen: "kapitel"
                        text: "GESUCHT WIRD"
                        Layout.fillWidth: true
                    }
                    Textblock {
                        text: seite.vm.Suchbereich
                        Layout.fillWidth: true
                    }
                    Befehlsknopf {
                        klassen: "link"
                        text: "Ändern …"
                        befehl: seite.vm.EinstellungenZeigen
                    }
                }
            }

            HinweisKasten {
                visible: seite.vm.AusserhalbProgramme
                Layout.fillWidth: true
                titel: "Sortello liegt noch nicht bei deinen Programmen."
                text: "Schliess Sortello, zieh die App im Finder in den Ordner «Programme» und öffne sie dort wieder. Dann findest du sie jederzeit. Suchen und Aufräumen gehen auch so."
            }
            HinweisKasten {
                visible: seite.vm.FalscheVersion
                Layout.fillWidth: true
                titel: "Sortello läuft über Rosetta."
                text: "Dein Mac hat einen Apple-Chip, Sortello läuft aber in der Fassung für Intel und darum langsamer. Lade Sortello neu von " + seite.webseite + ", die aktuelle Version läuft auf jedem Mac ohne Rosetta. Ist das schon die neue, klick im Finder mit der rechten Maustaste auf Sortello, wähle «Informationen» und schalte «Mit Rosetta öffnen» aus."
            }
            HinweisKasten {
                visible: seite.vm.FehltVollzugriff
                Layout.fillWidth: true
                titel: "Sortello hat noch keinen Festplattenvollzugriff."
                text: "Ohne ihn sieht die Suche manche Ordner nicht (zum Beispiel iPhone-Backups und Reste von Programmen), und macOS fragt bei Schreibtisch, Dokumente und Downloads einzeln nach. Suchen geht trotzdem."
                weitere: [
                    Befehlsknopf {
                        klassen: "link"
                        text: "So gibst du den Zugriff"
                        befehl: seite.vm.ZugriffZeigen
                    }
                ]
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 14
                Befehlsknopf {
                    klassen: "haupt"
                    text: "Suche starten"
                    befehl: seite.vm.Suchen
                    leftPadding: 30
                    rightPadding: 30
                    topPadding: 13
                    bottomPadding: 13
                    groesse: 16
                }
                Textblock {
                    klassen: "klein"
                    text: "Dauert je nach Mac eine bis einige Minuten. Abbrechen geht jederzeit."
                    Layout.fillWidth: true
                    Layout.maximumWidth: 320
                }
            }
        }
    }
}
