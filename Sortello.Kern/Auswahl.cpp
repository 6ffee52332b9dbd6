/*
 * Keeps the ticked items in a list in ticking order, with an index from path key to list iterator,
 * so an item can be found and removed by path without losing that order. bytes_ is a running sum
 * of each item's Frei: Hinzu adds to it and Weg subtracts from it. Bytes adds each sharing group's
 * Gemeinsam on top. Setzen and AlleSetzenListe check the group map for the one-copy rule before
 * Hinzu, and raise Geaendert after a change. Auftrag copies the list into a job.
 */
#include "Sortello.Kern/Auswahl.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"

#include <algorithm>

namespace Sortello::Kern {

Auswahl::Ereignis::Abo Auswahl::Ereignis::Abonnieren(std::function<void()> empfaenger) {
    if (!empfaenger) throw ArgumentFehler("Wert fehlt: empfaenger");
    // Wrapped in a shared_ptr so Ausloesen can copy the receivers under the lock and call them
    // after releasing it. Ids start at 1 and grow by one, so none is handed out twice.
    auto f = std::make_shared<const std::function<void()>>(std::move(empfaenger));
    std::lock_guard lock(sperre_);
    Abo abo = naechstes_++;
    empfaenger_.emplace_back(abo, std::move(f));
    return abo;
}

void Auswahl::Ereignis::Abbestellen(Abo abo) {
    std::lock_guard lock(sperre_);
    // An unknown or already removed id removes nothing.
    std::erase_if(empfaenger_, [abo](const auto& e) { return e.first == abo; });
}

void Auswahl::Ereignis::Ausloesen() const {
    std::vector<std::shared_ptr<const std::function<void()>>> kopie;
    {
        std::lock_guard lock(sperre_);
        kopie.reserve(empfaenger_.size());
        for (const auto& e : empfaenger_) kopie.push_back(e.second);
    }
    // The copies keep a receiver alive even if it is unsubscribed meanwhile, so such a call still
    // runs to its end.
    for (const auto& f : kopie) (*f)();
}

Auswahl::Auswahl(const std::vector<DuplikatGruppePtr>& gruppen) {
    for (const auto& g : gruppen) {
        if (!g) continue;
        for (const auto& f : g->Dateien)
            if (f) gruppen_[Pfad::Schluessel(f->Pfad)] = g;
        // Only groups with a known Teilung can add Gemeinsam, so Bytes walks just these.
        if (!g->Teilung.empty()) teilende_.push_back(g);
    }
}

int64_t Auswahl::Bytes() const {
    int64_t summe = bytes_;
    for (const auto& g : teilende_)
        summe += g->Gemeinsam([this, &g](const Fund& f) {
            // A path a later group took over belongs to that one.
            auto it = gruppen_.find(Pfad::Schluessel(f.Pfad));
            // Only files whose path this group still owns and that are ticked count. For example,
            // with A and B of group g both ticked, bytes_ plus g's Gemeinsam for {A, B} is
            // returned.
            return it != gruppen_.end() && it->second == g && IstGewaehlt(f.Pfad);
        });
    return summe;
}

bool Auswahl::AndereKopieBleibt(const Fund& fund) const {
    auto it = gruppen_.find(Pfad::Schluessel(fund.Pfad));
    // A fund outside every group has no copy to protect.
    if (it == gruppen_.end()) return true;
    // Example: group {A, B} with A ticked; ticking B finds only A, which is ticked, so the answer
    // is false and the tick is refused.
    return std::any_of(it->second->Dateien.begin(), it->second->Dateien.end(), [&](const FundPtr& andere) {
        return andere && !Pfad::Gleich(andere->Pfad, fund.Pfad) && !IstGewaehlt(andere->Pfad);
    });
}

void Auswahl::Hinzu(const FundPtr& fund, Kern::Bereich bereich) {
    // A std::list iterator stays valid when other entries are erased, so the index can keep it.
    auto pos = wahl_.insert(wahl_.end(), Eintrag{fund, bereich});
    index_.emplace(Pfad::Schluessel(fund->Pfad), pos);
    bytes_ += fund->Frei;
}

bool Auswahl::Weg(const std::string& pfad) {
    auto it = index_.find(Pfad::Schluessel(pfad));
    if (it == index_.end()) return false;
    // Read Frei before erase, because the iterator is invalid afterwards.
    bytes_ -= it->second->Fund->Frei;
    wahl_.erase(it->second);
    index_.erase(it);
    return true;
}

bool Auswahl::Setzen(const FundPtr& fund, Kern::Bereich bereich, bool an, std::optional<std::string>& grund) {
    // Cleared first, so a success never carries a stale reason.
    grund.reset();
    if (!fund) throw ArgumentFehler("Wert fehlt: fund");
    if (!an) {
        // Unticking counts as success even when nothing was ticked; the event fires only when an
        // entry was removed.
        if (Weg(fund->Pfad)) Geaendert.Ausloesen();
        return true;
    }
    if (IstGewaehlt(fund->Pfad)) return true;
    if (!AndereKopieBleibt(*fund)) {
        grund = kEineKopieBleibt;
        return false;
    }
    Hinzu(fund, bereich);
    Geaendert.Ausloesen();
    return true;
}

bool Auswahl::Setzen(const FundPtr& fund, Kern::Bereich bereich, bool an) {
    std::optional<std::string> grund;
    return Setzen(fund, bereich, an, grund);
}

int32_t Auswahl::AlleSetzenListe(const std::vector<FundPtr>& funde, Kern::Bereich bereich, bool an) {
    // Checked over the whole list before any change, so a null leaves the selection untouched.
    if (std::any_of(funde.begin(), funde.end(), [](const FundPtr& f) { return !f; }))
        throw ArgumentFehler("Wert fehlt: fund");
    int32_t geaendert = 0;
    for (const auto& f : funde) {
        if (!an) {
            if (Weg(f->Pfad)) ++geaendert;
        } else if (!IstGewaehlt(f->Pfad) && AndereKopieBleibt(*f)) {
            Hinzu(f, bereich);
            ++geaendert;
        }
    }
    if (geaendert > 0) Geaendert.Ausloesen();
    return geaendert;
}

AufraeumAuftragPtr Auswahl::Auftrag() const {
    std::vector<Posten> posten;
    posten.reserve(wahl_.size());
    for (const auto& e : wahl_) {
        auto g = gruppen_.find(Pfad::Schluessel(e.Fund->Pfad));
        // The group is looked up now, so each item gets whichever group owns its path at this
        // moment.
        posten.push_back(Posten{e.Fund, e.Bereich, g == gruppen_.end() ? nullptr : g->second});
    }
    return AufraeumAuftrag::Neu(std::move(posten));
}

} // namespace Sortello::Kern
