/*
 * An in-memory tree keyed by full path: a std::map from each path to a node holding its facts, its
 * children's names in insertion order, and the failures it should feign. Every builder (Ordner,
 * Datei, Eintrag, Hardlink) goes through Anlegen, which makes missing parent folders and records
 * the new name with its parent; Entfernen takes the name back and erases the paths inside. The
 * IDateiSystem overrides look items up in the map and count their calls in atomics; Namen also
 * counts down a limited listing failure, and KlonIn uses up the shortage set by
 * KlonOhneDeskriptor.
 */
#include "gemeinsam/FakeDateiSystem.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Pakete.h"

#include <cerrno>
#include <stdexcept>

namespace SortelloTest::Gemeinsam {

using Sortello::Kern::Plattform::DateiArt;
namespace Pfad = Sortello::Kern::Pfad;

// The root is made directly, since Anlegen refuses a path without a parent; its inode 2 lies below
// the 100 that naechsterInode_ starts from, so no later item shares it.
FakeDateiSystem::FakeDateiSystem() {
    DateiInfo wurzel;
    wurzel.Art = DateiArt::Ordner;
    wurzel.Geraet = 1;
    wurzel.Inode = 2;
    wurzel.Links = 1;
    knoten_["/"].info = wurzel;
}

FakeDateiSystem::Knoten& FakeDateiSystem::Anlegen(const std::string& pfad, const DateiInfo& info) {
    if (!Pfad::IstNormal(pfad)) throw std::invalid_argument("kein normaler Pfad: " + pfad);
    auto eltern = Pfad::Eltern(pfad);
    if (!eltern) throw std::invalid_argument("die Wurzel gibt es schon");
    // Ordner and Anlegen call each other: for "/a/b/c" with only "/" present, Ordner("/a/b") calls
    // Anlegen, which calls Ordner("/a"), and so on up to the root.
    if (knoten_.find(*eltern) == knoten_.end()) Ordner(*eltern);
    auto& e = knoten_.at(*eltern);
    if (e.info.Art != DateiArt::Ordner) throw std::invalid_argument("kein Ordner: " + *eltern);
    // Adding an existing path again replaces only its facts: its children, feigned failures and
    // attributes stay, and the parent's list gets no second copy of the name.
    auto [it, neu] = knoten_.try_emplace(pfad);
    if (neu) e.kinder.emplace_back(Pfad::Name(pfad));
    it->second.info = info;
    return it->second;
}

FakeDateiSystem::DateiInfo& FakeDateiSystem::Ordner(const std::string& pfad) {
    auto it = knoten_.find(pfad);
    // An existing path keeps its facts; only a new folder takes the next inode.
    if (it != knoten_.end()) return it->second.info;
    DateiInfo info;
    info.Art = DateiArt::Ordner;
    info.Geraet = 1;
    info.Inode = naechsterInode_++;
    info.Links = 1;
    return Anlegen(pfad, info).info;
}

FakeDateiSystem::DateiInfo& FakeDateiSystem::Datei(const std::string& pfad, int64_t groesse,
                                                   Sortello::Kern::Zeitpunkt geaendert) {
    DateiInfo info;
    info.Art = DateiArt::Datei;
    info.Groesse = groesse;
    info.Belegt = groesse;
    info.Geaendert = geaendert;
    info.Geraet = 1;
    info.Inode = naechsterInode_++;
    info.Links = 1;
    info.Privat = -1;
    return Anlegen(pfad, info).info;
}

FakeDateiSystem::DateiInfo& FakeDateiSystem::Eintrag(const std::string& pfad, const DateiInfo& info) {
    return Anlegen(pfad, info).info;
}

void FakeDateiSystem::Hardlink(const std::string& vorhanden, const std::string& neu) {
    // The new name gets a copy of these facts, so it shares device and inode; the loop below is
    // needed because names linked earlier hold the old count. A third name makes all three report
    // 3 links.
    auto& alt = knoten_.at(vorhanden).info;
    alt.Links += 1;
    DateiInfo kopie = alt;
    Anlegen(neu, kopie);
    // Every name of the file reports the same link count.
    for (auto& [p, k] : knoten_)
        if (k.info.Geraet == alt.Geraet && k.info.Inode == alt.Inode) k.info.Links = alt.Links;
}

FakeDateiSystem::DateiInfo& FakeDateiSystem::Fakten(const std::string& pfad) { return knoten_.at(pfad).info; }

void FakeDateiSystem::Entfernen(const std::string& pfad) {
    auto eltern = Pfad::Eltern(pfad);
    if (!eltern) throw std::invalid_argument("die Wurzel bleibt");
    auto& kinder = knoten_.at(*eltern).kinder;
    std::erase(kinder, std::string(Pfad::Name(pfad)));
    // Erasing through the iterator that erase returns keeps the walk over the map valid while
    // entries go.
    for (auto it = knoten_.begin(); it != knoten_.end();) {
        if (Pfad::IstInnerhalb(it->first, pfad))
            it = knoten_.erase(it);
        else
            ++it;
    }
}

void FakeDateiSystem::KlonFakten(const std::string& pfad, bool istKlon, int64_t privat) {
    knoten_.at(pfad).klon = std::make_pair(istKlon, privat);
}

void FakeDateiSystem::ListeScheitert(const std::string& ordner, Listenfehler art, int mal) {
    knoten_.at(ordner).listenfehler = art;
    knoten_.at(ordner).listenfehlerMal = mal;
}
void FakeDateiSystem::InfoScheitert(const std::string& pfad) { knoten_.at(pfad).infoScheitert = true; }
void FakeDateiSystem::InfoWirft(const std::string& pfad) { knoten_.at(pfad).infoWirft = true; }
void FakeDateiSystem::AlsPaket(const std::string& pfad) { knoten_.at(pfad).paket = true; }
void FakeDateiSystem::Attribut(const std::string& pfad, const std::string& name) {
    knoten_.at(pfad).attribute.insert(name);
}

std::vector<std::string> FakeDateiSystem::Namen(const std::string& ordner) const {
    namenAufrufe_.fetch_add(1, std::memory_order_relaxed);
    auto it = knoten_.find(ordner);
    if (it == knoten_.end() || it->second.info.Art != DateiArt::Ordner)
        throw Sortello::Kern::DateiFehlt(ordner + ": Datei oder Ordner fehlt");
    // listenfehlerMal is -1 for always, 0 once used up, else the calls left. After
    // ListeScheitert(o, Zugriff, 2) the first two listings throw (the count drops before the
    // throw) and the third lists the children.
    const Listenfehler fehler = it->second.listenfehlerMal == 0 ? Listenfehler::Keiner : it->second.listenfehler;
    if (fehler != Listenfehler::Keiner && it->second.listenfehlerMal > 0) --it->second.listenfehlerMal;
    switch (fehler) {
    case Listenfehler::Keiner: break;
    case Listenfehler::Zugriff: throw Sortello::Kern::ZugriffVerweigert(ordner + ": Zugriff verweigert");
    case Listenfehler::Io: throw Sortello::Kern::IoFehler(ordner + ": Ein-/Ausgabefehler");
    case Listenfehler::Fehlt: throw Sortello::Kern::DateiFehlt(ordner + ": Datei oder Ordner fehlt");
    case Listenfehler::KeinDeskriptor: throw Sortello::Kern::ZuVieleOffen(EMFILE, ordner);
    }
    return it->second.kinder;
}

bool FakeDateiSystem::Info(const std::string& pfad, DateiInfo& info) const {
    infoAufrufe_.fetch_add(1, std::memory_order_relaxed);
    auto it = knoten_.find(pfad);
    // infoWirft is checked first, so it wins when both failures are set; a failing lookup leaves
    // info reset to default facts.
    if (it != knoten_.end() && it->second.infoWirft) throw Sortello::Kern::IoFehler(pfad + ": Ein-/Ausgabefehler");
    if (it == knoten_.end() || it->second.infoScheitert) {
        info = DateiInfo{};
        return false;
    }
    info = it->second.info;
    return true;
}

bool FakeDateiSystem::IstPaket(const std::string& pfad, const std::string& name) const {
    // A package ending in the name answers true even for a path not in the map.
    if (Sortello::Kern::Plattform::Pakete::IstPaketEndung(name)) return true;
    auto it = knoten_.find(pfad);
    return it != knoten_.end() && it->second.paket;
}

bool FakeDateiSystem::HatAttribut(const std::string& pfad, const std::string& attribut) const {
    auto it = knoten_.find(pfad);
    return it != knoten_.end() && it->second.attribute.count(attribut) > 0;
}

bool FakeDateiSystem::KannTeilen(const std::string&) const { return teilbar_; }

bool FakeDateiSystem::Klon(const std::string& pfad, DateiInfo& info) const {
    klonAufrufe_.fetch_add(1, std::memory_order_relaxed);
    auto it = knoten_.find(pfad);
    if (it == knoten_.end() || !it->second.klon) return false;
    info.IstKlon = it->second.klon->first;
    info.Privat = it->second.klon->second;
    return true;
}

Sortello::Kern::Plattform::Klonantwort FakeDateiSystem::KlonIn(const Griff& ordner, const std::string& name,
                                                               const std::string& pfad, DateiInfo& info) const {
    // The load keeps the counter from falling further once it is 0. After KlonOhneDeskriptor(2),
    // the first two calls answer OhneDeskriptor and count as Klon calls; the third goes to the
    // base class.
    if (klonOhneDeskriptor_.load() > 0 && klonOhneDeskriptor_.fetch_sub(1) > 0) {
        klonAufrufe_.fetch_add(1, std::memory_order_relaxed);
        return Sortello::Kern::Plattform::Klonantwort::OhneDeskriptor;
    }
    return IDateiSystem::KlonIn(ordner, name, pfad, info);
}

} // namespace SortelloTest::Gemeinsam
