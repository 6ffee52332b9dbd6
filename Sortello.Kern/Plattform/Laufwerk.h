/*
 * Describes one mounted drive: its path, shown name, kind, read-only flag, file system and byte
 * figures, with equality over every field and a one-record text form built through
 * Datensatz::Bauer.
 */
#pragma once
#include "Sortello.Kern/Datensatz.h"

#include <cstdint>
#include <string>

namespace Sortello::Kern::Plattform {

enum class LaufwerkArt : int32_t { Intern = 0, Extern = 1, Netz = 2, TimeMachine = 3 };

// Member name as text ("Intern" ...), as the self-test prints it.
inline const char* ArtName(LaufwerkArt a) {
    switch (a) {
    case LaufwerkArt::Intern: return "Intern";
    case LaufwerkArt::Extern: return "Extern";
    case LaufwerkArt::Netz: return "Netz";
    case LaufwerkArt::TimeMachine: return "TimeMachine";
    }
    // Reached only for a value outside the four members, e.g. one cast from the integer 7.
    return "?";
}

// A mounted drive as the settings and the search see it.
struct Laufwerk {
    std::string Pfad;
    std::string Name;
    LaufwerkArt Art = LaufwerkArt::Extern;
    bool NurLesen = false;
    std::string Dateisystem;
    int64_t Gesamt = 0;
    int64_t Frei = 0;

    // Only the exact path "/" counts; "/mnt" or "//" does not.
    bool IstSystem() const { return Pfad == "/"; }
    // Compares all seven fields, the byte figures included.
    bool operator==(const Laufwerk&) const = default;
    std::string Text() const {
        return Datensatz::Bauer("Laufwerk")
            .Feld("Pfad", Pfad)
            .Feld("Name", Name)
            .Feld("Art", std::string(ArtName(Art)))
            .Feld("NurLesen", NurLesen)
            .Feld("Dateisystem", Dateisystem)
            .Feld("Gesamt", Gesamt)
            .Feld("Frei", Frei)
            .Feld("IstSystem", IstSystem())
            .Ende();
    }
};

} // namespace Sortello::Kern::Plattform
