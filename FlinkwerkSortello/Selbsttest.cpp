/*
 * Runs the self-test as nine checks, each wrapped by Pruefe so that a throw becomes a failed line
 * and the run goes on. A fresh sample home is made under the data folder's real path. Check 2
 * fills it with sample files and searches it, leaving the environment and the result in a shared
 * Lauf that checks 3 to 6 read. The Trash check holds a lock shared with other self-tests, and
 * removes the Trash folders its move created. The result target is opened before any check runs;
 * the text goes to that file and always to stdout.
 */
#include "FlinkwerkSortello/Selbsttest.h"

#include "FlinkwerkSortello/Datenordner.h"
#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Rechner.h"
#include "Sortello.Kern/AtomarSchreiben.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Auswahl.h"
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Musterdaten.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Aufraeumsperre.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/Prozessor.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Suche.h"
#include "Sortello.Kern/Text.h"
#include "Sortello.Kern/Zeit.h"

#include <QLibraryInfo>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sortello::App::Selbsttest {

namespace {

using namespace Sortello::Kern;
namespace Pl = Sortello::Kern::Plattform;

// Fixed value passed to Musterdaten::Anlegen; the checks below expect particular sample files in
// what it lays out, such as a group of four copies and "Kontoauszug 2023.pdf".
constexpr int32_t kSaat = 2026;
// Path fragments matched case-insensitively as plain substrings of each offered path taken
// relative to the sample home; a single hit in any offered path fails the protection check.
constexpr std::array<std::string_view, 12> kGeschuetzt{
    ".app/", ".photoslibrary/", "Media.localized", ".versteckt", "node_modules", "com.apple.",
    "askpermissiond", "Code/rechner", "Library/Mail", "Library/Preferences", "Hardlink", "Verknüpfung"};

// What the checks share within one run; check 2 fills it, checks 3 to 6 read it.
struct Lauf {
    // Set by NeuesHeim before any check runs; it is built from the data folder's realpath when
    // that resolves.
    std::string Heim;
    // Set by check 2 only after the sample files were laid out; empty when Musterdaten::Anlegen
    // threw.
    std::optional<Pl::Umgebung> Umgebung;
    // Set as soon as the search returns, before check 2 judges whether it was cancelled; null when
    // the search itself threw.
    SuchergebnisPtr Ergebnis;
};

// Joins with ", ": {"a", "b"} gives "a, b", a single item gives that item alone, and an empty list
// gives an empty string.
std::string Verbunden(const std::vector<std::string>& teile) {
    std::string s;
    for (size_t i = 0; i < teile.size(); ++i) s += (i ? ", " : "") + teile[i];
    return s;
}

// Every check failure is thrown as UngueltigeOperation, so Pruefe reports it under that type's
// name.
[[noreturn]] void Scheitern(const std::string& text) { throw UngueltigeOperation(text); }

// Guard for checks 3 to 6: when check 2 did not get as far as a result and an environment, they
// fail with "keine Suche" instead of dereferencing an empty value.
const SuchergebnisPtr& Ergebnis(const Lauf& lauf) {
    if (!lauf.Ergebnis || !lauf.Umgebung) Scheitern("keine Suche");
    return lauf.Ergebnis;
}

// Uses lstat, so a link counts as present even when it dangles; any lstat failure counts as
// absent, not only a missing entry.
bool Vorhanden(const std::string& pfad) {
    struct stat st {};
    return ::lstat(pfad.c_str(), &st) == 0;
}

// A fresh sample home per run: a second run in the same second gets its own folder.
std::string NeuesHeim(const std::string& ordner) {
    // Named after the local time to the second; when that name is taken, "-2", "-3" and so on up
    // to "-999" are tried.
    const std::string basis =
        Pfad::Verbinden(ordner, "Selbsttest-Heim-" + Zeit::LokalText(Zeit::Jetzt(), "%Y%m%d-%H%M%S"));
    for (int n = 1; n < 1000; ++n) {
        std::string name = n == 1 ? basis : basis + "-" + std::to_string(n);
        if (::mkdir(name.c_str(), 0755) == 0) return name;
        if (errno != EEXIST) return name; // check 2 reports what goes wrong here
    }
    // When all 999 names are taken, the base name, which already exists, is used as it is.
    return basis;
}

// File name of the Qt platform plugin the window would load: the first entry of QT_QPA_PLATFORM,
// cut at ';' and then at ':', with xcb as the default. Example: "wayland:x;xcb" becomes "wayland"
// and so "libqwayland-generic.so"; "offscreen" gives "libqoffscreen.so"; ";xcb" leaves an empty
// name, which keeps xcb.
std::string PlattformDatei() {
    std::string name = "xcb";
    if (const char* w = std::getenv("QT_QPA_PLATFORM"); w && *w) {
        std::string_view v(w);
        v = v.substr(0, v.find(';'));
        v = v.substr(0, v.find(':'));
        if (!v.empty()) name = v;
    }
    if (name == "wayland") return "libqwayland-generic.so";
    if (name == "wayland-egl") return "libqwayland-egl.so";
    return "libq" + name + ".so";
}

// Qt's own folder as reported at run time; the path fixed when the program was built is used when
// Qt reports none.
std::string QtOrdner(QLibraryInfo::LibraryPath art, const char* gebaut) {
    std::string ordner = QLibraryInfo::path(art).toStdString();
    return ordner.empty() ? std::string(gebaut) : ordner;
}

// Check 2: lays out the sample files, builds the environment for the sample home and searches only
// that home, with default settings, a null first argument and a stop token that can never be
// triggered.
std::string Suchpruefung(Lauf& lauf) {
    Musterdaten::Anlegen(lauf.Heim, false, kSaat);
    lauf.Umgebung = Pl::Umgebung::FuerDiesenComputer(lauf.Heim);
    Suche suche(*lauf.Umgebung, Einstellungen());
    suche.NurHeim = true;
    lauf.Ergebnis = suche.Laufen(nullptr, std::stop_token{});
    const Suchergebnis& r = *lauf.Ergebnis;
    if (r.Abgebrochen) Scheitern("abgebrochen");
    return std::to_string(r.Dateien) + " Dateien, " + std::to_string(r.Duplikate.size()) + " Duplikat-Gruppen, " +
           std::to_string(r.CachesUndReste.size()) + " Caches und Reste, " + Format::Dauer(r.Dauer);
}

// Check 3: gathers every path the search offers, from the duplicate groups and the four lists. The
// check fails and names the file of each path that contains a protected fragment.
std::string Schutzpruefung(const Lauf& lauf) {
    const Suchergebnis& r = *Ergebnis(lauf);
    std::vector<std::string> pfade;
    for (const auto& g : r.Duplikate)
        for (const auto& f : g->Dateien) pfade.push_back(f->Pfad);
    for (const auto* liste : {&r.Gross, &r.Downloads, &r.Installer, &r.CachesUndReste})
        for (const auto& f : *liste) pfade.push_back(f->Pfad);
    std::vector<std::string> treffer;
    for (const auto& p : pfade) {
        // Judged below the sample home, so the data folder's own path cannot match.
        std::string rel = Pfad::IstUnterhalb(p, lauf.Heim) ? p.substr(lauf.Heim.size() + 1) : p;
        // Backslashes become slashes, so a fragment written with '/' matches either separator.
        std::replace(rel.begin(), rel.end(), '\\', '/');
        for (auto fragment : kGeschuetzt) {
            if (Text::FindeOhneFall(rel, fragment) != std::string::npos) {
                // One matching fragment is enough to count the path; only its file name goes into
                // the failure text.
                treffer.emplace_back(Pfad::Name(p));
                break;
            }
        }
    }
    if (!treffer.empty()) Scheitern("angeboten, obwohl geschützt: " + Verbunden(treffer));
    return std::to_string(pfade.size()) +
           " Funde, keiner in Programm, Mediathek, verstecktem Ordner, Entwicklungsprojekt, Apple-Cache oder Mail";
}

// Check 4: takes the first group with exactly four copies. The proposal, which maps a path to a
// reason, must leave exactly one of them, and that one must carry the Cloud value compared below.
std::string Vorschlagpruefung(const Lauf& lauf) {
    const Suchergebnis& r = *Ergebnis(lauf);
    auto gruppe = std::find_if(r.Duplikate.begin(), r.Duplikate.end(),
                               [](const DuplikatGruppePtr& g) { return g->Dateien.size() == 4; });
    if (gruppe == r.Duplikate.end()) Scheitern("Gruppe mit vier Offerten fehlt");
    const DuplikatGruppe& g = **gruppe;
    std::vector<FundPtr> bleiben;
    for (const auto& f : g.Dateien)
        if (!g.Vorschlag.contains(f->Pfad)) bleiben.push_back(f);
    if (bleiben.empty()) Scheitern("Die Folge enthält kein passendes Element.");
    if (bleiben.size() > 1) Scheitern("Die Folge enthält mehr als ein passendes Element.");
    const Fund& bleibt = *bleiben.front();
    if (bleibt.Cloud != std::optional<std::string>("OneDrive")) Scheitern("falsche Kopie bleibt: " + bleibt.Ort);
    // No file named "Bericht…" may stand in any duplicate group; the check treats such a grouping
    // as unequal files taken for copies.
    for (const auto& andere : r.Duplikate)
        for (const auto& f : andere->Dateien)
            if (Pfad::Name(f->Pfad).starts_with("Bericht")) Scheitern("ungleiche Dateien als Duplikat");
    std::vector<std::string> gruende;
    // The reasons appear in the proposal's own iteration order.
    for (const auto& [_, grund] : g.Vorschlag) gruende.push_back(grund);
    return "bleibt in " + bleibt.Ort + ", weg: " + Verbunden(gruende);
}

// Check 5: ticks every copy of every group and then confirms with a count one higher than the
// order holds; the snapshots taken before and after show that nothing on disk changed.
std::string Bestaetigungspruefung(const Lauf& lauf) {
    const auto& ergebnis = Ergebnis(lauf);
    const std::string vorher = Schnappschuss(lauf.Heim);
    Auswahl auswahl(ergebnis->Duplikate);
    std::vector<FundPtr> alle;
    for (const auto& g : ergebnis->Duplikate)
        for (const auto& f : g->Dateien) alle.push_back(f);
    auswahl.AlleSetzen(alle, Bereich::Duplikate, true);
    auto auftrag = auswahl.Auftrag();
    if (auftrag->Pruefen()) Scheitern("Auswahl erlaubt alle Kopien");
    bool angenommen = false;
    try {
        // Anzahl() + 1 cannot match the order's count, so a confirmation that checks its figures
        // has to refuse it.
        auftrag->Bestaetigen(auftrag->Anzahl() + 1, auftrag->Bytes(), true);
        angenommen = true;
    } catch (const UngueltigeOperation& e) {
        // Only a refusal whose text mentions "Übersicht" counts as the expected one; any other
        // error escapes to Pruefe as the check's failure.
        if (std::string_view(e.what()).find("Übersicht") == std::string_view::npos) throw;
    }
    if (angenommen) Scheitern("falsche Bestätigung angenommen");
    if (Schnappschuss(lauf.Heim) != vorher) Scheitern("Dateien verändert");
    return std::to_string(auftrag->Anzahl()) + " angekreuzt, je Gruppe bleibt eine, nichts verändert";
}

// Held by a self-test while it sends its sample file through the Trash and back, so that
// self-tests running at once (whatever their data folders and environments) neither find
// nor remove each other's Trash folders halfway. It lies where the clean-up's lock lies,
// every file taken in the same order. A lock that cannot be had is done without.
class PapierkorbSperre {
public:
    // Takes each lock file named for "Selbsttest" in turn. It retries every 20 ms against one
    // 60-second deadline shared by all the files. A file that cannot be opened is skipped.
    PapierkorbSperre() {
        // A self-test that hangs in its Trash (a stalled drive) holds up the others for a
        // while, not for ever.
        const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (const auto& datei : Pl::Aufraeumsperre::Sperrdateien("Selbsttest")) {
            if (auto ordner = Pfad::Eltern(datei)) {
                std::error_code ec;
                // The parent folder is made first so that open can create the file; a failure here
                // shows up as the open failing.
                std::filesystem::create_directories(*ordner, ec);
            }
            // O_NOFOLLOW refuses a link in the lock file's place; O_NONBLOCK keeps the open itself
            // from blocking.
            Deskriptor fd(::open(datei.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
            if (!fd) continue;
            while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
                // EINTR is retried just like a lock that is held; any other error, or passing the
                // deadline, gives up.
                if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > bis) {
                    // Clearing the vector closes the descriptors and so frees any locks already
                    // taken; the self-test then goes on without holding any lock.
                    fds_.clear();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            fds_.push_back(std::move(fd));
        }
    }

private:
    std::vector<Deskriptor> fds_;  // closing them releases the lock
};

// The Trash folders a move of the item may make: the home Trash with its parents, and on
// every folder above the item a drive Trash. Those missing before the round trip are removed
// after it when empty, deepest first: the check leaves behind what it found, and touches
// nothing else. A Trash it made keeps both its folders or neither: where one of them cannot
// go (something came into it meanwhile), the other is made again.
class PapierkorbSpuren {
public:
    // Notes, before the move, every missing folder the move might create. These are the home Trash
    // with its files and info, the missing parents of the home Trash, and both drive Trash forms
    // on each ancestor of the item.
    explicit PapierkorbSpuren(const std::string& pfad) {
        const std::string uid = std::to_string(::getuid());
        auto mitInhalt = [this](const std::string& korb) {
            for (const auto& p : {korb, korb + "/files", korb + "/info"}) Merken(p);
            koerbe_.push_back(korb);
        };
        std::string heim = Pl::FreedesktopPapierkorb::HeimPapierkorbAusUmgebung();
        mitInhalt(heim);
        // The loop has an empty body: Merken in its condition climbs while each parent is missing
        // and stops at the first one that exists.
        for (auto e = Pfad::Eltern(heim); e && Merken(*e); e = Pfad::Eltern(*e)) {
        }
        // Walks every ancestor up to the root, because a drive Trash may be made on any folder
        // above the item.
        for (auto e = Pfad::Eltern(pfad); e; e = Pfad::Eltern(*e)) {
            mitInhalt(Pfad::Verbinden(*e, ".Trash-" + uid));
            mitInhalt(Pfad::Verbinden(*e, ".Trash/" + uid));
        }
        // A child's path is always longer than its parent's, so sorting by length, longest first,
        // makes rmdir meet children before their parents.
        std::sort(fehlten_.begin(), fehlten_.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    }
    // For each noted Trash, the files and info folders made by the move are removed together or
    // both kept. After that, every other folder that was missing before is tried deepest first.
    // rmdir removes only empty folders, so anything that came to hold an entry stays.
    ~PapierkorbSpuren() {
        // A folder that is already gone counts as removed.
        auto weg = [](const std::string& p) { return ::rmdir(p.c_str()) == 0 || errno == ENOENT; };
        std::vector<std::string> erledigt;
        for (const auto& korb : koerbe_) {
            const std::string dateien = korb + "/files", infos = korb + "/info";
            // files and info are settled in this loop, so the second pass leaves them alone.
            erledigt.insert(erledigt.end(), {dateien, infos});
            if (Gemacht(dateien) && Gemacht(infos)) {
                // Both were made: if files cannot go, info is not tried and both stay. If files
                // goes but info holds something, files is made again with mode 0700.
                if (weg(dateien) && !weg(infos)) ::mkdir(dateien.c_str(), 0700);
            } else if (Gemacht(dateien)) {
                weg(dateien);
            } else if (Gemacht(infos)) {
                weg(infos);
            }
        }
        // This pass covers the Trash roots and their parents. A root that still holds a files or
        // info folder fails its rmdir and stays.
        for (const auto& p : fehlten_)
            if (std::find(erledigt.begin(), erledigt.end(), p) == erledigt.end()) ::rmdir(p.c_str());
    }
    PapierkorbSpuren(const PapierkorbSpuren&) = delete;
    PapierkorbSpuren& operator=(const PapierkorbSpuren&) = delete;

private:
    // Notes the folder when it is missing; tells whether it was.
    bool Merken(const std::string& p) {
        struct stat st {};
        // Any error other than ENOENT, EACCES included, counts as present, so that folder is never
        // noted and never removed.
        if (::lstat(p.c_str(), &st) == 0 || errno != ENOENT) return false;
        fehlten_.push_back(p);
        return true;
    }
    bool Gemacht(const std::string& p) const { return std::find(fehlten_.begin(), fehlten_.end(), p) != fehlten_.end(); }

    // Declared first, so the lock is taken before the constructor body notes anything. Members are
    // destroyed after the destructor body runs, so the lock is released only after the cleanup.
    PapierkorbSperre sperre_;  // taken before anything is noted, released after the cleanup
    // Folders missing before the move, sorted deepest first once construction ends.
    std::vector<std::string> fehlten_;
    // Each Trash root noted: the home Trash first, then the drive Trash folders from the item's
    // parent upward.
    std::vector<std::string> koerbe_;
};

// Check 6: selects the sample "Kontoauszug 2023.pdf" from the downloads and confirms it with its
// exact count and bytes. It moves the file with the sample home's protection rules and puts it
// back through the Trash.
std::string Papierkorbpruefung(const Lauf& lauf) {
    const auto& ergebnis = Ergebnis(lauf);
    auto it = std::find_if(ergebnis->Downloads.begin(), ergebnis->Downloads.end(),
                           [](const FundPtr& f) { return Pfad::Name(f->Pfad) == "Kontoauszug 2023.pdf"; });
    if (it == ergebnis->Downloads.end()) Scheitern("Die Folge enthält kein passendes Element.");
    const FundPtr datei = *it;
    Auswahl auswahl;
    auswahl.Setzen(datei, Bereich::Downloads, true);
    auto auftrag = auswahl.Auftrag();
    auto bestaetigung = auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), false);
    const Pl::Umgebung& u = *lauf.Umgebung;
    Schutzregeln regeln(lauf.Heim);
    // Made before the move so it sees the Trash folders as they were. It is destroyed when the
    // function ends, after the file is put back or after any failure throws.
    PapierkorbSpuren spuren(datei->Pfad);
    AufraeumBericht bericht = Aufraeumer::InDenPapierkorb(bestaetigung, *u.Papierkorb, *u.Dateien, regeln);
    // Anything other than exactly one moved item, or the original still in place, fails with the
    // reasons given for the skipped items.
    if (bericht.Verschoben.size() != 1 || Vorhanden(datei->Pfad)) {
        std::vector<std::string> gruende;
        for (const auto& s : bericht.Uebersprungen) gruende.push_back(s.Grund);
        Scheitern("nicht verschoben: " + Verbunden(gruende));
    }
    const auto& ziel = bericht.Verschoben.front().Ziel;
    if (!ziel || !Vorhanden(*ziel)) Scheitern("nicht im Papierkorb gefunden");
    // Back through the Trash itself: never over an existing file, and its info file goes too.
    auto zurueck = u.Papierkorb->Zuruecklegen(*ziel);
    if (!zurueck.Ok) Scheitern("nicht zurückgelegt: " + zurueck.Fehler.value_or(""));
    if (!Vorhanden(datei->Pfad)) Scheitern("nicht zurückgelegt: " + datei->Pfad);
    return "Musterdatei in den Papierkorb gelegt und wieder zurückgelegt";
}

// Check 7: lists each drive by its kind's name and marks the read-only ones; fails only when no
// drive is found.
std::string Laufwerkpruefung() {
    auto u = Pl::Umgebung::FuerDiesenComputer(std::nullopt);
    std::vector<std::string> teile;
    for (const auto& l : u.Laufwerke->Alle())
        teile.push_back(std::string(Pl::ArtName(l.Art)) + (l.NurLesen ? " (nur lesbar)" : ""));
    if (teile.empty()) Scheitern("keine Laufwerke");
    return Verbunden(teile);
}

std::string Vollzugriffpruefung() {
    auto u = Pl::Umgebung::FuerDiesenComputer(std::nullopt);
    // No value means the question does not arise on this system; otherwise true or false tells
    // whether full access is granted.
    auto v = u.Zugriff->HatVollzugriff();
    if (!v) return "auf diesem System kein Thema";
    return *v ? "vorhanden" : "fehlt (die App erklärt, wie man ihn gibt)";
}

std::string Prozessorpruefung() {
    if (Pl::Prozessor::LaeuftUeberRosetta()) return "Intel-Fassung über Rosetta (die App zeigt einen Hinweis)";
    return "läuft nativ (" + Rechner::Architektur() + ")";
}

// Depth-first walk. Names are read first and the directory is closed before recursing, so only one
// directory handle is open at a time. An unreadable folder, and an entry that cannot be stat'ed,
// are skipped.
void Sammle(const std::string& ordner, std::vector<std::pair<std::string, std::string>>& zeilen) {
    DIR* d = ::opendir(ordner.c_str());
    if (!d) return;
    std::vector<std::string> namen;
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n != "." && n != "..") namen.emplace_back(n);
    }
    ::closedir(d);
    for (const auto& n : namen) {
        std::string pfad = Pfad::Verbinden(ordner, n);
        struct statx sx {};
        if (::statx(AT_FDCWD, pfad.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_MTIME, &sx) != 0)
            continue;
        const bool datei = S_ISREG(sx.stx_mode);
        // Seconds are moved from the Unix epoch to the tick origin by 62135596800 and scaled to
        // 100 ns ticks; nanoseconds below 100 are dropped. Example: tv_sec 1 with tv_nsec 250
        // gives (1 + 62135596800) · 10 000 000 + 2.
        const int64_t ticks = (static_cast<int64_t>(sx.stx_mtime.tv_sec) + 62135596800LL) * 10'000'000LL +
                              sx.stx_mtime.tv_nsec / 100;
        // The key is the bare path so that sorting orders the entries by path; the value is the
        // finished line.
        zeilen.emplace_back(pfad, pfad + "|" + std::to_string(datei ? static_cast<int64_t>(sx.stx_size) : -1) + "|" +
                                      std::to_string(ticks));
        // statx did not follow links, so only real folders are entered and a link is listed as
        // itself with length -1.
        if (S_ISDIR(sx.stx_mode)) Sammle(pfad, zeilen);
    }
}

} // namespace

