import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import Sortello

// The program's one window: header, the receipt column on the left, the four screens on the
// right, the status bar, and the four overlays above it all. It holds no state: everything
// comes from the view model it is handed.
Window {
    id: fenster

    required property var vm
    // The maker's web site as the texts name it.
    required property string webseite

    title: "flinkwerk - Sortello"
    // Never larger than the screen can show, so every card and button stays reachable.
    minimumWidth: Math.min(1020, Screen.desktopAvailableWidth)
    minimumHeight: Math.min(660, Screen.desktopAvailableHeight)
    width: Math.min(1240, Screen.desktopAvailableWidth)
    height: Math.min(820, Screen.desktopAvailableHeight)
    color: Thema.Mint
    visible: false

    // The one Escape handler: it acts on the topmost open overlay only. The settings have no
    // cancel button, and a confirmation whose clean-up already runs cannot be cancelled.
    function escapeGedrueckt() {
        if (vm.UeberOffen)
            vm.UeberSchliessen.Ausfuehren()
        else if (vm.EinstellungenOffen)
            return
        else if (vm.ZugriffOffen)
            vm.ZugriffSchliessen.Ausfuehren()
        else if (vm.DialogOffen && !vm.Arbeitet && vm.DialogAbbrechen.KannAusfuehren)
            vm.DialogAbbrechen.Ausfuehren()
    }

    Shortcut {
        sequences: [StandardKey.Cancel] // qmllint disable
        context: Qt.ApplicationShortcut // qmllint disable
        onActivated: fenster.escapeGedrueckt()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Kopfleiste {
            vm: fenster.vm
            Layout.fillWidth: true
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Beleg {
                vm: fenster.vm
                Layout.preferredWidth: 392
                Layout.minimumWidth: 392
                Layout.maximumWidth: 392
                Layout.fillHeight: true
            }

            // The right panel: a rule on its left, paper white, one screen at a time.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Thema.Thermopapier
                clip: true

                Rectangle {
                    width: 1.5
                    height: parent.height
                    color: Thema.Tinte
                }
                Item {
                    anchors.fill: parent
                    anchors.leftMargin: 1.5

                    StartSeite {
                        vm: fenster.vm
                        webseite: fenster.webseite
                        anchors.fill: parent
                        visible: fenster.vm.IstStart
                    }
                    SuchSeite {
                        vm: fenster.vm
                        anchors.fill: parent
                        visible: fenster.vm.IstSuchen
                    }
                    ErgebnisSeite {
                        vm: fenster.vm
                        anchors.fill: parent
                        visible: fenster.vm.IstErgebnis
                    }
                    ErledigtSeite {
                        vm: fenster.vm
                        webseite: fenster.webseite
                        anchors.fill: parent
                        visible: fenster.vm.IstErledigt
                    }
                }
            }
        }

        Statusleiste {
            vm: fenster.vm
            Layout.fillWidth: true
        }
    }

    // Later overlays lie above earlier ones.
    BestaetigungsSchleier {
        vm: fenster.vm
        z: 1
    }
    ZugriffSchleier {
        vm: fenster.vm
        z: 2
    }
    EinstellungenSchleier {
        vm: fenster.vm
        z: 3
    }
    UeberSchleier {
        vm: fenster.vm
        webseite: fenster.webseite
        z: 4
    }
}
