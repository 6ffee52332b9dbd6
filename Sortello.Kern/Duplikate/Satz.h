#pragma once
// What the stages of the duplicate phase hand on: sets of candidates that may still be
// identical, and the progress plan they fill in.
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Sha256.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Sortello::Kern::Duplikate {

// Candidates that may still be identical: their places in the candidate list, in list
// order, all of one size; once hashed, the digest they share.
struct Satz {
    int64_t groesse = 0;
    std::vector<uint32_t> dateien;
    Sha256::Digest digest{};
};
using Saetze = std::vector<Satz>;

// The files of several sets in one list, each set a stretch of it, for the Hashwerk; what it
// learns of each file is kept by place in this list, then split by set again.
struct Liste {
    std::vector<uint32_t> dateien;
    std::vector<std::size_t> anfang;  // where each set's stretch begins, then the end

    explicit Liste(const Saetze& saetze) {
        std::size_t n = 0;
        for (const Satz& s : saetze) n += s.dateien.size();
        dateien.reserve(n);
        for (const Satz& s : saetze) {
            anfang.push_back(dateien.size());
            dateien.insert(dateien.end(), s.dateien.begin(), s.dateien.end());
        }
        anfang.push_back(dateien.size());
    }
    // The set a place of the list belongs to.
    std::size_t SatzVon(std::size_t stelle) const {
        return static_cast<std::size_t>(std::upper_bound(anfang.begin(), anfang.end(), stelle) - anfang.begin()) - 1;
    }
    std::size_t Laenge(std::size_t satz) const { return anfang[satz + 1] - anfang[satz]; }
};

// What a file's clone question told, where it adds to the walk's find: the find with it (none
// when the walk's facts stand), and where its shared blocks lie (none when it shares none).
struct KlonBefund {
    FundPtr fund;
    std::shared_ptr<const Plattform::Teilbild> bild;
};
// By place in the candidate list.
using KlonBefunde = std::unordered_map<uint32_t, KlonBefund>;

// Bytes read of bytes planned. Counted from any worker; the receiver hears from one at a time,
// so it may keep a throttle without a lock.
class Fortschrittsplan {
public:
    Fortschrittsplan(const HashFortschritt& empfaenger, int64_t geplant) : empfaenger_(empfaenger), geplant_(geplant) {}

    void Erledigt(int64_t bytes) { erledigt_ += bytes; }
    void Geplant(int64_t bytes) { geplant_ += bytes; }
    void Melden() {
        if (!empfaenger_) return;
        std::lock_guard lock(sperre_);
        empfaenger_(erledigt_.load(), geplant_.load());
    }

private:
    const HashFortschritt& empfaenger_;
    std::atomic<int64_t> erledigt_{0};
    std::atomic<int64_t> geplant_;
    std::mutex sperre_;
};

} // namespace Sortello::Kern::Duplikate
