/*
 * Setters for filter chips and drive switches; any failure, including one thrown by a callback,
 * goes to Befehl::FehlerMelden rather than out into the binding.
 */
#include "FlinkwerkSortello/viewmodels/Wahl.h"

#include "FlinkwerkSortello/viewmodels/Befehl.h"

namespace Sortello::App::Modelle {

void Wahl::SetzeAn(bool an) {
    try {
        // An off request leaves an_ as it is and only announces "An" again, so a view that
        // unticked the chip falls back to its stored state.
        if (!an) {
            Geaendert("An");
            return;
        }
        if (Setze(an_, true, "An") && beiWahl_) beiWahl_(this);
    } catch (...) {
        Befehl::FehlerMelden(std::current_exception(), "Oberfläche");
    }
}

void Wahl::Aus() { Stellen(false); }

void Wahl::Stellen(bool an) {
    try {
        Setze(an_, an, "An");
    } catch (...) {
        Befehl::FehlerMelden(std::current_exception(), "Oberfläche");
    }
}

void LaufwerkWahl::SetzeAn(bool an) {
    try {
        if (Setze(an_, an, "An") && beiAenderung_) beiAenderung_();
    } catch (...) {
        Befehl::FehlerMelden(std::current_exception(), "Oberfläche");
    }
}

} // namespace Sortello::App::Modelle
