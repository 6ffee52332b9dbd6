#include "Sortello.Kern/Duplikate/Hashwerk.h"

#include "Sortello.Kern/Duplikate/Lesen.h"
#include "Sortello.Kern/Duplikate/Lesestrom.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Geduld.h"
#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Plattform/Speicherart.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace Sortello::Kern::Duplikate {

// One drive's share of the work.
struct Laufwerk {
    Lesart art;
    int64_t geraet = 0;
    // The small files of a drive read in the order of the disk that were found whole in memory:
    // nothing to wait for, so they need not queue for the drive's one reader.
    bool imSpeicher = false;
    // One reader: its reads are one stream (see Lesestrom). Several readers open files side by
    // side and the workers read as they like.
    bool einStrom = false;
    Lesestrom strom;
    std::condition_variable wach;    // its readers: a file to open, a lead to ask for, the end
    std::vector<Strom> plaetze;      // room for the files open at once
    std::vector<Strom*> frei;
    int grenze = 1;                  // files open at once in the current list
    int aktiv = 0;                   // files being opened or open
    std::vector<uint32_t> reihe;  // places in the current list, in reading order
    std::size_t naechste = 0;
    std::vector<uint32_t> nochmal;  // places to open again, before the rest of the list
};

namespace {

using Lesen::Digest;

constexpr int kHoechstensKerne = 64;
constexpr int kHoechstensLeser = 8;
// Files handed on at once: small files are over in microseconds, a hand-off per file
// (a thread woken, a lock taken) would cost more than reading them.
constexpr std::size_t kBuendel = 64;
// What one worker takes at once: several small files, or one large one.
constexpr int64_t kBuendelBytes = 256 * 1024;
constexpr int64_t kOrtFehlt = -1;
constexpr int64_t kOrtOffen = -2;
constexpr int64_t kImSpeicher = -3;
constexpr int64_t kVorlauf = Lesestrom::kVorlauf;
constexpr int kHoechstensOffen = 4096;

using Uhr = Geduld::Uhr;

// What one reader holds besides the files it opens: the folder of the last one.
struct Leserplatz {
    Lesen::OrdnerGriff ordner;
    bool gezaehlt = false;  // counted among the phase's descriptors
};

// How many descriptors the phase may hold at once: the process's limit, less those open now
// and a reserve for the rest of the process (the window, the error log, a library reading its
// configuration). At least one, so that the phase goes on however little is left.
int Spielraum() {
    rlimit grenze{};
    const rlim_t roh = ::getrlimit(RLIMIT_NOFILE, &grenze) == 0 ? grenze.rlim_cur : 1024;
    const auto limit = static_cast<int64_t>(std::min<rlim_t>(roh, rlim_t{1} << 20));
    // Only descriptors below the limit take a place a new one could get.
    int64_t offen = limit / 2;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        offen = 0;
        const int eigener = ::dirfd(d);
        while (const dirent* e = ::readdir(d)) {
            int64_t fd = -1;
            const char* ende = e->d_name + std::strlen(e->d_name);
            if (std::from_chars(e->d_name, ende, fd).ptr == ende && fd != eigener && fd < limit) ++offen;
        }
        ::closedir(d);
    }
    const int64_t reserve = std::clamp<int64_t>(limit / 16, 2, 64);
    return static_cast<int>(std::clamp<int64_t>(limit - offen - reserve, 1, kHoechstensOffen));
}

struct Arbeitsplatz {
    Sha256 sha;
    std::unique_ptr<unsigned char[]> puffer = std::make_unique_for_overwrite<unsigned char[]>(Lesen::kBlock);
    std::vector<Strom*> buendel;
};

// Asks the drive for what the hashing of a file reads first; the bytes asked for.
int64_t Anfordern(int fd, int64_t groesse, Hashwerk::Umfang umfang) {
    if (umfang == Hashwerk::Umfang::Voll) {
        const int64_t n = std::min(groesse, kVorlauf);
        ::posix_fadvise(fd, 0, n, POSIX_FADV_WILLNEED);
        return n;
    }
    const Lesen::Fenster fenster = Lesen::FensterVon(groesse);
    int64_t summe = 0;
    for (int i = 0; i < fenster.anzahl; ++i) {
        ::posix_fadvise(fd, fenster.stuecke[i].anfang, fenster.stuecke[i].laenge, POSIX_FADV_WILLNEED);
        summe += fenster.stuecke[i].laenge;
    }
    return summe;
}

} // namespace

struct Hashwerk::Zustand {
    Zustand(const std::vector<FundPtr>& k, const Plattform::IDateiSystem& d, const Leseplan& p, std::stop_token s)
        : kandidaten(k), ds(d), plan(p), stop(std::move(s)) {}

    const std::vector<FundPtr>& kandidaten;
    const Plattform::IDateiSystem& ds;
    const Leseplan plan;
    const std::stop_token stop;
    bool nacheinander = false;  // no threads: everything on the calling thread

    std::mutex m;
    std::condition_variable arbeitWach;  // hashing workers and the caller: work or the end of it
    std::condition_variable datenWach;   // workers waiting for their file's reader
    bool ende = false;
    std::atomic<bool> abbruch{false};    // an error or a stop: nothing more is started
    std::exception_ptr fehler;
    int imGang = 0;                      // work items taken and not yet given back

    // The list being hashed.
    std::span<const uint32_t> dateien;
    Umfang umfang = Umfang::Teil;
    const Fertig* fertig = nullptr;
    std::size_t offen = 0;
    // The tasks of FuerJeden.
    const std::function<void(std::size_t)>* aufgabe = nullptr;
    std::size_t aufgaben = 0, naechsteAufgabe = 0, offeneAufgaben = 0;