// catch (...) keeps any thrown value, not only a std::exception, from ending the self-test.
Punkt Pruefe(const std::string& name, const std::function<std::string()>& pruefung) {
    try {
        return {name, true, pruefung()};
    } catch (const std::exception& e) {
        return {name, false, Fehlerprotokoll::TypName(e) + ": " + e.what()};
    } catch (...) {
        return {name, false, "Fehler: unbekannter Fehler"};
    }
}

// Sorting by path makes the text independent of readdir order, so two snapshots of an unchanged
// tree compare equal.
std::string Schnappschuss(const std::string& ordner) {
    std::vector<std::pair<std::string, std::string>> zeilen;
    Sammle(ordner, zeilen);
    std::sort(zeilen.begin(), zeilen.end());
    std::string text;
    for (size_t i = 0; i < zeilen.size(); ++i) {
        // Lines are joined without a trailing line feed; an empty or unreadable folder gives an
        // empty string.
        if (i) text += '\n';
        text += zeilen[i].second;
    }
    return text;
}

// Each file must be a regular file, with links followed. All missing files are named at once, for
// example "Fehlt: QtQuick/qmldir, QtQuick/Controls/qmldir".
std::string NativeDateien(const std::string& pluginOrdner, const std::string& qmlOrdner) {
    const std::vector<std::pair<std::string, std::string>> dateien{
        {pluginOrdner, "platforms/" + PlattformDatei()},
        {qmlOrdner, "QtQuick/qmldir"},
        {qmlOrdner, "QtQuick/Controls/qmldir"},
    };
    std::vector<std::string> namen, fehlen;
    for (const auto& [ordner, name] : dateien) {
        namen.push_back(name);
        struct stat st {};
        if (::stat(Pfad::Verbinden(ordner, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) fehlen.push_back(name);
    }
    if (!fehlen.empty()) throw DateiFehlt("Fehlt: " + Verbunden(fehlen));
    return Verbunden(namen);
}

std::string NativeDateien() {
    return NativeDateien(QtOrdner(QLibraryInfo::PluginsPath, SORTELLO_QT_PLUGINS),
                         QtOrdner(QLibraryInfo::QmlImportsPath, SORTELLO_QT_QML));
}

// "OK" is padded to the width of "FEHLER" so the names line up. The verdict passes only when every
// check passed, and an empty list passes. The whole text goes through Text::GueltigesUtf8 after
// the check texts, which carry file names and error messages, are added.
std::string ErgebnisText(const std::vector<Punkt>& punkte, const std::string& jetzt, const std::string& system,
                         const std::string& architektur) {
    std::string text = "flinkwerk - Sortello Selbsttest " + jetzt + " (" + system + ", " + architektur + ")\n";
    bool alle = true;
    for (const auto& p : punkte) {
        text += (p.Ok ? "OK    " : "FEHLER") + std::string(" ") + p.Name + ": " + p.Text + "\n";
        alle = alle && p.Ok;
    }
    text += alle ? "Ergebnis: bestanden\n" : "Ergebnis: NICHT bestanden\n";
    return Text::GueltigesUtf8(text);
}

// Returns 2 before any check runs when the folder or the result target fails, and 2 after the
// checks when the write fails. Otherwise it returns 1 if any check failed, else 0.
int Laufen(const std::optional<std::string>& datenordner, const std::optional<std::string>& ergebnisDatei) {
    const std::string ordner = datenordner ? *datenordner : Datenordner::Standard();
    std::error_code ec;
    // An existing folder is fine; only a real failure sets ec.
    std::filesystem::create_directories(ordner, ec);
    if (ec) {
        std::fprintf(stderr, "FlinkwerkSortello: Der Datenordner lässt sich nicht anlegen: %s: %s\n", ordner.c_str(),
                     ErrnoText(ec.value()).c_str());
        return 2;
    }
    // The result's place is checked before the checks run, so a bad path fails at once.
    const std::string datei = ergebnisDatei ? *ergebnisDatei : Pfad::Verbinden(ordner, "Selbsttest.txt");
    std::optional<Schreibziel> ziel;
    try {
        // Schreibziel is also told whether the path was given on the command line rather than
        // defaulted.
        ziel.emplace(datei, ergebnisDatei.has_value());
    } catch (const Fehler& f) {
        std::fprintf(stderr, "FlinkwerkSortello: Das Ergebnis lässt sich nicht schreiben: %s\n", f.what());
        return 2;
    }
    Lauf lauf;
    // The sample home by its real path: the Trash check moves an item there, and a move
    // never follows a link on the item's way.
    std::string echt = ordner;
    // When realpath fails, the path stays as it was given; the string it returns is freed right
    // after copying.
    if (char* r = ::realpath(ordner.c_str(), nullptr)) {
        echt = r;
        std::free(r);
    }
    // Made before the checks run; a failure to make it is left for check 2 to report.
    lauf.Heim = NeuesHeim(echt);

    std::vector<Punkt> punkte;
    // The order matters: checks 3 to 6 read what check 2 left in lauf, while checks 1 and 7 to 9
    // stand alone.
    punkte.push_back(Pruefe("Native Dateien", [] { return NativeDateien(); }));
    punkte.push_back(Pruefe("Suche in Musterdaten", [&] { return Suchpruefung(lauf); }));
    punkte.push_back(Pruefe("Schutzregeln", [&] { return Schutzpruefung(lauf); }));
    punkte.push_back(Pruefe("Duplikat-Vorschlag", [&] { return Vorschlagpruefung(lauf); }));
    punkte.push_back(Pruefe("Ohne Bestätigung nichts", [&] { return Bestaetigungspruefung(lauf); }));
    punkte.push_back(Pruefe("Papierkorb", [&] { return Papierkorbpruefung(lauf); }));
    punkte.push_back(Pruefe("Laufwerke", [] { return Laufwerkpruefung(); }));
    punkte.push_back(Pruefe("Festplattenvollzugriff", [] { return Vollzugriffpruefung(); }));
    punkte.push_back(Pruefe("Prozessor", [] { return Prozessorpruefung(); }));

    const std::string text = ErgebnisText(punkte, Zeit::LokalText(Zeit::Jetzt(), "%Y-%m-%d %H:%M:%S"),
                                          Rechner::Systembeschreibung(), Rechner::Architektur());
    std::optional<std::string> schreibfehler;
    try {
        // A write failure is held back until the text has been printed.
        ziel->Schreiben(text);
    } catch (const Fehler& f) {
        schreibfehler = f.what();
    }
    // The result always reaches the console, also when its file cannot be written.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    if (schreibfehler) {
        std::fprintf(stderr, "FlinkwerkSortello: Das Ergebnis lässt sich nicht schreiben: %s\n",
                     schreibfehler->c_str());
        return 2;
    }
    return std::all_of(punkte.begin(), punkte.end(), [](const Punkt& p) { return p.Ok; }) ? 0 : 1;
}

} // namespace Sortello::App::Selbsttest
