#pragma once
#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Bereich.h"
#include "Sortello.Kern/DuplikatGruppe.h"
#include "Sortello.Kern/Fund.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

namespace Sortello::Kern {

// What the user ticked across the four areas, keyed by exact path, in the order of
// ticking. Guards the rule that one copy of every duplicate group always stays.
// Used from one thread at a time; only subscribing to Geaendert is safe from any thread.
class Auswahl {
public:
    // An event without arguments. Subscribers are called synchronously, on the thread that
    // raises it, outside the lock, so a subscriber may subscribe or unsubscribe itself.
    // A call already under way may still finish after Abbestellen returns.
    class Ereignis {
    public:
        using Abo = uint64_t;
        Abo Abonnieren(std::function<void()> empfaenger);
        void Abbestellen(Abo abo);

    private:
        friend class Auswahl;
        void Ausloesen() const;

        mutable std::mutex sperre_;
        std::vector<std::pair<Abo, std::shared_ptr<const std::function<void()>>>> empfaenger_;
        Abo naechstes_ = 1;
    };

    Auswahl() = default;
    // Builds the group map: every file of every group, a later group taking over a path an
    // earlier one holds. Null groups and files are left out.
    explicit Auswahl(const std::vector<DuplikatGruppePtr>& gruppen);
    Auswahl(const Auswahl&) = delete;
    Auswahl& operator=(const Auswahl&) = delete;

    // Ticks or unticks one item. Refuses (false, with the reason) only to tick the last
    // unticked copy of a duplicate group. Raises Geaendert when something changed.
    bool Setzen(const FundPtr& fund, Kern::Bereich bereich, bool an, std::optional<std::string>& grund);
    bool Setzen(const FundPtr& fund, Kern::Bereich bereich, bool an);

    // Ticks or unticks every item of the sequence (taken whole first), silently leaving
    // out what the one-copy rule refuses. Raises Geaendert once when anything changed;
    // returns how many items changed.
    template <std::ranges::input_range R>
    int32_t AlleSetzen(R&& funde, Kern::Bereich bereich, bool an) {
        std::vector<FundPtr> liste;
        for (auto&& f : funde) liste.push_back(f);
        return AlleSetzenListe(liste, bereich, an);
    }

    // What the ticked items free together: each one's Frei, and for every duplicate group what
    // its ticked copies free beyond that together (DuplikatGruppe::Gemeinsam).
    int64_t Bytes() const;
    int32_t Anzahl() const { return static_cast<int32_t>(index_.size()); }
    bool IstGewaehlt(const std::string& pfad) const { return index_.contains(pfad); }
    // A new job of the ticked items in selection order, each with its group or none.
    AufraeumAuftragPtr Auftrag() const;

    Ereignis Geaendert;

private:
    struct Eintrag {
        FundPtr Fund;
        Kern::Bereich Bereich;
    };

    int32_t AlleSetzenListe(const std::vector<FundPtr>& funde, Kern::Bereich bereich, bool an);
    // Whether another file of the fund's group stays unticked (true outside any group).
    bool AndereKopieBleibt(const Fund& fund) const;
    void Hinzu(const FundPtr& fund, Kern::Bereich bereich);
    bool Weg(const std::string& pfad);

    std::list<Eintrag> wahl_;
    std::unordered_map<std::string, std::list<Eintrag>::iterator> index_;
    std::unordered_map<std::string, DuplikatGruppePtr> gruppen_;
    // The groups whose copies share blocks the search could place.
    std::vector<DuplikatGruppePtr> teilende_;
    int64_t bytes_ = 0;
};

} // namespace Sortello::Kern
