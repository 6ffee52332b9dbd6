/*
 * Runs one search over the machine and writes a plain-text report of what could be freed, without
 * changing any file. Laufen loads the saved settings and hands them to Schreiben. Schreiben opens
 * the report target first, runs the search with an Uhr as its progress sink, and then calls
 * Bericht. Bericht writes the head, takes each area's offer once, and writes one section per area.
 * Every line goes through Zeile into an Ausgabe, which passes the text on in pieces of about a
 * megabyte. The phases Uhr records under its mutex are read only after the search, so that each
 * phase's length can be worked out.
 */
#include "FlinkwerkSortello/Lesedurchlauf.h"

#include "FlinkwerkSortello/Datenordner.h"
#include "FlinkwerkSortello/Rechner.h"
#include "Sortello.Kern/Angebot.h"
#include "Sortello.Kern/AtomarSchreiben.h"
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Suche.h"
#include "Sortello.Kern/Text.h"

#include <algorithm>
#include <cmath>
#include <malloc.h>
#include <cstdio>
#include <unordered_map>

namespace Sortello::App::Lesedurchlauf {

namespace {

using namespace Sortello::Kern;
using namespace std::chrono_literals;

// Caps how many folders without access are listed; the section heading still shows the full count.
constexpr size_t kOhneZugriffZeilen = 200;
// The progress line is printed only when strictly more than this has passed since the last one.
constexpr auto kZeilenAbstand = 20s;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "grösse" is 7 bytes and 6
// characters.
size_t Zeichen(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Pads on the left to breite characters, for example three spaces before a 6-character text at
// width 9. Longer text comes back whole and is not cut.
std::string Rechts(const std::string& s, size_t breite) {
    size_t n = Zeichen(s);
    return n >= breite ? s : std::string(breite - n, ' ') + s;
}

// Empty when the find has no cloud; otherwise " [name]" is appended after the path.
std::string C(const Fund& f) { return f.Cloud ? " [" + *f.Cloud + "]" : std::string(); }

int64_t SummeFrei(const std::vector<FundPtr>& funde) {
    int64_t s = 0;
    for (const auto& f : funde) s += f->Frei;
    return s;
}

// Stable: equal keys keep the result's order.
void NachFreiAbsteigend(std::vector<FundPtr>& funde) {
    // Largest Frei first.
    std::stable_sort(funde.begin(), funde.end(), [](const FundPtr& a, const FundPtr& b) { return a->Frei > b->Frei; });
}

// Finds grouped by a key, groups in the order of their first find.
struct Gruppe {
    std::string Schluessel;
    std::vector<FundPtr> Funde;
    int64_t Frei = 0;
};

// Keeps the groups in a vector and maps each key to its group's position. On an empty input it
// returns no groups.
template <typename Schluessel>
std::vector<Gruppe> Gruppiert(const std::vector<FundPtr>& funde, Schluessel schluessel) {
    std::vector<Gruppe> gruppen;
    std::unordered_map<std::string, size_t> index;
    for (const auto& f : funde) {
        std::string k = schluessel(*f);
        // try_emplace inserts only a key not seen before, and gruppen.size() is then the index the
        // push_back below will use. Only then is k moved into the new group.
        auto [it, neu] = index.try_emplace(k, gruppen.size());
        if (neu) gruppen.push_back({std::move(k), {}, 0});
        gruppen[it->second].Funde.push_back(f);
        gruppen[it->second].Frei += f->Frei;
    }
    return gruppen;
}

// Size right-aligned to 9 characters, last-use date to 10, then the path and any cloud.
std::string DateiZeile(const Fund& f) {
    return "   " + Rechts(Format::Groesse(f.Frei), 9) + " " + Rechts(Format::Datum(f.Zuletzt()), 10) + " " + f.Pfad + C(f);
}

// The report on its way out, handed on in pieces of whole lines: a report of hundreds of
// thousands of lines is never held whole.
class Ausgabe {
public:
    // Holds only a reference, so the callable passed in must outlive this object.
    explicit Ausgabe(const BerichtsTeil& weiter) : weiter_(weiter) {}
    std::string& Puffer() { return puffer_; }
    // Called after each whole line, so a piece handed on always ends at a line break. A piece can
    // pass kStueck by at most one line.
    void ZeileFertig() {
        if (puffer_.size() >= kStueck) Weiter();
    }
    void Weiter() {
        // With nothing buffered, weiter is not called. The final Weiter in Bericht therefore sends
        // nothing extra when the last piece has already gone.
        if (puffer_.empty()) return;
        // Paths are raw bytes; the report is text for people. Every line already went
        // through Sichtbar, so the check rarely has anything to mend. A piece ends with a
        // whole line, so mending it alone mends what the whole text would.
        if (Text::IstGueltigesUtf8(puffer_))
            weiter_(puffer_);
        else
            weiter_(Text::GueltigesUtf8(puffer_));
        // clear keeps the buffer's capacity for the next piece.
        puffer_.clear();
    }

private:
    // 1 << 20 is 1,048,576 bytes.
    static constexpr std::size_t kStueck = 1 << 20;
    const BerichtsTeil& weiter_;
    std::string puffer_;
};

// Every line is text for people: a control character in a name (a line feed, an ESC
// sequence) shows escaped, so it can neither start a line of its own nor reach a terminal.
void Zeile(Ausgabe& ausgabe, std::string_view zeile) {
    // Appends straight into the output buffer, so no line is built twice.
    std::string& text = ausgabe.Puffer();
    // A section heading brings its empty line along.
    if (zeile.starts_with('\n')) {
        text += '\n';
        zeile.remove_prefix(1);
    }
    // The check skips building an escaped copy when the line needs none.
    if (Text::IstSchonSichtbar(zeile))
        text += zeile;
    else
        text += Text::Sichtbar(zeile);
    text += '\n';
    ausgabe.ZeileFertig();
}

// A whole percentage in one fixed form, whatever the locale.
std::string Prozent(double anteil) {
    // A comparison with NaN is false, so !(anteil > 0.0) also catches NaN. Example: 0.375 becomes
    // 37.5, llround gives 38, and the result is "38%".
    if (!(anteil > 0.0)) anteil = 0.0; // NaN and negative shares count as none
    if (anteil > 1.0) anteil = 1.0;
    return std::to_string(std::llround(anteil * 100.0)) + "%";
}

void Duplikatteil(Ausgabe& text, const Suchergebnis& r, const std::vector<FundPtr>& vorschlag) {
    // What each group's proposed copies free together.
    int64_t summe = 0;
    // The heading's sum is each group's Moeglich, not the sum of the proposed files' Frei.
    for (const auto& g : r.Duplikate) summe += g->Moeglich();
    Zeile(text, "\n== Doppelte Dateien: " + std::to_string(r.Duplikate.size()) + " Gruppen, Vorschlag " +
                    Format::Dateien(static_cast<int64_t>(vorschlag.size())) + ", " + Format::Groesse(summe));
    for (const auto& g : r.Duplikate) {
        // Grund returns a pointer to the reason when the path is proposed to go, and null when the
        // file stays.
        auto grundVon = [&](const Fund& f) { return g->Vorschlag.Grund(f.Pfad); };
        std::vector<FundPtr> bleiben;
        std::vector<std::pair<FundPtr, const std::string*>> weg;
        for (const auto& f : g->Dateien) {
            if (const std::string* grund = grundVon(*f))
                weg.emplace_back(f, grund);
            else
                bleiben.push_back(f);
        }
        // The first file's size is shown as every copy's size; an empty group shows 0.
        Zeile(text, "-- " + std::to_string(g->Dateien.size()) + " gleiche, je " +
                        Format::Groesse(g->Dateien.empty() ? 0 : g->Dateien.front()->Groesse) + ", frei " +
                        Format::Groesse(g->Moeglich()));
        for (const auto& f : bleiben) Zeile(text, "   bleibt " + f->Pfad + C(*f) + " · Ort «" + f->Ort + "»");
        // One buffer is reused for every removal line; assign resets it on each pass.
        std::string zeile;
        for (const auto& [f, grund] : weg) {
            // A reason that is only to be shown gets the label "zeigen" instead of "weg".
            zeile.assign(Duplikate::NurAnzeigen(*grund) ? "   zeigen " : "   weg    ");
            zeile += f->Pfad;
            if (f->Cloud) zeile.append(" [").append(*f->Cloud).append("]");
            zeile.append(" · ").append(*grund).append(" · ").append(Format::Groesse(f->Frei));
            if (f->IstKlon) zeile += " · Klon";
            Zeile(text, zeile);
        }
    }
}

// Takes the list by value so it can be sorted here; Bericht moves its list in.
void Grossteil(Ausgabe& text, std::vector<FundPtr> gross) {
    Zeile(text, "\n== Grosse, alte Dateien: " + Format::Dateien(static_cast<int64_t>(gross.size())) + ", " +
                    Format::Groesse(SummeFrei(gross)));
    // Grouped by Ort; an empty Ort is headed "Heimordner".
    auto gruppen = Gruppiert(gross, [](const Fund& f) { return f.Ort; });
    // Groups with the most to free come first; on equal sums, the order of first appearance stays.
    std::stable_sort(gruppen.begin(), gruppen.end(), [](const Gruppe& a, const Gruppe& b) { return a.Frei > b.Frei; });
    for (auto& g : gruppen) {
        Zeile(text, "-- «" + (g.Schluessel.empty() ? std::string("Heimordner") : g.Schluessel) + "» " +
                        Format::Dateien(static_cast<int64_t>(g.Funde.size())) + ", " + Format::Groesse(g.Frei));
        NachFreiAbsteigend(g.Funde);
        for (const auto& f : g.Funde) Zeile(text, DateiZeile(*f));
    }
}

void Downloadteil(Ausgabe& text, std::vector<FundPtr> downloads, size_t alleDownloads) {
    Zeile(text, "\n== Alte Downloads: " + Format::Dateien(static_cast<int64_t>(downloads.size())) + ", " +
                    Format::Groesse(SummeFrei(downloads)) +
                    " (alle in Downloads ab Mindestgrösse: " + std::to_string(alleDownloads) + ")");
    // Oldest last use first; files with equal dates keep their order.
    std::stable_sort(downloads.begin(), downloads.end(),
                     [](const FundPtr& a, const FundPtr& b) { return a->Zuletzt() < b->Zuletzt(); });
    for (const auto& f : downloads) Zeile(text, DateiZeile(*f));
}

void Installerteil(Ausgabe& text, std::vector<FundPtr> installer) {
    Zeile(text, "\n== Installer an anderen Orten: " + Format::Dateien(static_cast<int64_t>(installer.size())) + ", " +
                    Format::Groesse(SummeFrei(installer)));
    NachFreiAbsteigend(installer);
    for (const auto& f : installer) Zeile(text, DateiZeile(*f));
}

void Cacheteil(Ausgabe& text, const std::vector<FundPtr>& caches) {
    Zeile(text, "\n== Caches und Reste: " + std::to_string(caches.size()) + " Einträge, " +
                    Format::Groesse(SummeFrei(caches)));
    // A find without a category falls into the group with the empty key.
    for (auto& g : Gruppiert(caches, [](const Fund& f) { return f.Kategorie.value_or(""); })) {
        Zeile(text, "-- " + g.Schluessel + ": " + std::to_string(g.Funde.size()) + ", " + Format::Groesse(g.Frei));
        NachFreiAbsteigend(g.Funde);
        for (const auto& f : g.Funde) {
            // A missing Name prints as empty, and the reason part appears only when Grund is set.
            Zeile(text, "   " + Rechts(Format::Groesse(f->Frei), 9) + " " + f->Name.value_or("") + " · " +
                            Format::Dateien(f->Anzahl) + (f->Grund ? " · " + *f->Grund : std::string()) + " · " +
                            f->Pfad);
        }
    }
}

} // namespace

Uhr::Uhr(Messer vergangen, Drucker zeile) : vergangen_(std::move(vergangen)), zeile_(std::move(zeile)) {}

void Uhr::Report(const Fortschritt& f) {
    // Holding the lock through both prints keeps lines from different threads from interleaving.
    std::lock_guard lock(sperre_);
    const auto t = vergangen_();
    // A phase starts when its name differs from the last one. A name that comes back after another
    // phase is recorded again.
    if (phasen_.empty() || phasen_.back().Name != f.Phase) {
        phasen_.push_back({f.Phase, t});
        zeile_("[" + Format::Dauer(t) + "] " + f.Phase);
    }
    // letzteZeile_ starts at 0, so the first progress line comes after more than 20 s. Reports at
    // 5 s, 21 s and 30 s print a line only at 21 s; the next may come after 41 s.
    if (t - letzteZeile_ <= kZeilenAbstand) return;
    letzteZeile_ = t;
    zeile_("[" + Format::Dauer(t) + "] " + Format::Zahl(f.Dateien) + " Dateien · " + Format::Groesse(f.Bytes) +
           (f.Anteil ? " · " + Prozent(*f.Anteil) : std::string()));
}

// Returns a copy, taken under the lock.
std::vector<Phase> Uhr::Phasen() const {
    std::lock_guard lock(sperre_);
    return phasen_;
}

void Bericht(const std::shared_ptr<const Suchergebnis>& ergebnis,
             const std::shared_ptr<const Einstellungen>& einstellungen, Zeitpunkt jetzt,
             const std::vector<Phase>& phasen, const Kopf& kopf, const BerichtsTeil& weiter) {
    const Suchergebnis& r = *ergebnis;
    const Einstellungen& e = *einstellungen;
    Ausgabe text(weiter);

    Zeile(text, "flinkwerk - Sortello Lesedurchlauf " + kopf.Jetzt + " (" + kopf.System + ", " + kopf.Architektur + ")");
    Zeile(text, "Nur gelesen: nichts angekreuzt, nichts verschoben, nichts gelöscht.");
    std::string wurzeln;
    // Roots are joined with ", ".
    for (size_t i = 0; i < r.Wurzeln.size(); ++i) wurzeln += (i ? ", " : "") + r.Wurzeln[i];
    Zeile(text, "Wurzeln: " + wurzeln);
    for (const auto& h : r.Hinweise) Zeile(text, "Hinweis: " + h);

    std::string phasenText;
    for (size_t i = 0; i < phasen.size(); ++i) {
        // A phase lasts until the next phase begins; the last one ends at the search's total time.
        // Phases at 0 s and 12 s with a total of 30 s give 12 s and 18 s.
        auto ende = i + 1 < phasen.size() ? phasen[i + 1].Beginn : std::chrono::nanoseconds(r.Dauer);
        phasenText += (i ? ", " : "") + phasen[i].Name + " " + Format::Dauer(ende - phasen[i].Beginn);
    }
    Zeile(text, "Dauer: " + Format::Dauer(r.Dauer) + " (" + phasenText + ")" + (r.Abgebrochen ? " ABGEBROCHEN" : ""));
    Zeile(text, "Dateien: " + Format::Zahl(r.Dateien) + " · " + Format::Groesse(r.Bytes) + " · nur online " +
                    Format::Zahl(r.NurOnline) + " · Hardlinks " + Format::Zahl(r.Hardlinks) + " · Klon-Gruppen " +
                    std::to_string(r.KlonGruppen) + " · Entwicklungsordner ausgelassen " +
                    std::to_string(r.Entwicklungsordner) + " · Ordner ohne Zugriff " +
                    std::to_string(r.OhneZugriff.size()));
    // Without a value, access is not an issue on this platform, and "kein Thema" is printed.
    Zeile(text, std::string("Festplattenvollzugriff: ") +
                    (kopf.Vollzugriff ? (*kopf.Vollzugriff ? "ja" : "nein") : "kein Thema"));
    Zeile(text, "Papierkorb belegt: " + Format::Groesse(r.PapierkorbBytes) +
                    " · neuere iPhone-Backups: " + std::to_string(r.NeuereBackups));
    Zeile(text, "Schwellen: gross ab " + Format::Groesse(e.GrossAb) + " und " +
                    Einstellungen::AlterText(e.GrossAlterTage) + ", Downloads " +
                    Einstellungen::AlterText(e.DownloadsAlterTage) + ", Installer nach " +
                    std::to_string(e.InstallerAlterTage) + " Tagen, Duplikate ab " + Format::Groesse(e.DuplikateAb));

    // Each area's offer is taken once and serves both the sum and its section.
    auto vorschlag = Angebot::DuplikatVorschlag(ergebnis).Liste();
    auto gross = Angebot::Gross(ergebnis, einstellungen, jetzt).Liste();
    auto downloads = Angebot::Downloads(ergebnis, einstellungen, jetzt).Liste();
    auto installer = Angebot::Installer(ergebnis, einstellungen, jetzt).Liste();

    // What the window shows as its total: every path once, one copy of every group stays.
    const auto frei = Angebot::KannFreiWerden({&vorschlag, &gross, &downloads, &installer, &r.CachesUndReste},
                                              r.Duplikate);
    Zeile(text, "Kann frei werden: bis zu " + Format::Groesse(frei.Bytes) + " (" + Format::Zahl(frei.Eintraege) +
                    " Einträge, jeder nur einmal gezählt)");

    Duplikatteil(text, r, vorschlag);
    Grossteil(text, std::move(gross));
    Downloadteil(text, std::move(downloads), r.Downloads.size());
    Installerteil(text, std::move(installer));
    Cacheteil(text, r.CachesUndReste);

    Zeile(text, "\n== Ordner ohne Zugriff: " + std::to_string(r.OhneZugriff.size()));
    // At most kOhneZugriffZeilen paths are listed, in the result's order.
    for (size_t i = 0; i < r.OhneZugriff.size() && i < kOhneZugriffZeilen; ++i) Zeile(text, "   " + r.OhneZugriff[i]);

    // Hands on whatever is still buffered after the last section.
    text.Weiter();
}

std::string Bericht(const std::shared_ptr<const Suchergebnis>& ergebnis,
                    const std::shared_ptr<const Einstellungen>& einstellungen, Zeitpunkt jetzt,
                    const std::vector<Phase>& phasen, const Kopf& kopf) {
    std::string text;
    // Collects the pieces, in order, into one text.
    Bericht(ergebnis, einstellungen, jetzt, phasen, kopf, [&text](std::string_view teil) { text += teil; });
    return text;
}

int Laufen(const std::string& berichtDatei, const std::optional<std::string>& datenordner,
           const std::vector<std::string>& nurOrdner) {
    // Without a given folder, the standard data folder is used.
    const std::string ordner = datenordner ? *datenordner : Datenordner::Standard();
    const std::string datei = Pfad::Verbinden(ordner, "Einstellungen.json");
    std::optional<std::string> problem;
    // On a problem with the file, Laden reports it through the pointer.
    Einstellungen e = Einstellungen::Laden(datei, &problem);
    // The report then shows what the defaults would offer: said, never silent.
    if (problem)
        std::fprintf(stderr, "FlinkwerkSortello: Die Einstellungsdatei «%s» %s. Der Bericht gilt für die Standardwerte.\n",
                     Text::GueltigesUtf8(datei).c_str(), problem->c_str());
    // The given folders replace the saved list for this run only; the file is not rewritten.
    if (!nurOrdner.empty()) e.NurOrdner.assign(nurOrdner.begin(), nurOrdner.end());
    // Always a full search here, never one limited to the home folder.
    return Schreiben(berichtDatei, Plattform::Umgebung::FuerDiesenComputer(std::nullopt), e, false);
}

int Schreiben(const std::string& berichtDatei, const Plattform::Umgebung& umgebung, const Einstellungen& einstellungen,
              bool nurHeim) {
    // The report's place is checked (and a FIFO or device opened) before the search: a bad
    // path fails at once, not after the whole search.
    std::optional<Schreibziel> ziel;
    try {
        // On failure, the program returns 2 before any search has run.
        ziel.emplace(berichtDatei, true);
    } catch (const Fehler& f) {
        std::fprintf(stderr, "FlinkwerkSortello: Der Bericht lässt sich nicht schreiben: %s\n", f.what());
        return 2;
    }
    // Bericht and the offers take shared pointers, so the settings are copied once into one. The
    // search reads the same object, which lives until the function returns.
    auto eigene = std::make_shared<const Einstellungen>(einstellungen);
    Suche suche(umgebung, *eigene);
    suche.NurHeim = nurHeim;
    const auto start = std::chrono::steady_clock::now();
    // Times are measured from just before the search, so phase starts and Dauer share a base.
    Uhr uhr([start] { return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start); },
            [](const std::string& zeile) {
                // Each line is flushed at once so progress shows while the search runs.
                std::fputs((zeile + "\n").c_str(), stdout);
                std::fflush(stdout);
            });
    // A default stop_token has no stop state, so nothing here can request a stop.
    std::shared_ptr<const Suchergebnis> ergebnis =
        suche.Laufen([&uhr](const Fortschritt& f) { uhr.Report(f); }, std::stop_token{});
    // What the search's phases freed goes back to the system before the report is built.
    ::malloc_trim(0);
    const Zeitpunkt jetzt = Zeit::Jetzt();

    // Vollzugriff stays empty when the environment has no access check.
    Kopf kopf{Zeit::LokalText(jetzt, "%Y-%m-%d %H:%M"), Rechner::Systembeschreibung(), Rechner::Architektur(),
              umgebung.Zugriff ? umgebung.Zugriff->HatVollzugriff() : std::nullopt};
    try {
        // Pieces are appended to the target as they come. Abschliessen runs only after the whole
        // report, and any Fehler from either step returns 2.
        Bericht(ergebnis, eigene, jetzt, uhr.Phasen(), kopf, [&ziel](std::string_view teil) { ziel->Anhaengen(teil); });
        ziel->Abschliessen();
    } catch (const Fehler& f) {
        std::fprintf(stderr, "FlinkwerkSortello: Der Bericht lässt sich nicht schreiben: %s\n", f.what());
        return 2;
    }
    std::fputs(("Bericht: " + berichtDatei + "\n").c_str(), stdout);
    std::fflush(stdout);
    // 1 when the search ended cancelled; this takes effect only after the report has been written.
    return ergebnis->Abgebrochen ? 1 : 0;
}

} // namespace Sortello::App::Lesedurchlauf
