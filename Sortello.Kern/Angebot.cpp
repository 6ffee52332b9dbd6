/*
 * Builds the lazy offer sequences of each area and totals what the offers can free. A Folge holds
 * a shared Quelle; its Iterator walks the Quelle's sections in order and stops only on non-null
 * finds that pass the section's test. ListenQuelle takes its sections from member lists of the
 * search result, each with its own age or size test. DuplikatQuelle has one section per duplicate
 * group and admits the files the group's proposal gives a reason for. The public factories check
 * their pointers first, so a missing result or setting throws when the sequence is made, not
 * during a walk.
 */
#include "Sortello.Kern/Angebot.h"

#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Fehler.h"

#include "Sortello.Kern/Pfad.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Sortello::Kern::Angebot {

// Resumes at (abschnitt_, index_) and resets index_ to 0 at each new section, so operator++ only
// has to step past the current entry before calling this.
void Folge::Iterator::Suchen() {
    if (!quelle_) return;
    for (std::size_t n = quelle_->Abschnitte(); abschnitt_ < n; ++abschnitt_, index_ = 0) {
        liste_ = &quelle_->Abschnitt(abschnitt_);
        for (; index_ < liste_->size(); ++index_) {
            const FundPtr& f = (*liste_)[index_];
            if (f && quelle_->Passt(abschnitt_, *f)) return;
        }
    }
    // A null liste_ makes the iterator equal to the default sentinel; with index_ back at 0 and
    // abschnitt_ at the section count, two exhausted iterators also compare equal by position.
    liste_ = nullptr;
    index_ = 0;
}

// Each call is a fresh walk, so it reflects the lists and settings as they are now.
std::vector<FundPtr> Folge::Liste() const {
    std::vector<FundPtr> liste;
    for (const auto& f : *this) liste.push_back(f);
    return liste;
}

// Example: one group of three copies with Frei 10 each, no Teilung, all offered: the paths give
// Eintraege 3 and Bytes 30; the full-group case then gives Eintraege 2 and Bytes 30 − 10 = 20.
Freiwerden KannFreiWerden(const std::vector<const std::vector<FundPtr>*>& angebote,
                          const std::vector<DuplikatGruppePtr>& gruppen) {
    // Path -> Frei; the keys are the finds' own paths, which outlive this call.
    std::unordered_map<std::string_view, int64_t> frei;
    std::size_t zahl = 0;
    for (const auto* liste : angebote)
        if (liste) zahl += liste->size();
    // The total of all list sizes is an upper bound on distinct paths, so the map never rehashes
    // while filling.
    frei.reserve(zahl);
    for (const auto* liste : angebote)
        if (liste)
            for (const auto& f : *liste)
                if (f) frei[Pfad::Schluessel(f->Pfad)] = f->Frei;
    Freiwerden aus;
    for (const auto& [pfad, bytes] : frei) aus.Bytes += bytes;
    aus.Eintraege = static_cast<int64_t>(frei.size());

    // A path in two groups belongs to the last one, so no copy is left out twice.
    std::unordered_map<std::string_view, const DuplikatGruppe*> gruppeVon;
    for (const auto& g : gruppen)
        if (g)
            for (const auto& f : g->Dateien)
                if (f) gruppeVon[Pfad::Schluessel(f->Pfad)] = g.get();
    for (const auto& g : gruppen) {
        if (!g) continue;
        // The group's files that are offered, and whether all of them are.
        std::unordered_set<const Fund*> angeboten;
        int64_t summe = 0;
        std::optional<int64_t> kleinste;
        for (const auto& f : g->Dateien) {
            if (!f) continue;
            const std::string_view schluessel = Pfad::Schluessel(f->Pfad);
            auto it = frei.find(schluessel);
            auto gv = gruppeVon.find(schluessel);
            // Files not offered, or assigned to a later group through gruppeVon, are left to that
            // group or ignored here.
            if (it == frei.end() || gv == gruppeVon.end() || gv->second != g.get()) continue;
            angeboten.insert(f.get());
            summe += it->second;
            // value_or seeds the minimum with the first offered figure.
            kleinste = std::min(kleinste.value_or(it->second), it->second);
        }
        if (angeboten.empty()) continue;
        // Only part of the group goes, so the last copy stays anyway; add only the blocks the
        // offered copies share among themselves.
        if (angeboten.size() < g->Dateien.size()) {
            // What the offered copies free beyond their own figures when they all go.
            aus.Bytes += g->Gemeinsam([&](const Fund& f) { return angeboten.contains(&f); });
            continue;
        }
        // Every copy is offered, but one must stay, so one entry fewer can go.
        --aus.Eintraege;
        if (g->Teilung.empty()) {
            // Without shared blocks the cheapest copy to keep is the one freeing least, so its
            // figure comes off the total.
            aus.Bytes -= *kleinste;
            continue;
        }
        // One copy stays: the one whose staying leaves the most to free.
        int64_t beste = 0;
        // Tries each offered copy as the one that stays and keeps the largest amount the others
        // free together; beste starts at 0.
        for (const Fund* bleibt : angeboten)
            beste = std::max(beste, g->FreiZusammen([&](const Fund& f) { return &f != bleibt; }));
        // summe is already in Bytes from the per-path totals, so this swaps it for the best joint
        // figure.
        aus.Bytes += beste - summe;
    }
    return aus;
}

