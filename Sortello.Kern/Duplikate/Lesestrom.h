#pragma once
// The account of a drive that has one reader (a rotational or network drive): its reads are
// one stream in the order of the list, which the hashing workers never overtake while the
// data comes from the drive. While the drive's data is found in memory the workers read on
// alone and the reader may open a file for every worker, so the cores stay busy whatever
// the drive.
#include "Sortello.Kern/Deskriptor.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sortello::Kern::Duplikate {

struct Laufwerk;

// One opened file between its reader and the worker that hashes it.
struct Strom {
    Deskriptor datei;
    Laufwerk* laufwerk = nullptr;
    std::size_t stelle = 0;
    int64_t groesse = 0;
    int64_t angefordert = 0;  // bytes asked of the drive so far
    int64_t gehasht = 0;      // bytes hashed so far, as far as the account knows
    bool gelesen = false;     // the first read has been made
    bool imVorschub = false;  // the reader is asking the drive for more of it just now
};

// Every member is called under the scheduler's lock; Voraus may also be read without it.
class Lesestrom {
public:
    // How far the reader asks the drive ahead of the hashing of a file: enough for the drive
    // to stream, little enough to stay in memory.
    static constexpr int64_t kVorlauf = 2 * 1024 * 1024;

    // Whether the reader may open another file that first asks the drive for dazu bytes,
    // with offene files open or being opened.
    bool DarfOeffnen(int offene, int64_t dazu) const;
    // Opened, with s.angefordert asked of the drive already.
    void Geoeffnet(Strom& s);
    // The open file the reader should ask the drive for more of, if any.
    Strom* VorschubFaellig() const;
    // The drive has been asked for s up to bis.
    void Vorgeschoben(Strom& s, int64_t bis);
    // A read of s, the first or after waiting; whether the reader may now open more.
    bool Gelesen(Strom& s, bool gewartet);
    // s is hashed up to pos (also beyond what was asked for, read while in memory); whether
    // the reader should now ask for more of it.
    bool Nachtragen(Strom& s, int64_t pos);
    // s is done with.
    void Zurueck(Strom& s);

    bool Voraus() const { return voraus_.load(std::memory_order_relaxed); }
    int64_t Offen() const { return offen_; }

private:
    std::vector<Strom*> laufend_;  // open files, in the order they were opened
    int64_t offen_ = 0;            // bytes asked of the drive and not yet hashed
    // The newest file's first read found its data in memory, and no read has waited since.
    std::atomic<bool> voraus_{false};
    bool neuerGelesen_ = false;    // the newest file has had its first read
};

} // namespace Sortello::Kern::Duplikate
