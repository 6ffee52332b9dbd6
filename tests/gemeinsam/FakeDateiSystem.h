#pragma once
// An in-memory file system for logic tests: a tree of items, each with the facts the real
// one would report, including what Linux cannot produce (clones, dataless items, date added,
// packages, extended attributes). Safe for concurrent reads once built, so it may declare that
// it can be read ahead (Vorauslesen) and the walk then reads it on helper threads.
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Zeit.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: suites may keep smaller fakes of the same name in SortelloTest.
namespace SortelloTest::Gemeinsam {

class FakeDateiSystem : public Sortello::Kern::Plattform::IDateiSystem {
public:
    using DateiInfo = Sortello::Kern::Plattform::DateiInfo;

    enum class Listenfehler { Keiner, Zugriff, Io, Fehlt, KeinDeskriptor };

    FakeDateiSystem();

    // Adds a folder and every missing folder above it; returns its facts for adjusting.
    DateiInfo& Ordner(const std::string& pfad);
    // Adds a regular file (allocated = logical size, one link, a fresh inode on device 1).
    DateiInfo& Datei(const std::string& pfad, int64_t groesse,
                     Sortello::Kern::Zeitpunkt geaendert = Sortello::Kern::Zeit::Epoche());
    // Adds an item with exactly these facts (missing parent folders are made).
    DateiInfo& Eintrag(const std::string& pfad, const DateiInfo& info);
    // A second name for an existing file: both then report two links.
    void Hardlink(const std::string& vorhanden, const std::string& neu);
    // The facts of an item added before, for changing them.
    DateiInfo& Fakten(const std::string& pfad);
    // Removes an item and everything below it.
    void Entfernen(const std::string& pfad);

    // Listing the folder fails so: the next mal times, or always (mal < 0).
    void ListeScheitert(const std::string& ordner, Listenfehler art, int mal = -1);
    void InfoScheitert(const std::string& pfad);
    // Info raises IoFehler for the path, as a broken view would.
    void InfoWirft(const std::string& pfad);
    void AlsPaket(const std::string& pfad);
    void Attribut(const std::string& pfad, const std::string& name);

    // What KannTeilen answers for every path; and what Klon adds to a file's facts (only files
    // given here; any other item gets no answer).
    void Teilbar(bool ja) { teilbar_ = ja; }
    void KlonFakten(const std::string& pfad, bool istKlon, int64_t privat);
    // The next anzahl questions through KlonIn find no descriptor free.
    void KlonOhneDeskriptor(int anzahl) { klonOhneDeskriptor_ = anzahl; }

    // What Kann answers: whether the walk reads this view ahead on helper threads. Set before
    // the walk; a subclass that keeps state of its own must then guard it.
    void Vorauslesen(bool ja) { vorauslesen_ = ja; }

    // How often each member was called, to check that work is not repeated.
    int64_t InfoAufrufe() const { return infoAufrufe_.load(); }
    int64_t NamenAufrufe() const { return namenAufrufe_.load(); }
    int64_t KlonAufrufe() const { return klonAufrufe_.load(); }

    std::vector<std::string> Namen(const std::string& ordner) const override;
    bool Info(const std::string& pfad, DateiInfo& info) const override;
    bool IstPaket(const std::string& pfad, const std::string& name) const override;
    bool HatAttribut(const std::string& pfad, const std::string& attribut) const override;
    bool KannTeilen(const std::string& pfad) const override;
    bool Klon(const std::string& pfad, DateiInfo& info) const override;
    Sortello::Kern::Plattform::Klonantwort KlonIn(const Griff& ordner, const std::string& name, const std::string& pfad,
                                                 DateiInfo& info) const override;
    Faehigkeiten Kann() const override { return {.Vorauslesen = vorauslesen_}; }

private:
    struct Knoten {
        DateiInfo info;
        std::vector<std::string> kinder;  // names in insertion order
        Listenfehler listenfehler = Listenfehler::Keiner;
        mutable int listenfehlerMal = -1;
        bool infoScheitert = false;
        bool infoWirft = false;
        bool paket = false;
        std::set<std::string> attribute;
        std::optional<std::pair<bool, int64_t>> klon;  // IstKlon, Privat
    };
    Knoten& Anlegen(const std::string& pfad, const DateiInfo& info);

    std::map<std::string, Knoten> knoten_;
    int64_t naechsterInode_ = 100;
    bool vorauslesen_ = false;
    bool teilbar_ = false;
    mutable std::atomic<int64_t> infoAufrufe_{0};
    mutable std::atomic<int64_t> namenAufrufe_{0};
    mutable std::atomic<int64_t> klonAufrufe_{0};
    mutable std::atomic<int> klonOhneDeskriptor_{0};
};

} // namespace SortelloTest::Gemeinsam
