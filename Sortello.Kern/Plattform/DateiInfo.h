#pragma once
#include "Sortello.Kern/Zeit.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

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
    // When the item was made, where the file system tells: an item made in the place of a
    // removed one differs here even where it gets the freed inode number.
    std::optional<GenaueZeit> Geboren;
    int64_t Geraet = 0;
    int64_t Inode = 0;
    int32_t Links = 0;
    bool NurOnline = false;
    bool IstKlon = false;
    int64_t Privat = 0;
    // The item is the root of a mount (a bind mount of the same file system included): the
    // walk treats it as another drive even where the device id does not change.
    bool IstMountWurzel = false;
    // The system told whether the item is a mount root. Only then may a folder with another
    // device id (a btrfs subvolume) count as part of the folder that holds it; where it was
    // not told, another device id counts as another drive.
    bool MountWurzelBekannt = false;

    // Bytes that removing the item would free.
    int64_t Frei() const {
        if (IstKlon) return std::max<int64_t>(Privat, 0);
        if (Belegt > 0 || BelegtBekannt) return Belegt;
        if (NurOnline) return 0;
        return Groesse;
    }
    bool operator==(const DateiInfo&) const = default;
};

// Where the blocks that a file shares with other files lie on its file system, as FIEMAP tells
// them: two files that hold the same place hold the same blocks. Removing every file that holds
// a place frees it; as long as one holder stays, nothing of it is freed.
struct Teilbild {
    struct Stueck {
        uint64_t Anfang = 0;  // the place on the file system
        uint64_t Laenge = 0;  // the bytes of the file it holds
        // Compressed: the place names the whole packed extent, and the file's bytes are not
        // laid out from it one to one; such a place is compared only as a whole.
        bool Gepackt = false;
        bool operator==(const Stueck&) const = default;
    };
    // Which file system the places belong to: places of two file systems never meet.
    uint64_t Dateisystem = 0;
    // The shared extents, in the file's order.
    std::vector<Stueck> Geteilt;
    // A shared extent whose place was not told: who else holds it cannot be matched.
    bool Unklar = false;

    bool operator==(const Teilbild&) const = default;
};

// How a question for a file's clone facts ended: told; not told (no file system that shares
// blocks, no longer the file found, no answer); or not asked for want of a file descriptor,
// which says nothing about the file and is to be asked again.
enum class Klonantwort { Beantwortet, Unbekannt, OhneDeskriptor };

// An item as its last check saw it, for a move that must take exactly that item: what
// lands is compared with it. Unknown parts (an inode of 0, no value) match anything; the
// inode change time is left out, since the move itself changes it.
struct Erwartung {
    int64_t Geraet = 0;
    int64_t Inode = 0;
    std::optional<DateiArt> Art;
    std::optional<int64_t> Groesse;
    std::optional<GenaueZeit> Geaendert;
    std::optional<GenaueZeit> Geboren;

    enum class Befund {
        Gleich,      // the item expected
        Anders,      // another item, or the item changed
        Unpruefbar,  // only its identity differs, where the file system may give it a new one
    };

    bool Beliebig() const { return *this == Erwartung{}; }
    // ueberlagert: the item lies on an overlay file system. Moving a file of a lower layer
    // copies it up: it gets a new birth time there, and keeps device and inode only where the
    // layers let it (not for a file with several links, say). Kind, size and modification time
    // it always keeps. So there the birth time is not compared, and an identity that differs
    // while the rest agrees proves no change.
    Befund Vergleichen(const DateiInfo& jetzt, bool ueberlagert) const {
        if (Art && jetzt.Art != *Art) return Befund::Anders;
        if (Groesse && jetzt.Groesse != *Groesse) return Befund::Anders;
        if (Geaendert && jetzt.GeaendertGenau != *Geaendert) return Befund::Anders;
        const bool identitaet = Inode == 0 || (jetzt.Inode == Inode && jetzt.Geraet == Geraet);
        if (ueberlagert) return identitaet ? Befund::Gleich : Befund::Unpruefbar;
        if (!identitaet) return Befund::Anders;
        // The same file system that told it before tells it again.
        if (Geboren && jetzt.Geboren != Geboren) return Befund::Anders;
        return Befund::Gleich;
    }
    bool Passt(const DateiInfo& jetzt) const { return Vergleichen(jetzt, false) == Befund::Gleich; }
    bool operator==(const Erwartung&) const = default;
};

} // namespace Sortello::Kern::Plattform
