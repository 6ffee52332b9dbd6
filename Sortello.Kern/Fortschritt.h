#pragma once
#include "Sortello.Kern/Datensatz.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Sortello::Kern {

// One progress report of a running search.
struct Fortschritt {
    std::string Phase;
    int64_t Dateien = 0;
    int64_t Bytes = 0;
    std::optional<std::string> Ort;
    std::optional<double> Anteil;

    bool operator==(const Fortschritt&) const = default;
    std::string Text() const {
        return Datensatz::Bauer("Fortschritt")
            .Feld("Phase", Phase)
            .Feld("Dateien", Dateien)
            .Feld("Bytes", Bytes)
            .Feld("Ort", Ort)
            .Feld("Anteil", Anteil)
            .Ende();
    }
};

// Receives progress; may be called from several threads at once.
using FortschrittsMelder = std::function<void(const Fortschritt&)>;

} // namespace Sortello::Kern
