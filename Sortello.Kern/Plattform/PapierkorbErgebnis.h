#pragma once
#include "Sortello.Kern/Datensatz.h"

#include <optional>
#include <string>

namespace Sortello::Kern::Plattform {

// The outcome of one move into the Trash: success has a Ziel (when known) and no Fehler,
// failure always a Fehler and no Ziel.
struct PapierkorbErgebnis {
    bool Ok = false;
    std::optional<std::string> Ziel;
    std::optional<std::string> Fehler;

    static PapierkorbErgebnis Erfolg(std::optional<std::string> ziel) { return {true, std::move(ziel), std::nullopt}; }
    static PapierkorbErgebnis Misserfolg(std::string fehler) {
        return {false, std::nullopt, fehler.empty() ? std::string("Unbekannter Fehler") : std::move(fehler)};
    }

    bool operator==(const PapierkorbErgebnis&) const = default;
    std::string Text() const {
        return Datensatz::Bauer("PapierkorbErgebnis").Feld("Ok", Ok).Feld("Ziel", Ziel).Feld("Fehler", Fehler).Ende();
    }
};

} // namespace Sortello::Kern::Plattform
