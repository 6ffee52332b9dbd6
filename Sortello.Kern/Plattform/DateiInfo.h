#pragma once
#include "Sortello.Kern/Zeit.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace Sortello::Kern::Plattform {

enum class DateiArt : int32_t { Datei = 0, Ordner = 1, Verknuepfung = 2, Anderes = 3 };

// The facts of one file-system item as found: the item itself, never a link's target.
struct DateiInfo {
    DateiArt Art = DateiArt::Datei;
    int64_t Groesse = 0;
    int64_t Belegt = 0;
    // The system reported Belegt: then 0 allocated bytes (a file of holes only) frees 0.
    bool BelegtBekannt = false;
    Zeitpunkt Geaendert{};
    std::optional<Zeitpunkt> Hinzugefuegt;
    // Modification and inode change time (ctime) to the nanosecond, for the checks that an
    // item is unchanged; every write moves the ctime, even one that resets the mtime.
    GenaueZeit GeaendertGenau{};
    GenaueZeit StatusGeaendert{};
    int64_t Geraet = 0;
    int64_t Inode = 0;
    int32_t Links = 0;
    bool NurOnline = false;
    bool IstKlon = false;
    int64_t Privat = 0;
    // The item is the root of a mount (a bind mount of the same file system included): the
    // walk treats it as another drive even where the device id does not change.
    bool IstMountWurzel = false;

    // Bytes that removing the item would free.
    int64_t Frei() const {
        if (IstKlon) return std::max<int64_t>(Privat, 0);
        if (Belegt > 0 || BelegtBekannt) return Belegt;
        if (NurOnline) return 0;
        return Groesse;
    }
    bool operator==(const DateiInfo&) const = default;
};

} // namespace Sortello::Kern::Plattform
