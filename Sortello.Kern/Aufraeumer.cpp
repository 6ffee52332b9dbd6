#include "Sortello.Kern/Aufraeumer.h"

#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Aufraeumsperre.h"
#include "Sortello.Kern/Plattform/Ordnergedaechtnis.h"
#include "Sortello.Kern/Schutzregeln.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Sortello::Kern::Aufraeumer {

namespace {

using Plattform::DateiArt;
using Plattform::DateiInfo;

constexpr const char* kAbgebrochen = "abgebrochen";
constexpr const char* kNichtMehrDa = "nicht mehr da";
constexpr const char* kVerknuepfung = "Verknüpfung";
constexpr const char* kVeraendert = "hat sich seit der Suche verändert";
constexpr const char* kKeineKopie = "keine andere Kopie mehr gefunden";
constexpr const char* kNichtInPapierkorb = "konnte nicht in den Papierkorb";

using PfadMenge = std::unordered_set<std::string>;

// A view that raises counts as one that cannot examine the path.
bool InfoLesen(const Plattform::IDateiSystem& dateien, const std::string& pfad, DateiInfo& info) {
    try {
        return dateien.Info(pfad, info);
    } catch (...) {
        return false;
    }
}

// Device and inode, where the search recorded them, must still name the same item.
bool GleicheIdentitaet(const Fund& gefunden, const DateiInfo& jetzt) {
    return gefunden.Inode == 0 || (jetzt.Inode == gefunden.Inode && jetzt.Geraet == gefunden.Geraet);
}

// A file's size and times as the search recorded them. The times are exact: a rewrite with
// other content of the same size within one second keeps the whole second, but not the
// nanoseconds, and always moves the ctime.
bool GleicherStand(const Fund& gefunden, const DateiInfo& jetzt) {
    return jetzt.Groesse == gefunden.Groesse && jetzt.Geaendert == gefunden.Geaendert &&
           jetzt.GeaendertGenau == gefunden.GeaendertGenau && jetzt.StatusGeaendert == gefunden.StatusGeaendert;
}

// Whether the item is still what the search found: same kind and identity; a file also
// the same size and times. A folder's content may change.
bool Unveraendert(const Fund& gefunden, const DateiInfo& jetzt) {
    if (gefunden.IstOrdner) return jetzt.Art == DateiArt::Ordner && GleicheIdentitaet(gefunden, jetzt);
    return jetzt.Art == DateiArt::Datei && GleicherStand(gefunden, jetzt) && GleicheIdentitaet(gefunden, jetzt);
}

// Another copy that keeps the content once the item is gone: outside the job, a plain
// file, the item's size, and still as the search found it (size, times, identity),
// so a copy replaced by other content since the search never counts.
bool AndereKopieDa(const Posten& posten, const PfadMenge& auftragsPfade, const Plattform::IDateiSystem& dateien) {
    for (const auto& andere : posten.Gruppe->Dateien) {
        if (!andere || auftragsPfade.contains(Pfad::Schluessel(andere->Pfad))) continue;
        DateiInfo info;
        if (!InfoLesen(dateien, andere->Pfad, info)) continue;
        if (info.Art != DateiArt::Datei || info.Groesse != posten.Fund->Groesse) continue;
        if (!GleicherStand(*andere, info)) continue;
        if (!GleicheIdentitaet(*andere, info)) continue;
        return true;
    }
    return false;
}

// What the checks of one job share from item to item.
struct Auftragswissen {
    PfadMenge Pfade; // the job's paths
    Plattform::Ordnergedaechtnis Ordner{Schutzregeln::IstProjektMerkmal};
};

// Why the item must stay where it is, or none when it may go; info receives what the
// check saw of it.
std::optional<std::string> Hindernis(const Posten& posten, Auftragswissen& wissen,
                                     const Plattform::IDateiSystem& dateien, const Schutzregeln& regeln,
                                     DateiInfo& info) {
    const Fund& fund = *posten.Fund;
    // Reached from "/" without following any link: a folder on the way that became a link
    // or another folder means the place is no longer the one the search saw. Reached first,
    // so the protection rules know the folder's path is its real one; the protection rules
    // still answer first.
    DateiInfo eltern;
    Plattform::IDateiSystem::Weg weg;
    try {
        weg = dateien.Erreichen(fund.Pfad, info, eltern);
    } catch (...) {
        weg = Plattform::IDateiSystem::Weg::Fehlt;
    }
    const Schutzregeln::Zugabe zugabe{&wissen.Ordner, weg == Plattform::IDateiSystem::Weg::Erreicht};
    if (auto grund = regeln.Verbot(fund.Pfad, posten.Bereich == Bereich::CachesUndReste, zugabe))
        return "geschützt: " + *grund;
    if (weg == Plattform::IDateiSystem::Weg::LinkUnterwegs) return kVeraendert;
    if (weg != Plattform::IDateiSystem::Weg::Erreicht) return kNichtMehrDa;
    if (info.Art == DateiArt::Verknuepfung) return kVerknuepfung;
    if (!Unveraendert(fund, info)) return kVeraendert;
    if (fund.ElternInode != 0 && (eltern.Inode != fund.ElternInode || eltern.Geraet != fund.ElternGeraet))
        return kVeraendert;
    if (posten.Gruppe && !AndereKopieDa(posten, wissen.Pfade, dateien)) return kKeineKopie;
    return std::nullopt;
}

// What the Trash compares with what lands there: the item as the checks just saw it. A
// folder's content, and with it its size and time, may change up to the move.
Plattform::Erwartung Gesehen(const Fund& fund, const DateiInfo& info) {
    Plattform::Erwartung e;
    e.Geraet = info.Geraet;
    e.Inode = info.Inode;
    e.Art = info.Art;
    e.Geboren = info.Geboren;
    if (!fund.IstOrdner) {
        e.Groesse = info.Groesse;
        e.Geaendert = info.GeaendertGenau;
    }
    return e;
}

std::string Text(const std::exception& e) {
    std::string t = e.what();
    return t.empty() ? kNichtInPapierkorb : t;
}

// One item: moved, or skipped with its reason. Nothing raised for one item escapes.
void Behandeln(const Posten& posten, Auftragswissen& wissen, Plattform::IPapierkorb& papierkorb,
               const Plattform::IDateiSystem& dateien, const Schutzregeln& regeln, AufraeumBericht& bericht) {
    const std::string& pfad = posten.Fund->Pfad;
    std::string grund;
    try {
        DateiInfo info;
        if (auto hindernis = Hindernis(posten, wissen, dateien, regeln, info)) {
            grund = std::move(*hindernis);
        } else {
            auto ergebnis = papierkorb.InDenPapierkorbFallsGleich(pfad, Gesehen(*posten.Fund, info));
            if (ergebnis.Ok) {
                bericht.Verschoben.push_back({pfad, ergebnis.Ziel, posten.Fund->Frei});
                return;
            }
            grund = ergebnis.Fehler && !ergebnis.Fehler->empty() ? *ergebnis.Fehler : kNichtInPapierkorb;
        }
    } catch (const std::exception& e) {
        grund = Text(e);
    } catch (...) {
        grund = kNichtInPapierkorb;
    }
    bericht.Uebersprungen.push_back({pfad, std::move(grund)});
}

} // namespace