bool AelterAls(Zeitpunkt zuletzt, int64_t tage, Zeitpunkt jetzt) {
    // Strictly before the cut-off: with tage 30, a find last used exactly 30 days before jetzt is
    // not older.
    return zuletzt < Zeit::MinusTage(jetzt, tage);
}

namespace {

using Liste = std::vector<FundPtr> Suchergebnis::*;
using Test = std::function<bool(const Fund&)>;

// Lists of the result, each with its own test.
class ListenQuelle final : public Folge::Quelle {
public:
    ListenQuelle(ErgebnisPtr ergebnis, std::vector<std::pair<Liste, Test>> teile)
        : ergebnis_(std::move(ergebnis)), teile_(std::move(teile)) {}
    std::size_t Abschnitte() const override { return teile_.size(); }
    // Applies the stored member pointer to the shared result, so each walk sees the list as it is
    // now.
    const std::vector<FundPtr>& Abschnitt(std::size_t i) const override { return (*ergebnis_).*(teile_[i].first); }
    // A section without a test admits every non-null find; the caches and leftovers use this.
    bool Passt(std::size_t i, const Fund& f) const override { return !teile_[i].second || teile_[i].second(f); }

private:
    ErgebnisPtr ergebnis_;
    std::vector<std::pair<Liste, Test>> teile_;
};

// One section per duplicate group: its files with a proposal.
class DuplikatQuelle final : public Folge::Quelle {
public:
    DuplikatQuelle(ErgebnisPtr ergebnis, bool nurAnkreuzen)
        : ergebnis_(std::move(ergebnis)), nurAnkreuzen_(nurAnkreuzen) {}
    std::size_t Abschnitte() const override { return ergebnis_->Duplikate.size(); }
    const std::vector<FundPtr>& Abschnitt(std::size_t i) const override {
        const auto& g = ergebnis_->Duplikate[i];
        // A null group yields the empty leer_, so Suchen finds no entry there and Passt is never
        // called for it; this keeps the dereference in Passt on non-null groups only.
        return g ? g->Dateien : leer_;
    }
    bool Passt(std::size_t i, const Fund& f) const override {
        const auto& vorschlag = ergebnis_->Duplikate[i]->Vorschlag;
        const std::string* grund = vorschlag.Grund(f.Pfad);
        // A file without a reason in the proposal is not offered.
        if (!grund) return false;
        // For the pre-ticked list, reasons that are only for display are dropped as well.
        return !nurAnkreuzen_ || !Duplikate::NurAnzeigen(*grund);
    }

private:
    ErgebnisPtr ergebnis_;
    bool nurAnkreuzen_;
    const std::vector<FundPtr> leer_;
};

// Throws at creation, before any sequence holds a null result.
void Pruefe(const ErgebnisPtr& ergebnis) {
    if (!ergebnis) throw ArgumentFehler("Wert fehlt: ergebnis");
}
void Pruefe(const ErgebnisPtr& ergebnis, const EinstellungenPtr& einstellungen) {
    Pruefe(ergebnis);
    if (!einstellungen) throw ArgumentFehler("Wert fehlt: einstellungen");
}

Folge AusListen(ErgebnisPtr ergebnis, std::vector<std::pair<Liste, Test>> teile) {
    return Folge(std::make_shared<ListenQuelle>(std::move(ergebnis), std::move(teile)));
}

// The tests read the settings when they run, never when the sequence is made.
Test GrossTest(EinstellungenPtr e, Zeitpunkt jetzt) {
    return [e = std::move(e), jetzt](const Fund& f) {
        // GrossAlterTage 0 disables the age test; GrossAb and the day counts are read on each call
        // through the shared settings.
        return f.Groesse >= e->GrossAb && (e->GrossAlterTage == 0 || AelterAls(f.Zuletzt(), e->GrossAlterTage, jetzt));
    };
}
Test DownloadsTest(EinstellungenPtr e, Zeitpunkt jetzt) {
    return [e = std::move(e), jetzt](const Fund& f) { return AelterAls(f.Zuletzt(), e->DownloadsAlterTage, jetzt); };
}
Test InstallerTest(EinstellungenPtr e, Zeitpunkt jetzt) {
    return [e = std::move(e), jetzt](const Fund& f) { return AelterAls(f.Zuletzt(), e->InstallerAlterTage, jetzt); };
}

} // namespace

