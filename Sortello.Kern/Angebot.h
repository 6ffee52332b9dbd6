#pragma once
// What each area offers, decided when the list is walked, so that a changed size or age
// filter needs no new search.
#include "Sortello.Kern/Bereich.h"
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Suchergebnis.h"
#include "Sortello.Kern/Zeit.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace Sortello::Kern {

struct Einstellungen;

namespace Angebot {

// A lazy sequence of finds. Each walk reads the result's lists and the settings' values as
// they are at that moment; the time stays the one given when the sequence was made.
// The result's lists must not change while a walk is under way.
class Folge {
public:
    // Where a sequence takes its entries from: sections of finds, each entry passing a test.
    class Quelle {
    public:
        virtual ~Quelle() = default;
        virtual std::size_t Abschnitte() const = 0;
        virtual const std::vector<FundPtr>& Abschnitt(std::size_t i) const = 0;
        virtual bool Passt(std::size_t abschnitt, const Fund& fund) const = 0;
    };

    class Iterator {
    public:
        using value_type = FundPtr;
        using difference_type = std::ptrdiff_t;
        using reference = const FundPtr&;
        using pointer = const FundPtr*;
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::forward_iterator_tag;

        Iterator() = default;
        reference operator*() const { return (*liste_)[index_]; }
        pointer operator->() const { return &(*liste_)[index_]; }
        Iterator& operator++() {
            ++index_;
            Suchen();
            return *this;
        }
        Iterator operator++(int) {
            Iterator alt = *this;
            ++*this;
            return alt;
        }
        bool operator==(const Iterator& o) const { return abschnitt_ == o.abschnitt_ && index_ == o.index_; }
        bool operator==(std::default_sentinel_t) const { return liste_ == nullptr; }

    private:
        friend class Folge;
        explicit Iterator(std::shared_ptr<const Quelle> quelle) : quelle_(std::move(quelle)) { Suchen(); }
        // Moves on to the next entry that passes, from the current position on.
        void Suchen();

        std::shared_ptr<const Quelle> quelle_;
        const std::vector<FundPtr>* liste_ = nullptr;
        std::size_t abschnitt_ = 0;
        std::size_t index_ = 0;
    };

    explicit Folge(std::shared_ptr<const Quelle> quelle) : quelle_(std::move(quelle)) {}

    Iterator begin() const { return Iterator(quelle_); }
    std::default_sentinel_t end() const { return {}; }
    // One walk, collected.
    std::vector<FundPtr> Liste() const;
    bool Leer() const { return begin() == end(); }

private:
    std::shared_ptr<const Quelle> quelle_;
};

using ErgebnisPtr = std::shared_ptr<const Suchergebnis>;
using EinstellungenPtr = std::shared_ptr<const Einstellungen>;

// Large files of at least GrossAb bytes, last used more than GrossAlterTage days before
// jetzt (any age when GrossAlterTage is 0).
Folge Gross(ErgebnisPtr ergebnis, EinstellungenPtr einstellungen, Zeitpunkt jetzt);
// Downloads last used more than DownloadsAlterTage days before jetzt.
Folge Downloads(ErgebnisPtr ergebnis, EinstellungenPtr einstellungen, Zeitpunkt jetzt);
// Installers outside Downloads last used more than InstallerAlterTage days before jetzt.
Folge Installer(ErgebnisPtr ergebnis, EinstellungenPtr einstellungen, Zeitpunkt jetzt);
// Every copy the groups propose for removal, groups and files in the result's order.
Folge DuplikatVorschlag(ErgebnisPtr ergebnis);
// The same without the proposals that are only shown: what is ticked in advance.
Folge DuplikatAnkreuzen(ErgebnisPtr ergebnis);
// The offer of one area; Downloads yields the downloads before the installers, and the
// caches and leftovers come unfiltered.
Folge Von(Bereich bereich, ErgebnisPtr ergebnis, EinstellungenPtr einstellungen, Zeitpunkt jetzt);

// What the offers can free at most, as the report and the window show it: every path once,
// however many offers hold it (paths compared exactly; the last offer's figure counts), and
// for every duplicate group what its offered copies free together beyond their own figures
// (DuplikatGruppe::Gemeinsam); where all its copies are offered somewhere, one stays (the
// selection never lets the last copy go), the one whose staying leaves the most.
struct Freiwerden {
    int64_t Bytes = 0;
    int64_t Eintraege = 0;
};
Freiwerden KannFreiWerden(const std::vector<const std::vector<FundPtr>*>& angebote,
                          const std::vector<DuplikatGruppePtr>& gruppen);

// Whether zuletzt lies more than tage whole days of 24 hours before jetzt. A cut-off
// beyond the range of time saturates, so an absurd age finds nothing old enough.
bool AelterAls(Zeitpunkt zuletzt, int64_t tage, Zeitpunkt jetzt);

} // namespace Angebot
} // namespace Sortello::Kern
