#pragma once
#include "Sortello.Kern/KompakterText.h"
#include "Sortello.Kern/Plattform/DateiInfo.h"
#include "Sortello.Kern/Zeit.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Sortello::Kern {

// One found file, or one folder measured as a whole. Filled once by the search, then
// shared read-only (FundPtr). Kept small: a search can hold hundreds of thousands of them,
// so texts that many finds share are shared, and texts that are usually absent take a pointer.
struct Fund {
    std::string Pfad;
    OptionalerText Cloud;
    GeteilterText Laufwerk;
    GeteilterText Ort;
    OptionalerText Kategorie;
    OptionalerText Name;
    OptionalerText Grund;
    int64_t Frei = 0;
    int64_t Groesse = 0;
    int64_t Geraet = 0;
    int64_t Inode = 0;
    // The folder that holds it, as the search met it (0: not recorded).
    int64_t ElternGeraet = 0;
    int64_t ElternInode = 0;
    // Files in a folder measured as a whole; a file is one.
    int32_t Anzahl = 1;
    bool IstOrdner = false;
    bool IstKlon = false;
    Zeitpunkt Geaendert{};
    OptionalerZeitpunkt Hinzugefuegt;
    // The file's exact modification and inode change times when found; only the clean-up's
    // checks read them (dates shown stay Geaendert).
    GenaueZeit GeaendertGenau{};
    GenaueZeit StatusGeaendert{};

    // The later of the date added and the modification time.
    Zeitpunkt Zuletzt() const {
        return (Hinzugefuegt && *Hinzugefuegt > Geaendert) ? *Hinzugefuegt : Geaendert;
    }
    // The text form of a find is its path.
    const std::string& Text() const { return Pfad; }

    // A find for an item as it was found: its path and the facts of info. Where it lies (drive,
    // place text, cloud, the folder that holds it) is the caller's to add.
    static std::shared_ptr<Fund> Aus(std::string pfad, const Plattform::DateiInfo& info) {
        auto f = std::make_shared<Fund>();
        f->Pfad = std::move(pfad);
        f->Frei = info.Frei();
        f->Groesse = info.Groesse;
        f->Geraet = info.Geraet;
        f->Inode = info.Inode;
        f->IstOrdner = info.Art == Plattform::DateiArt::Ordner;
        f->IstKlon = info.IstKlon;
        f->Geaendert = info.Geaendert;
        f->Hinzugefuegt = info.Hinzugefuegt;
        f->GeaendertGenau = info.GeaendertGenau;
        f->StatusGeaendert = info.StatusGeaendert;
        return f;
    }
};

using FundPtr = std::shared_ptr<const Fund>;

} // namespace Sortello::Kern