AufraeumBericht InDenPapierkorb(const BestaetigungPtr& bestaetigung, Plattform::IPapierkorb& papierkorb,
                                const Plattform::IDateiSystem& dateien, const Schutzregeln& regeln,
                                const ZahlMelder& fortschritt, std::stop_token stop, Plattform::Aufraeumsperre* sperre,
                                const WarteMelder& wartet) {
    if (!bestaetigung) throw ArgumentFehler("Wert fehlt: bestaetigung");
    if (!bestaetigung->Verwenden()) throw UngueltigeOperation("Diese Bestätigung wurde schon verwendet.");

    const auto& posten = bestaetigung->Auftrag()->Posten();
    // Held from before the first check to after the last move; given back when this ends.
    struct Halter {
        Plattform::Aufraeumsperre* s;
        ~Halter() {
            if (s) s->Freigeben();
        }
    } halter{nullptr};
    bool gesperrt = true;
    if (sperre) {
        gesperrt = sperre->Nehmen(stop, wartet);
        if (gesperrt) halter.s = sperre;
    }

    Auftragswissen wissen;
    for (const auto& p : posten) wissen.Pfade.insert(Pfad::Schluessel(p.Fund->Pfad));

    AufraeumBericht bericht;
    int nummer = 0;
    for (const auto& p : posten) {
        if (!gesperrt || stop.stop_requested()) {
            bericht.Uebersprungen.push_back({p.Fund->Pfad, kAbgebrochen});
            continue;
        }
        ++nummer;
        if (fortschritt) {
            try {
                fortschritt(nummer);
            } catch (...) {
                // A failing progress display must not leave the job half reported.
            }
        }
        Behandeln(p, wissen, papierkorb, dateien, regeln, bericht);
    }
    // Copies of one group that went together free once what they shared only among themselves.
    std::unordered_set<std::string_view> verschoben;
    for (const auto& v : bericht.Verschoben) verschoben.insert(v.Pfad);
    std::unordered_set<const DuplikatGruppe*> gezaehlt;
    for (const auto& p : posten)
        if (p.Gruppe && !p.Gruppe->Teilung.empty() && verschoben.contains(p.Fund->Pfad) &&
            gezaehlt.insert(p.Gruppe.get()).second)
            bericht.Gemeinsam += p.Gruppe->Gemeinsam([&](const Fund& f) { return verschoben.contains(f.Pfad); });
    return bericht;
}

} // namespace Sortello::Kern::Aufraeumer
