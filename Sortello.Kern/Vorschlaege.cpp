/*
 * Keeps Vorschlaege as a path-sorted vector of entries plus a side table of distinct reason texts.
 * Grund and Eintragen binary-search the entries by path with NachPfad. Eintragen keeps the order
 * and one entry per path. Nummer interns each reason, so an entry stores only the reason's index.
 */
#include "Sortello.Kern/Vorschlaege.h"

#include <algorithm>
#include <cassert>

namespace Sortello::Kern {

namespace {

// Compares an entry with a bare path inside lower_bound, so a lookup builds no string.
struct NachPfad {
    bool operator()(const Vorschlaege::Eintrag& e, std::string_view p) const { return *e.pfad < p; }
};

} // namespace

// A std::map is already in std::string order without repeats, so entries append in that order
// without any search.
Vorschlaege::Vorschlaege(const std::map<std::string, std::string>& karte) {
    eintraege_.reserve(karte.size());
    for (const auto& [pfad, grund] : karte)
        eintraege_.push_back({std::make_shared<const std::string>(pfad), Nummer(grund)});
}

Vorschlaege::Vorschlaege(std::initializer_list<std::pair<const std::string, std::string>> liste) {
    for (const auto& [pfad, grund] : liste) Setzen(pfad, grund);
}

Vorschlaege::Vorschlaege(std::vector<Eintrag> eintraege, std::vector<std::string> gruende)
    : eintraege_(std::move(eintraege)), gruende_(std::move(gruende)) {
    // Requires strictly rising paths, because an equal or smaller neighbour would break the binary
    // searches in Grund and Eintragen.
    assert(std::adjacent_find(eintraege_.begin(), eintraege_.end(), [](const Eintrag& a, const Eintrag& b) {
               return !(*a.pfad < *b.pfad);
           }) == eintraege_.end());
    assert(std::all_of(eintraege_.begin(), eintraege_.end(),
                       [&](const Eintrag& e) { return e.pfad && e.grund < gruende_.size(); }));
}

const std::string* Vorschlaege::Grund(std::string_view pfad) const {
    auto it = std::lower_bound(eintraege_.begin(), eintraege_.end(), pfad, NachPfad{});
    if (it == eintraege_.end() || *it->pfad != pfad) return nullptr;
    return &gruende_[it->grund];
}

void Vorschlaege::Setzen(const FundPtr& fund, std::string_view grund) {
    // The aliasing shared_ptr points at the find's Pfad and keeps the whole find alive, so the
    // path is not copied.
    Eintragen(std::shared_ptr<const std::string>(fund, &fund->Pfad), grund);
}

void Vorschlaege::Setzen(const std::string& pfad, std::string_view grund) {
    Eintragen(std::make_shared<const std::string>(pfad), grund);
}

void Vorschlaege::Eintragen(std::shared_ptr<const std::string> pfad, std::string_view grund) {
    const uint32_t nummer = Nummer(grund);
    auto it = std::lower_bound(eintraege_.begin(), eintraege_.end(), std::string_view(*pfad), NachPfad{});
    if (it != eintraege_.end() && *it->pfad == *pfad)
        it->grund = nummer;
    else
        eintraege_.insert(it, {std::move(pfad), nummer});
}

uint32_t Vorschlaege::Nummer(std::string_view grund) {
    // Few distinct reasons: the latest is the likeliest.
    for (std::size_t i = gruende_.size(); i-- > 0;)
        if (gruende_[i] == grund) return static_cast<uint32_t>(i);
    gruende_.emplace_back(grund);
    return static_cast<uint32_t>(gruende_.size() - 1);
}

std::map<std::string, std::string> Vorschlaege::Karte() const {
    std::map<std::string, std::string> karte;
    // Entries come in path order, so each hint at end() inserts in constant time.
    for (const auto& [pfad, grund] : *this) karte.emplace_hint(karte.end(), pfad, grund);
    return karte;
}

} // namespace Sortello::Kern