    std::deque<Strom*> bereit;  // opened files waiting for a worker, first come first
    // Descriptors the phase holds (open files, the readers' folders), how many it may hold now
    // and how many the process could spare at the start: a file that cannot be opened for want
    // of one must never drop out unseen.
    int dateienOffen = 0;
    int dateienGrenze = 0;
    int dateienVoll = 0;
    int leserAlle = 0;                   // readers of all drives for the current list
    bool ordnerGriffe = false;           // readers keep their last folder open
    bool knapp = false;                  // someone waits for a descriptor to come back
    std::condition_variable platzWach;   // files opened outside the readers: a descriptor free
    // No descriptor to be had while the phase held none: how long that may last, and when to
    // try again. A reader that found nothing to do but for that time waits until then.
    Geduld geduld;
    Uhr::time_point nichtVor{};
    bool gesperrtGesehen = false;
    int64_t nichtGeoeffnet = 0;          // files given up for want of descriptors
    std::vector<std::unique_ptr<Laufwerk>> laufwerke;
    std::vector<int64_t> orte;  // per candidate: where its data begins on the disk
    std::optional<std::string> mounttabelle;
    std::vector<std::unique_ptr<Arbeitsplatz>> arbeitsplaetze;
    std::vector<std::jthread> faeden;
    std::optional<std::stop_callback<std::function<void()>>> beiStop;

    void Starten();
    bool Faden(std::function<void()> rumpf);
    void Beenden();
    void Abbrechen(std::exception_ptr e);
    void AlleWecken();
    void Pruefen();
    bool Erledigt() const {
        return (fertig && offen == 0) || (aufgabe && offeneAufgaben == 0);
    }

    Laufwerk& LaufwerkFuer(int64_t geraet, bool imSpeicher = false);
    void Einteilen(std::span<const uint32_t> liste, Umfang u);
    void Orten(std::span<const uint32_t> liste, const std::vector<uint32_t>& stellen, Umfang u);
    void Ordnen(Laufwerk& lw, std::span<const uint32_t> liste, Umfang u);

    void Leserschleife(Laufwerk& lw);
    bool KannOeffnen(const Laufwerk& lw);
    Strom* VorschubFaellig(Laufwerk& lw);
    void Vorschieben(Strom& s, std::unique_lock<std::mutex>& lock);
    void Oeffne(Laufwerk& lw, Leserplatz& platz, std::unique_lock<std::mutex>& lock);
    bool KannNochEine(const Laufwerk& lw, std::size_t schon);
    static std::size_t Uebrig(const Laufwerk& lw) { return lw.nochmal.size() + lw.reihe.size() - lw.naechste; }
    static uint32_t Kommende(const Laufwerk& lw, std::size_t k) {
        return k < lw.nochmal.size() ? lw.nochmal[lw.nochmal.size() - 1 - k]
                                     : lw.reihe[lw.naechste + k - lw.nochmal.size()];
    }
    bool Gesperrt() const { return nichtVor != Uhr::time_point{} && Uhr::now() < nichtVor; }
    void GrenzeSetzen(int neu);
    void Zurueckgegeben(int anzahl);
    bool PlatzNehmen();
    void PlatzGeben();
    bool OhneDeskriptor(Laufwerk& lw, std::span<const uint32_t> stellen);
    Deskriptor AlleinOeffnen(const Fund& fund, Lesen::OrdnerGriff* ordner);

    void Hasherschleife(Arbeitsplatz& platz);
    void Mitarbeiten();
    bool Nimm(std::unique_lock<std::mutex>& lock, Arbeitsplatz& platz);
    void Bearbeite(std::vector<Strom*>& buendel, Arbeitsplatz& platz, std::unique_lock<std::mutex>& lock);
    void Aufgaben(Arbeitsplatz& platz, std::unique_lock<std::mutex>& lock);
    std::optional<Digest> Hashe(Strom& s, Arbeitsplatz& platz, bool& gewartet);
    bool Gelesen(Strom& s, bool gewartet);
    Deskriptor Freigeben(Strom& s, std::unique_lock<std::mutex>& lock);

    void NacheinanderHashen(const Fertig& f);
    // Gives back the reading orders of the list just hashed: the stages after it need the room.
    void Vergessen() {
        std::lock_guard lock(m);
        for (auto& lw : laufwerke) {
            std::vector<uint32_t>().swap(lw->reihe);
            lw->naechste = 0;
            lw->nochmal.clear();
        }
    }
    void FuerJeden(std::size_t anzahl, const std::function<void(std::size_t)>& arbeit);
};

// ---- threads ------------------------------------------------------------------------------

void Hashwerk::Zustand::Starten() {
    const int hashende = std::clamp(plan.Hashende > 0 ? plan.Hashende : Kerne(), 1, kHoechstensKerne);
    dateienVoll = Spielraum();
    GrenzeSetzen(dateienVoll);
    for (int i = 0; i < hashende; ++i) arbeitsplaetze.push_back(std::make_unique<Arbeitsplatz>());
    nacheinander = hashende == 1;
    // The calling thread is a worker too, while it waits for its list.
    for (int i = 1; i < hashende && !nacheinander; ++i) {
        Arbeitsplatz& platz = *arbeitsplaetze[static_cast<std::size_t>(i)];
        if (!Faden([this, &platz] { Hasherschleife(platz); })) Beenden();
    }
    beiStop.emplace(stop, [this] { Abbrechen(nullptr); });
}

