#pragma once
// What one clean-up job has read of folders, so that a folder is listed once for all the
// items below it instead of once for each of them.
//
// The question it answers is whether a folder holds an entry whose name passes a fixed test
// (the project check asks for project markers). A folder is known by device and inode. The
// answer is reused
//  - on a local disk file system, while the kernel's change notification (inotify), set up
//    before the listing, reports no entry of a passing name made, moved or removed in it:
//    moves of other names, the job's own moves included, keep it;
//  - elsewhere (network and user-space file systems, whose changes made on other machines
//    are never notified, or when no watch can be set up), only while the folder's change
//    time (ctime, to the nanosecond) is the one it had when listed, and only when that time
//    lay before the listing began: a change within the same clock tick could not tell.
// An answer is never older than what listing the folder at the moment of the question
// would give, apart from changes made while the question is asked.
#include "Sortello.Kern/Zeit.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Sortello::Kern::Plattform {

class Ordnergedaechtnis {
public:
    using Namenstest = std::function<bool(std::string_view name)>;

    // benachrichtigt false: no watch is ever set up (as on a network drive), only the change
    // time holds an answer.
    explicit Ordnergedaechtnis(Namenstest test, bool benachrichtigt = true);
    ~Ordnergedaechtnis();
    Ordnergedaechtnis(const Ordnergedaechtnis&) = delete;
    Ordnergedaechtnis& operator=(const Ordnergedaechtnis&) = delete;

    // Whether the folder (a link to it is followed) holds an entry, hidden ones included,
    // whose name passes the test; none when it cannot be listed. Not for use from several
    // threads at once.
    std::optional<bool> Haelt(const std::string& ordner);

    // How many folder listings were read.
    uint64_t Auflistungen() const { return auflistungen_; }

private:
    using Kennung = std::pair<int64_t, int64_t>;
    struct Eintrag {
        bool Haelt = false;
        int Wache = -1;        // inotify watch, -1 without one
        GenaueZeit Geaendert;  // ctime when listed
        bool ZeitTraegt = false; // the ctime lay before the listing began
    };

    void Nachrichten();
    void Vergessen(const Kennung& k);
    std::optional<bool> Auflisten(const std::string& ordner);

    Namenstest test_;
    int inotify_ = -1;
    std::map<Kennung, Eintrag> eintraege_;
    std::unordered_map<int, Kennung> wachen_;
    uint64_t auflistungen_ = 0;
};

} // namespace Sortello::Kern::Plattform
