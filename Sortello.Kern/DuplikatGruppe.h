#pragma once
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Plattform/DateiInfo.h"
#include "Sortello.Kern/Vorschlaege.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sortello::Kern {

// One set of files with identical content and the proposal which copies can go.
struct DuplikatGruppe {
    std::vector<FundPtr> Dateien;  // sorted by path
    std::string Hash;              // SHA-256, 64 upper-case hex digits
    // Path -> why that copy can go; copies that stay have no entry. Keys are exact paths.
    Vorschlaege Vorschlag;
    // Where the blocks lie that a file shares with others, by exact path: only for files the
    // search saw sharing blocks (IstKlon) and could tell where.
    std::map<std::string, std::shared_ptr<const Plattform::Teilbild>, std::less<>> Teilung;

    // What removing the files for which geht holds frees together: each one's Frei, and once
    // the blocks that such files of the group share among themselves and no other file of the
    // group holds. Blocks shared with a file that stays, or with anything the group does not
    // hold (a snapshot, a copy elsewhere), free nothing. The group can tell only what its own
    // files show: where one of them shares blocks that no other file of the group holds (so
    // something outside holds them), or where it is not known what a clone shares, only each
    // file's own Frei counts.
    int64_t FreiZusammen(const std::function<bool(const Fund&)>& geht) const;
    // The part of FreiZusammen beyond the files' own Frei.
    int64_t Gemeinsam(const std::function<bool(const Fund&)>& geht) const;
    // Possible gain: what the proposed copies free together (per drive one copy stays).
    int64_t Moeglich() const;
};

using DuplikatGruppePtr = std::shared_ptr<DuplikatGruppe>;

} // namespace Sortello::Kern