Folge Gross(ErgebnisPtr ergebnis, EinstellungenPtr einstellungen, Zeitpunkt jetzt) {
    Pruefe(ergebnis, einstellungen);
    return AusListen(std::move(ergebnis), {{&Suchergebnis::Gross, GrossTest(std::move(einstellungen), jetzt)}});
}

Folge Downloads(ErgebnisPtr ergebnis, EinstellungenPtr einstellungen, Zeitpunkt jetzt) {
    Pruefe(ergebnis, einstellungen);
    return AusListen(std::move(ergebnis), {{&Suchergebnis::Downloads, DownloadsTest(std::move(einstellungen), jetzt)}});
}

Folge Installer(ErgebnisPtr ergebnis, EinstellungenPtr einstellungen, Zeitpunkt jetzt) {
    Pruefe(ergebnis, einstellungen);
    return AusListen(std::move(ergebnis), {{&Suchergebnis::Installer, InstallerTest(std::move(einstellungen), jetzt)}});
}

Folge DuplikatVorschlag(ErgebnisPtr ergebnis) {
    Pruefe(ergebnis);
    return Folge(std::make_shared<DuplikatQuelle>(std::move(ergebnis), false));
}

Folge DuplikatAnkreuzen(ErgebnisPtr ergebnis) {
    Pruefe(ergebnis);
    return Folge(std::make_shared<DuplikatQuelle>(std::move(ergebnis), true));
}

Folge Von(Bereich bereich, ErgebnisPtr ergebnis, EinstellungenPtr einstellungen, Zeitpunkt jetzt) {
    switch (bereich) {
    case Bereich::Duplikate: return DuplikatVorschlag(std::move(ergebnis));
    case Bereich::GrossUndAlt: return Gross(std::move(ergebnis), std::move(einstellungen), jetzt);
    // The settings pointer is copied into both tests rather than moved, since both need it; the
    // downloads section comes first.
    case Bereich::Downloads: {
        Pruefe(ergebnis, einstellungen);
        return AusListen(std::move(ergebnis), {{&Suchergebnis::Downloads, DownloadsTest(einstellungen, jetzt)},
                                               {&Suchergebnis::Installer, InstallerTest(einstellungen, jetzt)}});
    }
    // Every other area is the caches and leftovers without a test, so only the result is checked
    // and the settings may be null.
    default: Pruefe(ergebnis); return AusListen(std::move(ergebnis), {{&Suchergebnis::CachesUndReste, nullptr}});
    }
}

} // namespace Sortello::Kern::Angebot
