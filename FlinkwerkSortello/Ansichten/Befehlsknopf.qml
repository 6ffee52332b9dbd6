import Sortello

// A brand button bound to a command: enabled as the command allows, a click runs it.
Knopf {
    id: knopf

    property var befehl: null

    enabled: befehl !== null && befehl.KannAusfuehren
    onClicked: if (befehl) befehl.Ausfuehren(null)
}