// Starts a thread; false when none can be started.
bool Hashwerk::Zustand::Faden(std::function<void()> rumpf) {
    try {
        faeden.emplace_back(std::move(rumpf));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Ends every thread. A thread that could not be started leaves the whole work to the calling
// thread, one file after the other.
void Hashwerk::Zustand::Beenden() {
    {
        std::lock_guard lock(m);
        ende = true;
    }
    AlleWecken();
    faeden.clear();
    std::lock_guard lock(m);
    ende = false;
    nacheinander = true;
}

void Hashwerk::Zustand::AlleWecken() {
    arbeitWach.notify_all();
    datenWach.notify_all();
    platzWach.notify_all();
    std::lock_guard lock(m);
    for (auto& lw : laufwerke) lw->wach.notify_all();
}

void Hashwerk::Zustand::Abbrechen(std::exception_ptr e) {
    {
        std::lock_guard lock(m);
        if (e && !fehler) fehler = e;
        abbruch = true;
    }
    AlleWecken();
}

void Hashwerk::Zustand::Pruefen() {
    std::lock_guard lock(m);
    if (fehler) std::rethrow_exception(fehler);
    if (abbruch || stop.stop_requested()) throw Abgebrochen("Abgebrochen");
}

// ---- the order of reading -------------------------------------------------------------

Laufwerk& Hashwerk::Zustand::LaufwerkFuer(int64_t geraet, bool imSpeicher) {
    for (auto& lw : laufwerke)
        if (lw->geraet == geraet && lw->imSpeicher == imSpeicher) return *lw;
    Lesart art;
    if (imSpeicher) {
        art = {Plattform::Speicherart::Leser(Plattform::Speicherart::Art::Schnell), false};
    } else if (plan.LesartVon) {
        art = plan.LesartVon(geraet);
    } else {
        if (!mounttabelle) mounttabelle = Plattform::Mounts::TabellenText();
        const auto speicher = Plattform::Speicherart::ArtVon(geraet, *mounttabelle);
        art = {Plattform::Speicherart::Leser(speicher), speicher == Plattform::Speicherart::Art::Drehend};
    }
    auto lw = std::make_unique<Laufwerk>();
    lw->art = art;
    lw->art.Leser = std::clamp(art.Leser, 1, kHoechstensLeser);
    lw->geraet = geraet;
    lw->imSpeicher = imSpeicher;
    lw->einStrom = lw->art.Leser == 1;
    // Room for a bundle of small files per reader and one more, or a large file per worker.
    const auto hashende = arbeitsplaetze.size();
    lw->plaetze.resize(std::max(kBuendel * static_cast<std::size_t>(lw->art.Leser + 1), hashende + 1));
    for (auto& s : lw->plaetze) lw->frei.push_back(&s);
    Laufwerk& neu = *lw;
    {
        std::lock_guard lock(m);
        laufwerke.push_back(std::move(lw));
    }
    for (int i = 0; i < neu.art.Leser && !nacheinander; ++i)
        if (!Faden([this, &neu] { Leserschleife(neu); })) Beenden();
    return neu;
}

// Hands each file to its drive, each drive's files in their order.
void Hashwerk::Zustand::Einteilen(std::span<const uint32_t> liste, Umfang u) {
    // First the places on the disk, where a drive is read in their order: they also tell which
    // small files are whole in memory already.
    std::vector<uint32_t> ohneOrt;
    for (std::size_t p = 0; p < liste.size(); ++p) {
        if (!LaufwerkFuer(kandidaten[liste[p]]->Geraet).art.NachOrt) continue;
        if (orte.empty()) orte.assign(kandidaten.size(), kOrtOffen);
        if (orte[liste[p]] == kOrtOffen) ohneOrt.push_back(static_cast<uint32_t>(p));
    }
    if (!ohneOrt.empty()) Orten(liste, ohneOrt, u);
    std::vector<uint32_t>().swap(ohneOrt);
    std::vector<std::vector<uint32_t>> reihen;
    std::vector<Laufwerk*> zu;
    for (std::size_t p = 0; p < liste.size(); ++p) {
        const uint32_t k = liste[p];
        Laufwerk& lw = LaufwerkFuer(kandidaten[k]->Geraet, !orte.empty() && orte[k] == kImSpeicher);
        auto it = std::find(zu.begin(), zu.end(), &lw);
        if (it == zu.end()) {
            zu.push_back(&lw);
            reihen.emplace_back();
            it = zu.end() - 1;
        }
        reihen[static_cast<std::size_t>(it - zu.begin())].push_back(static_cast<uint32_t>(p));
    }
    std::lock_guard lock(m);
    for (auto& lw : laufwerke) {
        lw->reihe.clear();
        lw->naechste = 0;
    }
    for (std::size_t i = 0; i < zu.size(); ++i) {
        zu[i]->reihe = std::move(reihen[i]);
        Ordnen(*zu[i], liste, u);
        // Large files: about one per worker and reader, whatever comes from the drive.
        const auto grosse = arbeitsplaetze.size() + static_cast<std::size_t>(zu[i]->art.Leser);
        zu[i]->grenze = static_cast<int>(u == Umfang::Voll ? std::min(grosse, zu[i]->plaetze.size()) : zu[i]->plaetze.size());
    }
    // Readers keep the folder of their last file open only where the descriptors have plenty of
    // room for it; otherwise each file is opened by its path.
    leserAlle = 0;
    for (auto& lw : laufwerke) leserAlle += lw->art.Leser;
    ordnerGriffe = 4 * leserAlle <= dateienGrenze;
}

namespace {

// Whether the whole of a small file is in memory, asked without reading it (cachestat, Linux
// 6.5 on): even a read that must not wait would start the drive on a file that is not, out of
// the disk's order. Where the kernel cannot tell, no file counts as in memory.
bool GanzImSpeicher(int fd, int64_t groesse) {
    constexpr long kCachestat = 451;  // the same number on every architecture
    struct Bereich {
        uint64_t anfang, laenge;
    } bereich{0, static_cast<uint64_t>(groesse)};
    struct Stand {
        uint64_t imSpeicher, schmutzig, imSchreiben, verdraengt, kuerzlichVerdraengt;
    } stand{};
    static std::atomic<bool> kannNicht{false};
    if (kannNicht.load(std::memory_order_relaxed)) return false;
    if (::syscall(kCachestat, fd, &bereich, &stand, 0) != 0) {
        if (errno == ENOSYS || errno == EPERM) kannNicht.store(true, std::memory_order_relaxed);
        return false;
    }
    const auto seite = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    return stand.imSpeicher >= (static_cast<uint64_t>(groesse) + seite - 1) / seite;
}

} // namespace

// Where each file's data begins, looked up by the workers side by side: the metadata is
// in memory after the walk, and the one reader of the drive can then read in one sweep. A
// file the partial pass reads whole and that is whole in memory needs no place.
void Hashwerk::Zustand::Orten(std::span<const uint32_t> liste, const std::vector<uint32_t>& stellen, Umfang u) {
    // One file open per worker; only where the descriptors have no room for that does each
    // worker wait for one.
    bool zaehlen;
    {
        std::lock_guard lock(m);
        zaehlen = dateienOffen + static_cast<int>(arbeitsplaetze.size()) > dateienGrenze;
    }
    FuerJeden(stellen.size(), [&](std::size_t i) {
        const uint32_t k = liste[stellen[i]];
        const Fund& fund = *kandidaten[k];
        if (zaehlen && !PlatzNehmen()) return;
        struct Geben {
            Zustand& z;
            bool zaehlen;
            ~Geben() {
                if (zaehlen) z.PlatzGeben();
            }
        } geben{*this, zaehlen};
        Deskriptor datei = Lesen::Oeffnen(fund, ds, nullptr);
        if (datei && u == Umfang::Teil && fund.Groesse <= Lesen::kTeilGrenze && GanzImSpeicher(datei.Get(), fund.Groesse)) {
            orte[k] = kImSpeicher;
            return;
        }
        const auto ort = datei ? Plattform::Speicherart::Ort(datei.Get()) : std::nullopt;
        orte[k] = ort ? static_cast<int64_t>(std::min<uint64_t>(*ort, std::numeric_limits<int64_t>::max())) : kOrtFehlt;
    });
}

// By their place on the disk where the drive is read that way and the place is known, then
// by path; the full hashes of other drives largest first, so that no large file starts last.
void Hashwerk::Zustand::Ordnen(Laufwerk& lw, std::span<const uint32_t> liste, Umfang u) {
    auto fund = [&](std::size_t p) -> const Fund& { return *kandidaten[liste[p]]; };
    auto nachPfad = [&](std::size_t a, std::size_t b) {
        if (int v = fund(a).Pfad.compare(fund(b).Pfad); v != 0) return v < 0;
        return a < b;
    };
    if (lw.art.NachOrt) {
        std::sort(lw.reihe.begin(), lw.reihe.end(), [&](std::size_t a, std::size_t b) {
            const int64_t oa = orte[liste[a]], ob = orte[liste[b]];
            if ((oa < 0) != (ob < 0)) return ob < 0;
            if (oa != ob) return oa < ob;
            return nachPfad(a, b);
        });
    } else if (u == Umfang::Voll) {
        std::sort(lw.reihe.begin(), lw.reihe.end(), [&](std::size_t a, std::size_t b) {
            if (fund(a).Groesse != fund(b).Groesse) return fund(a).Groesse > fund(b).Groesse;
            return nachPfad(a, b);
        });
    } else {
        std::sort(lw.reihe.begin(), lw.reihe.end(), nachPfad);
    }
}

// ---- readers ----------------------------------------------------------------------------

void Hashwerk::Zustand::Leserschleife(Laufwerk& lw) {
    Leserplatz platz;
    std::unique_lock lock(m);
    for (;;) {
        Strom* vor = nullptr;
        const auto bereit = [&] {
            gesperrtGesehen = false;
            return ende || (!abbruch && ((vor = VorschubFaellig(lw)) || KannOeffnen(lw)));
        };
        while (!bereit()) {
            // A folder kept while descriptors are short would hold back the files.
            if (platz.gezaehlt && !ordnerGriffe) {
                lock.unlock();
                platz.ordner.Schliessen();
                lock.lock();
                platz.gezaehlt = false;
                Zurueckgegeben(1);
                continue;
            }
            // Held back only until a time, as the one look at the clock above found: the next
            // try is at that time, whenever this wait begins, not at a signal. Every other wait
            // ends with a signal from whoever gives back a descriptor or brings work.
            const bool bisZurZeit = gesperrtGesehen;
            if (plan.VorWarten) plan.VorWarten();
            if (bisZurZeit)
                lw.wach.wait_until(lock, nichtVor);
            else
                lw.wach.wait(lock);
        }
        if (ende) {
            if (platz.gezaehlt) Zurueckgegeben(1);
            return;
        }
        ++imGang;
        if (vor)
            Vorschieben(*vor, lock);
        else
            Oeffne(lw, platz, lock);
        if (--imGang == 0 && abbruch) arbeitWach.notify_all();
    }
}

bool Hashwerk::Zustand::KannOeffnen(const Laufwerk& lw) { return KannNochEine(lw, 0); }

// Whether a reader may open another file, with schon files taken already for its bundle.
bool Hashwerk::Zustand::KannNochEine(const Laufwerk& lw, std::size_t schon) {
    if (!fertig || schon >= Uebrig(lw) || lw.aktiv + static_cast<int>(schon) >= lw.grenze) return false;
    if (dateienOffen + static_cast<int>(schon) >= dateienGrenze) {
        knapp = true;
        return false;
    }
    if (Gesperrt()) {
        gesperrtGesehen = true;
        return false;
    }
    if (!lw.einStrom) return true;
    int64_t dazu = 0;
    for (std::size_t k = 0; k <= schon; ++k) {
        const int64_t g = kandidaten[dateien[Kommende(lw, k)]]->Groesse;
        dazu += umfang == Umfang::Voll ? std::min(g, kVorlauf) : std::min(g, Lesen::kTeilGrenze);
    }
    return lw.strom.DarfOeffnen(lw.aktiv + static_cast<int>(schon), dazu);
}

Strom* Hashwerk::Zustand::VorschubFaellig(Laufwerk& lw) {
    if (!lw.einStrom || !fertig || umfang != Umfang::Voll) return nullptr;
    return lw.strom.VorschubFaellig();
}

void Hashwerk::Zustand::Vorschieben(Strom& s, std::unique_lock<std::mutex>& lock) {
    const int64_t von = s.angefordert;
    const int64_t bis = std::min(s.groesse, s.gehasht + kVorlauf);
    const int fd = s.datei.Get();
    // The file stays open meanwhile: it cannot be hashed past what was asked for before.
    s.imVorschub = true;
    lock.unlock();
    ::posix_fadvise(fd, von, bis - von, POSIX_FADV_WILLNEED);
    lock.lock();
    s.imVorschub = false;
    s.laufwerk->strom.Vorgeschoben(s, bis);
    datenWach.notify_all();
}

// Opens a bundle of the drive's next files and hands them on together.
void Hashwerk::Zustand::Oeffne(Laufwerk& lw, Leserplatz& platz, std::unique_lock<std::mutex>& lock) {
    // The drive's readers share what is left.
    const std::size_t anteil =
        std::clamp<std::size_t>(Uebrig(lw) / static_cast<std::size_t>(lw.art.Leser), 1, kBuendel);
    std::size_t anzahl = 1;
    while (anzahl < anteil && KannNochEine(lw, anzahl)) ++anzahl;
    lw.aktiv += static_cast<int>(anzahl);
    dateienOffen += static_cast<int>(anzahl);
    // The folder counts as one of the phase's descriptors while the reader keeps it.
    const bool ordnerZu = platz.gezaehlt && !ordnerGriffe;
    if (ordnerGriffe && !platz.gezaehlt && dateienOffen < dateienGrenze) {
        platz.gezaehlt = true;
        ++dateienOffen;
    }
    Lesen::OrdnerGriff* ordner = ordnerGriffe && platz.gezaehlt ? &platz.ordner : nullptr;
    const Umfang u = umfang;
    const Fertig* f = fertig;
    struct Geoeffnet {
        std::size_t stelle;
        Deskriptor datei;
        int64_t angefordert = 0;
        bool ohneDeskriptor = false;
    };
    std::array<Geoeffnet, kBuendel> buendel;
    for (std::size_t i = 0; i < anzahl; ++i) {
        buendel[i].stelle = Kommende(lw, 0);
        if (!lw.nochmal.empty())
            lw.nochmal.pop_back();
        else
            ++lw.naechste;
    }
    lock.unlock();
    if (ordnerZu) platz.ordner.Schliessen();
    std::size_t fehlen = 0;
    // Those that found no descriptor free.
    std::array<uint32_t, kBuendel> ohne;
    std::size_t knappe = 0;
    try {
        for (std::size_t i = 0; i < anzahl; ++i) {
            const Fund& fund = *kandidaten[dateien[buendel[i].stelle]];
            buendel[i].datei = Lesen::Oeffnen(fund, ds, ordner, &buendel[i].ohneDeskriptor);
            if (buendel[i].datei && lw.einStrom) buendel[i].angefordert = Anfordern(buendel[i].datei.Get(), fund.Groesse, u);
            if (buendel[i].datei) continue;
            if (buendel[i].ohneDeskriptor) {
                ohne[knappe++] = static_cast<uint32_t>(buendel[i].stelle);
                continue;
            }
            ++fehlen;
            if (!abbruch) (*f)(buendel[i].stelle, nullptr);
        }
    } catch (...) {
        Abbrechen(std::current_exception());
        lock.lock();
        return;
    }
    lock.lock();
    if (ordnerZu || (platz.gezaehlt && !platz.ordner.Offen())) {
        platz.gezaehlt = false;
        Zurueckgegeben(1);
    }
    const std::size_t geoeffnet = anzahl - fehlen - knappe;
    lw.aktiv -= static_cast<int>(fehlen + knappe);
    Zurueckgegeben(static_cast<int>(fehlen + knappe));
    if (geoeffnet > 0) {
        geduld.Geklappt();
        nichtVor = {};
        // Descriptors came back after a shortage: the share grows again, twice what is open
        // now at a time, up to the whole; a new shortage halves it again.
        if (knappe == 0 && dateienGrenze < dateienVoll)
            GrenzeSetzen(std::min(dateienVoll, std::max(dateienGrenze, 2 * dateienOffen)));
    }
    if (knappe > 0 && !OhneDeskriptor(lw, std::span(ohne).first(knappe))) {
        // Given up: told as a file not read, and counted.
        for (std::size_t i = 0; i < knappe; ++i)
            if (!abbruch) (*f)(ohne[i], nullptr);
        fehlen += knappe;
        nichtGeoeffnet += static_cast<int64_t>(knappe);
    }
    for (std::size_t i = 0; i < anzahl; ++i) {
        if (!buendel[i].datei) continue;
        Strom& s = *lw.frei.back();
        lw.frei.pop_back();
        s.datei = std::move(buendel[i].datei);
        s.laufwerk = &lw;
        s.stelle = buendel[i].stelle;
        s.groesse = kandidaten[dateien[s.stelle]]->Groesse;
        s.angefordert = buendel[i].angefordert;
        s.gehasht = 0;
        s.gelesen = false;
        s.imVorschub = false;
        if (lw.einStrom) lw.strom.Geoeffnet(s);
        bereit.push_back(&s);
    }
    offen -= fehlen;
    if (offen == 0)
        arbeitWach.notify_all();
    else if (geoeffnet > 0)
        arbeitWach.notify_one();
}

// Files that could not be opened for want of a descriptor, though the count said there was
// one: the process or the system has fewer than counted. From now on the phase holds at most
// what it holds now, no reader keeps a folder, and the files wait for one of those descriptors
// to come back; when it holds none, they are tried again after a pause, for a while. False
// when they are given up. Under the lock.
bool Hashwerk::Zustand::OhneDeskriptor(Laufwerk& lw, std::span<const uint32_t> stellen) {
    GrenzeSetzen(std::max(1, dateienOffen));
    ordnerGriffe = false;
    if (dateienOffen == 0) {
        const auto naechster = geduld.Gescheitert(Uhr::now());
        if (!naechster) return false;
        nichtVor = *naechster;
    }
    lw.nochmal.insert(lw.nochmal.end(), stellen.rbegin(), stellen.rend());
    knapp = true;
    // Every drive's readers: another one may take the next free descriptor first.
    for (auto& l : laufwerke) l->wach.notify_all();
    return true;
}

// What the phase may hold from now on. A larger share may let a waiting reader open, and its
// readers keep their folders again where it has plenty of room. Under the lock.
void Hashwerk::Zustand::GrenzeSetzen(int neu) {
    if (neu == dateienGrenze) return;
    const bool mehr = neu > dateienGrenze;
    dateienGrenze = neu;
    if (plan.BeiSpielraum) plan.BeiSpielraum(neu);
    if (!mehr) return;
    ordnerGriffe = 4 * leserAlle <= dateienGrenze;
    for (auto& lw : laufwerke) lw->wach.notify_all();
    platzWach.notify_all();
}

// Descriptors of the phase closed. Under the lock.
void Hashwerk::Zustand::Zurueckgegeben(int anzahl) {
    dateienOffen -= anzahl;
    if (anzahl <= 0 || !knapp) return;
    knapp = false;
    for (auto& lw : laufwerke) lw->wach.notify_all();
    platzWach.notify_all();
}

// A descriptor of the phase's share for a file opened outside the readers, waited for; false
// after a stop or an error.
bool Hashwerk::Zustand::PlatzNehmen() {
    std::unique_lock lock(m);
    platzWach.wait(lock, [&] {
        if (abbruch || dateienOffen < dateienGrenze) return true;
        knapp = true;
        return false;
    });
    if (abbruch) return false;
    ++dateienOffen;
    return true;
}

void Hashwerk::Zustand::PlatzGeben() {
    std::lock_guard lock(m);
    Zurueckgegeben(1);
}

// ---- hashing workers --------------------------------------------------------------------

void Hashwerk::Zustand::Hasherschleife(Arbeitsplatz& platz) {
    std::unique_lock lock(m);
    for (;;) {
        arbeitWach.wait(lock, [&] {
            return ende || (!abbruch && (!bereit.empty() || (aufgabe && naechsteAufgabe < aufgaben)));
        });
        if (ende) return;
        Nimm(lock, platz);
    }
}

// The calling thread works along until its list or its tasks are done; after an error or a
// stop it waits until no thread works on them any more, so that nothing outlives the call.
void Hashwerk::Zustand::Mitarbeiten() {
    std::unique_lock lock(m);
    for (;;) {
        arbeitWach.wait(lock, [&] {
            return abbruch || Erledigt() || !bereit.empty() || (aufgabe && naechsteAufgabe < aufgaben);
        });
        if (abbruch) {
            arbeitWach.wait(lock, [&] { return imGang == 0; });
            break;
        }
        if (!Nimm(lock, *arbeitsplaetze.front()) && Erledigt()) break;
    }
    fertig = nullptr;
    aufgabe = nullptr;
}

// Takes some work, if there is any, and does it without the lock.
bool Hashwerk::Zustand::Nimm(std::unique_lock<std::mutex>& lock, Arbeitsplatz& platz) {
    if (!bereit.empty()) {
        // Up to a bundle's bytes: many small files, or one large.
        int64_t bytes = 0;
        platz.buendel.clear();
        while (!bereit.empty() && platz.buendel.size() < kBuendel) {
            Strom* s = bereit.front();
            const int64_t b = umfang == Umfang::Voll ? s->groesse : std::min(s->groesse, Lesen::kTeilGrenze);
            if (!platz.buendel.empty() && bytes + b > kBuendelBytes) break;
            bytes += b;
            platz.buendel.push_back(s);
            bereit.pop_front();
        }
        // The rest to the next worker: the readers wake one per bundle.
        if (!bereit.empty()) arbeitWach.notify_one();
        ++imGang;
        Bearbeite(platz.buendel, platz, lock);
    } else if (aufgabe && naechsteAufgabe < aufgaben) {
        ++imGang;
        Aufgaben(platz, lock);
    } else {
        return false;
    }
    if (--imGang == 0 && abbruch) arbeitWach.notify_all();
    return true;
}

// A share of the tasks of FuerJeden.
void Hashwerk::Zustand::Aufgaben(Arbeitsplatz&, std::unique_lock<std::mutex>& lock) {
    const std::size_t rest = aufgaben - naechsteAufgabe;
    const std::size_t anzahl = std::clamp<std::size_t>(rest / (4 * arbeitsplaetze.size()), 1, 64);
    const std::size_t von = naechsteAufgabe;
    naechsteAufgabe += anzahl;
    const auto* arbeit = aufgabe;
    lock.unlock();
    bool ok = true;
    try {
        for (std::size_t i = von; i < von + anzahl && !abbruch; ++i) (*arbeit)(i);
    } catch (...) {
        Abbrechen(std::current_exception());
        ok = false;
    }
    lock.lock();
    if (ok && (offeneAufgaben -= anzahl) == 0) arbeitWach.notify_all();
}

void Hashwerk::Zustand::Bearbeite(std::vector<Strom*>& buendel, Arbeitsplatz& platz,
                                  std::unique_lock<std::mutex>& lock) {
    const Fertig* f = fertig;
    const Umfang u = umfang;
    lock.unlock();
    bool ok = true;
    std::array<bool, kBuendel> gewartet{};
    try {
        for (std::size_t i = 0; i < buendel.size(); ++i) {
            const std::optional<Digest> digest = Hashe(*buendel[i], platz, gewartet[i]);
            if (!abbruch) (*f)(buendel[i]->stelle, digest ? &*digest : nullptr);
        }
    } catch (...) {
        Abbrechen(std::current_exception());
        ok = false;
    }
    // After an error the files stay open with the work: a reader may still be asking for them.
    if (!ok) {
        lock.lock();
        return;
    }
    // Closed without the lock; only a full read from one stream may still have its reader
    // asking the drive for it, and waits for that under the lock.
    for (Strom* s : buendel)
        if (!(s->laufwerk->einStrom && u == Umfang::Voll)) s->datei = Deskriptor();
    lock.lock();
    std::array<Deskriptor, kBuendel> zu;
    int nochOffen = 0;
    Laufwerk* geweckt = nullptr;
    for (std::size_t i = 0; i < buendel.size(); ++i) {
        Laufwerk& lw = *buendel[i]->laufwerk;
        if (lw.einStrom && u == Umfang::Teil) Gelesen(*buendel[i], gewartet[i]);
        zu[i] = Freigeben(*buendel[i], lock);
        nochOffen += zu[i] ? 1 : 0;
        // Each drive's readers hear once that there is room again.
        if (&lw != geweckt) lw.wach.notify_one();
        geweckt = &lw;
    }
    // A descriptor counts until it is closed.
    Zurueckgegeben(static_cast<int>(buendel.size()) - nochOffen);
    offen -= buendel.size();
    if (offen == 0) arbeitWach.notify_all();
    if (nochOffen > 0) {
        lock.unlock();
        for (auto& d : zu) d = Deskriptor();
        lock.lock();
        Zurueckgegeben(nochOffen);
    }
}

std::optional<Digest> Hashwerk::Zustand::Hashe(Strom& s, Arbeitsplatz& platz, bool& gewartet) {
    const bool einStrom = s.laufwerk->einStrom;
    Lesen::Leser leser(einStrom);
    const int fd = s.datei.Get();
    if (umfang == Umfang::Teil) {
        auto digest = Lesen::TeilDigest(fd, s.groesse, platz.sha, platz.puffer.get(), leser);
        gewartet = leser.Gewartet();
        return digest;
    }
    // The hashing of one file reads only what its reader asked the drive for, unless the
    // drive's data is in memory: then no read of the worker goes to the drive.
    class StromFreigabe : public Lesen::Freigabe {
    public:
        StromFreigabe(Zustand& z, Strom& s) : z_(z), s_(s), strom_(s.laufwerk->strom) {}
        int64_t Bis(int64_t pos) override {
            if (strom_.Voraus()) return s_.groesse;
            std::unique_lock lock(z_.m);
            if (strom_.Nachtragen(s_, pos)) s_.laufwerk->wach.notify_all();
            z_.datenWach.wait(lock, [&] { return s_.angefordert > pos || strom_.Voraus() || z_.abbruch; });
            if (z_.abbruch) throw Abgebrochen("Abgebrochen");
            return strom_.Voraus() ? s_.groesse : s_.angefordert;
        }
        void Gehasht(int64_t pos, bool gewartet) override {
            // In memory, nothing to tell: the file's account is brought up to date when it has
            // to wait for its reader, or is given back.
            if (!gewartet && s_.gelesen && strom_.Voraus()) return;
            std::lock_guard lock(z_.m);
            const bool mehr = z_.Gelesen(s_, gewartet);
            if (strom_.Nachtragen(s_, pos) || mehr) s_.laufwerk->wach.notify_all();
        }

    private:
        Zustand& z_;
        Strom& s_;
        Lesestrom& strom_;
    } freigabe(*this, s);
    return Lesen::VollerDigest(fd, s.groesse, platz.sha, platz.puffer.get(), leser, stop,
                               einStrom ? &freigabe : nullptr);
}

// One stream: a read of s, and whether the reader may now open more. Under the lock.
bool Hashwerk::Zustand::Gelesen(Strom& s, bool gewartet) {
    const bool mehr = s.laufwerk->strom.Gelesen(s, gewartet);
    // Workers waiting for their reader may read on alone now.
    if (mehr) datenWach.notify_all();
    return mehr;
}

// Gives a hashed file's place back to its drive; the file, when still open, to be closed
// without the lock (the phase counts it until then). Under the lock.
Deskriptor Hashwerk::Zustand::Freigeben(Strom& s, std::unique_lock<std::mutex>& lock) {
    datenWach.wait(lock, [&] { return !s.imVorschub; });
    Laufwerk& lw = *s.laufwerk;
    if (lw.einStrom) lw.strom.Zurueck(s);
    lw.frei.push_back(&s);
    --lw.aktiv;
    return std::move(s.datei);
}

// ---- without threads ----------------------------------------------------------------------

// One file opened where the phase holds nothing else but the folder: no descriptor of its own
// to wait for, so it is tried again after a pause, for a while. Invalid when it cannot be read
// or is given up (then counted).
Deskriptor Hashwerk::Zustand::AlleinOeffnen(const Fund& fund, Lesen::OrdnerGriff* ordner) {
    for (;;) {
        bool ohneDeskriptor = false;
        Deskriptor datei = Lesen::Oeffnen(fund, ds, ordner && dateienGrenze >= 2 ? ordner : nullptr, &ohneDeskriptor);
        if (!ohneDeskriptor) {
            if (datei) geduld.Geklappt();
            return datei;
        }
        // First without the folder held open.
        if (ordner && ordner->Offen()) {
            ordner->Schliessen();
            continue;
        }
        if (!geduld.Warten(stop)) {
            ++nichtGeoeffnet;
            return datei;
        }
    }
}

void Hashwerk::Zustand::NacheinanderHashen(const Fertig& f) {
    Arbeitsplatz& platz = *arbeitsplaetze.front();
    Lesen::OrdnerGriff ordner;
    Lesen::Leser leser(false);
    for (auto& lw : laufwerke) {
        for (const std::size_t stelle : lw->reihe) {
            if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
            const Fund& fund = *kandidaten[dateien[stelle]];
            Deskriptor datei = AlleinOeffnen(fund, &ordner);
            std::optional<Digest> digest;
            if (datei && umfang == Umfang::Teil)
                digest = Lesen::TeilDigest(datei.Get(), fund.Groesse, platz.sha, platz.puffer.get(), leser);
            else if (datei)
                digest = Lesen::VollerDigest(datei.Get(), fund.Groesse, platz.sha, platz.puffer.get(), leser, stop,
                                             nullptr);
            f(stelle, digest ? &*digest : nullptr);
        }
    }
}

void Hashwerk::Zustand::FuerJeden(std::size_t anzahl, const std::function<void(std::size_t)>& arbeit) {
    Pruefen();
    if (anzahl == 0) return;
    if (nacheinander) {
        for (std::size_t i = 0; i < anzahl; ++i) {
            if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
            arbeit(i);
        }
        return;
    }
    {
        std::lock_guard lock(m);
        aufgabe = &arbeit;
        aufgaben = anzahl;
        naechsteAufgabe = 0;
        offeneAufgaben = anzahl;
    }
    arbeitWach.notify_all();
    Mitarbeiten();
    Pruefen();
}

// ---- public -------------------------------------------------------------------------------

Hashwerk::Hashwerk(const std::vector<FundPtr>& kandidaten, const Plattform::IDateiSystem& ds, const Leseplan& plan,
                   std::stop_token stop)
    : z_(std::make_unique<Zustand>(kandidaten, ds, plan, std::move(stop))) {
    z_->Starten();
}

Hashwerk::~Hashwerk() {
    z_->beiStop.reset();
    {
        std::lock_guard lock(z_->m);
        z_->ende = true;
    }
    z_->AlleWecken();
    z_->faeden.clear();
}

void Hashwerk::Hashen(std::span<const uint32_t> dateien, Umfang umfang, const Fertig& fertig) {
    Zustand& z = *z_;
    z.Pruefen();
    if (dateien.empty()) return;
    z.Einteilen(dateien, umfang);
    {
        std::lock_guard lock(z.m);
        z.dateien = dateien;
        z.umfang = umfang;
        z.offen = dateien.size();
        if (!z.nacheinander) z.fertig = &fertig;
    }
    if (z.nacheinander) {
        z.NacheinanderHashen(fertig);
        z.Vergessen();
        return;
    }
    {
        std::lock_guard lock(z.m);
        for (auto& lw : z.laufwerke) lw->wach.notify_all();
    }
    z.Mitarbeiten();
    z.Vergessen();
    z.Pruefen();
}

void Hashwerk::FuerJeden(std::size_t anzahl, const std::function<void(std::size_t)>& arbeit) {
    z_->FuerJeden(anzahl, arbeit);
}

Hashwerk::Datei::~Datei() {
    if (!werk_) return;
    fd_ = Deskriptor();
    werk_->z_->PlatzGeben();
}

Hashwerk::Datei Hashwerk::Oeffnen(uint32_t kandidat, bool& aufgegeben) {
    Zustand& z = *z_;
    aufgegeben = false;
    const Fund& fund = *z.kandidaten[kandidat];
    for (;;) {
        if (!z.PlatzNehmen()) throw Abgebrochen("Abgebrochen");
        {
            Datei datei;
            datei.werk_ = this;
            bool ohneDeskriptor = false;
            datei.fd_ = Lesen::Oeffnen(fund, z.ds, nullptr, &ohneDeskriptor);
            if (datei || !ohneDeskriptor) {
                if (datei) {
                    std::lock_guard lock(z.m);
                    z.geduld.Geklappt();
                }
                return datei;
            }
        }
        // The process has fewer than the share counted: given back, and tried again after a
        // pause, as long as the phase's patience lasts; then given up, and the rest with it.
        Uhr::time_point naechster;
        {
            std::lock_guard lock(z.m);
            const auto wann = z.geduld.Gescheitert(Uhr::now());
            if (!wann) {
                ++z.nichtGeoeffnet;
                aufgegeben = true;
                return {};
            }
            naechster = *wann;
        }
        if (z.stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        std::this_thread::sleep_until(naechster);
    }
}

int64_t Hashwerk::NichtGeoeffnet() const {
    std::lock_guard lock(z_->m);
    return z_->nichtGeoeffnet;
}

int Hashwerk::Kerne() {
    int n = 0;
    cpu_set_t menge;
    CPU_ZERO(&menge);
    if (::sched_getaffinity(0, sizeof menge, &menge) == 0) n = CPU_COUNT(&menge);
    if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(n, 1, kHoechstensKerne);
}

} // namespace Sortello::Kern::Duplikate
