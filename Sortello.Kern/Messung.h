#pragma once
#include "Sortello.Kern/Datensatz.h"
#include "Sortello.Kern/Zeit.h"

#include <cstdint>
#include <string>

namespace Sortello::Kern {

// The result of measuring one file or folder as a whole. When Ok is false every other
// field is zero.
struct Messung {
    bool Ok = false;
    int64_t Frei = 0;
    int64_t Groesse = 0;
    int64_t Anzahl = 0;
    bool IstOrdner = false;
    Zeitpunkt Zuletzt{};
    // A file measured alone: its exact times, carried into the find for the clean-up's checks.
    GenaueZeit GeaendertGenau{};
    GenaueZeit StatusGeaendert{};
    // What must never go along with it lies in it, or it is one itself: a drive mounted
    // there (its files are not counted) or an excluded folder. Such an item is not offered.
    bool EnthaeltGeschuetztes = false;

    bool operator==(const Messung&) const = default;
    std::string Text() const {
        return Datensatz::Bauer("Messung")
            .Feld("Ok", Ok)
            .Feld("Frei", Frei)
            .Feld("Groesse", Groesse)
            .Feld("Anzahl", Anzahl)
            .Feld("IstOrdner", IstOrdner)
            .Feld("Zuletzt", Zuletzt)
            .Ende();
    }
};

} // namespace Sortello::Kern
