#pragma once
#include "Sortello.Kern/Datensatz.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sortello::Kern {

// One item moved into the Trash.
struct Verschoben {
    std::string Pfad;                 // as the search found it
    std::optional<std::string> Ziel;  // where it lies in the Trash, when the Trash says
    int64_t Bytes = 0;                // the item's Frei: what the move frees

    bool operator==(const Verschoben&) const = default;
    std::string Text() const {
        return Datensatz::Bauer("Verschoben").Feld("Pfad", Pfad).Feld("Ziel", Ziel).Feld("Bytes", Bytes).Ende();
    }
};

// One item left where it was, and why.
struct Uebersprungen {
    std::string Pfad;
    std::string Grund;

    bool operator==(const Uebersprungen&) const = default;
    std::string Text() const {
        return Datensatz::Bauer("Uebersprungen").Feld("Pfad", Pfad).Feld("Grund", Grund).Ende();
    }
};

// What one clean-up did, item by item in job order: every item of the job is in exactly
// one of the two lists.
struct AufraeumBericht {
    std::vector<Kern::Verschoben> Verschoben;
    std::vector<Kern::Uebersprungen> Uebersprungen;
    // What moved copies of one duplicate group free beyond their own Bytes, together: the
    // blocks they share only among themselves.
    int64_t Gemeinsam = 0;

    // What the clean-up freed.
    int64_t Bytes() const {
        int64_t summe = Gemeinsam;
        for (const auto& v : Verschoben) summe += v.Bytes;
        return summe;
    }
};

} // namespace Sortello::Kern
