#include "Sortello.Kern/Duplikate.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Parallel.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Plattform/Pfadkette.h"
#include "Sortello.Kern/Plattform/Speicherart.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Sha256.h"
#include "Sortello.Kern/Text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <span>
#include <tuple>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Sortello::Kern::Duplikate {

namespace {

constexpr int64_t kFenster = 16 * 1024;
constexpr int64_t kTeilGrenze = 3 * kFenster;  // up to here the whole file is the window
constexpr std::size_t kBlock = 1024 * 1024;
constexpr int64_t kKlonGrenze = 64 * 1024;

// ---- reading -------------------------------------------------------------------------

class Datei {
public:
    explicit Datei(int fd) : fd_(fd) {}
    ~Datei() {
        if (fd_ >= 0) ::close(fd_);
    }
    Datei(Datei&& andere) noexcept : fd_(std::exchange(andere.fd_, -1)) {}
    Datei(const Datei&) = delete;
    Datei& operator=(const Datei&) = delete;
    Datei& operator=(Datei&&) = delete;
    int Fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The folder of the file read last, held open by one hashing worker: files of one folder
// mostly come one after the other, and opening each by its name in the open folder spares
// the kernel the walk along the whole path.
class OrdnerGriff {
public:
    ~OrdnerGriff() { Schliessen(); }
    // The open folder of path, or -1.
    int Fuer(std::string_view ordner) {
        if (fd_ >= 0 && ordner == pfad_) return fd_;
        Schliessen();
        pfad_.assign(ordner);
        do fd_ = ::open(pfad_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        while (fd_ < 0 && errno == EINTR);
        return fd_;
    }

private:
    void Schliessen() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string pfad_;
    int fd_ = -1;
};

// Opens the found file without following a link and without waiting on a FIFO, and makes
// sure the descriptor is still the regular file of the size (and identity) found: an item
// swapped in since the walk is never read.
Datei OeffneGeprueft(const Fund& fund, OrdnerGriff* ordner) {
    constexpr int kArt = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    const std::string_view pfad = fund.Pfad;
    const auto schnitt = pfad.rfind('/');
    if (ordner && schnitt != std::string_view::npos && schnitt + 1 < pfad.size()) {
        // The same lookup as for the whole path: the folder part as the kernel resolves it,
        // then the name without following a link.
        const int o = ordner->Fuer(schnitt == 0 ? std::string_view("/") : pfad.substr(0, schnitt));
        if (o >= 0) {
            do fd = ::openat(o, fund.Pfad.c_str() + schnitt + 1, kArt);
            while (fd < 0 && errno == EINTR);
        } else {
            fd = ::open(fund.Pfad.c_str(), kArt);
        }
    } else {
        fd = ::open(fund.Pfad.c_str(), kArt);
    }
    if (fd < 0 && errno == ENAMETOOLONG) {
        // Too long for one call: opened from its parent, reached one folder at a time.
        int fehler = 0;
        fd = Plattform::Pfadkette::Oeffnen(fund.Pfad, O_RDONLY | O_NONBLOCK | O_NOCTTY, fehler).Freigeben();
    }
    Datei datei(fd);
    if (!datei) return datei;
    struct stat st {};
    bool gleich = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == fund.Groesse &&
                  (fund.Inode == 0 || (static_cast<int64_t>(st.st_ino) == fund.Inode &&
                                       static_cast<int64_t>(st.st_dev) == fund.Geraet));
    if (!gleich) return Datei(-1);
    return datei;
}

// The check before a file is read. On this machine's own view it asks statx for exactly what
// the descriptor's fstat checks again after opening (a regular file of the size found; no
// file is ever online-only here), so only another view is asked.
bool DarfLesenVorOeffnen(const Fund& fund, const Plattform::IDateiSystem& ds) {
    if (ds.Kann().InfoWieOffeneDatei) return true;
    return DarfLesen(fund, ds);
}

// Fills the buffer from offset on; false when the file ends first or a read fails.
bool LiesGanz(int fd, int64_t offset, unsigned char* ziel, std::size_t anzahl) {
    while (anzahl > 0) {
        ssize_t n = ::pread(fd, ziel, anzahl, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        ziel += n;
        offset += n;
        anzahl -= static_cast<std::size_t>(n);
    }
    return true;
}

// What one hashing worker reuses from file to file: one digest context, one buffer.
struct Arbeitsplatz {
    Sha256 sha;
    OrdnerGriff ordner;
    std::unique_ptr<unsigned char[]> puffer;
    std::size_t groesse = 0;

    unsigned char* Puffer(std::size_t mindestens) {
        if (groesse < mindestens) {
            puffer = std::make_unique_for_overwrite<unsigned char[]>(mindestens);
            groesse = mindestens;
        }
        return puffer.get();
    }
};

using Digest = Sha256::Digest;

std::optional<Digest> TeilDigest(const Fund& fund, const Plattform::IDateiSystem& ds, Arbeitsplatz& platz) {
    if (!DarfLesenVorOeffnen(fund, ds)) return std::nullopt;
    Datei datei = OeffneGeprueft(fund, &platz.ordner);
    if (!datei) return std::nullopt;
    // One read per window, and one for a small file as a whole; the digest is the same as
    // for 16 KiB pieces.
    unsigned char* puffer = platz.Puffer(static_cast<std::size_t>(kTeilGrenze));
    platz.sha.Neu();
    const int64_t groesse = fund.Groesse;
    if (groesse <= kTeilGrenze) {
        if (!LiesGanz(datei.Fd(), 0, puffer, static_cast<std::size_t>(groesse))) return std::nullopt;
        platz.sha.Dazu(puffer, static_cast<std::size_t>(groesse));
    } else {
        for (int64_t offset : {int64_t{0}, groesse / 2 - kFenster / 2, groesse - kFenster}) {
            if (!LiesGanz(datei.Fd(), offset, puffer, static_cast<std::size_t>(kFenster))) return std::nullopt;
            platz.sha.Dazu(puffer, static_cast<std::size_t>(kFenster));
        }
    }
    return platz.sha.Fertig();
}

std::optional<Digest> VollerDigest(const Fund& fund, const Plattform::IDateiSystem& ds, const std::stop_token& stop,
                                   Arbeitsplatz& platz) {
    if (!DarfLesenVorOeffnen(fund, ds)) return std::nullopt;
    Datei datei = OeffneGeprueft(fund, &platz.ordner);
    if (!datei) return std::nullopt;
    if (fund.Groesse > static_cast<int64_t>(kBlock)) ::posix_fadvise(datei.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    unsigned char* puffer = platz.Puffer(kBlock);
    platz.sha.Neu();
    int64_t laenge = 0;
    for (;;) {
        ssize_t n = ::read(datei.Fd(), puffer, kBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        platz.sha.Dazu(puffer, static_cast<std::size_t>(n));
        laenge += n;
        // A file still growing is already known to differ: no need to read it to its end.
        if (laenge > fund.Groesse) return std::nullopt;
    }
    if (laenge != fund.Groesse) return std::nullopt;
    return platz.sha.Fertig();
}

// ---- copy pattern --------------------------------------------------------------------

struct CodeFrei {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct TrefferFrei {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

const pcre2_code* KopieMusterCode() {
    static const std::unique_ptr<pcre2_code, CodeFrei> code = [] {
        int fehler = 0;
        PCRE2_SIZE stelle = 0;
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(KopieMusterText.data()), KopieMusterText.size(),
                                      PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP, &fehler, &stelle, nullptr);
        if (!c) throw std::logic_error("Kopie-Muster ungültig");
        return std::unique_ptr<pcre2_code, CodeFrei>(c);
    }();
    return code.get();
}

// ---- proposal ------------------------------------------------------------------------

Zeitpunkt Datum(const Fund& f) { return f.Hinzugefuegt ? *f.Hinzugefuegt : f.Geaendert; }

// Length in characters (code points) of UTF-8 text; a broken byte counts as one.
std::size_t Zeichen(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

// ---- public --------------------------------------------------------------------------

bool KopieMuster(std::string_view text) {
    std::string gueltig;
    if (!Text::IstGueltigesUtf8(text)) {
        gueltig = Text::GueltigesUtf8(text);
        text = gueltig;
    }
    const pcre2_code* code = KopieMusterCode();
    // Asked once per file of every group: one match block per thread, not one per call.
    thread_local const std::unique_ptr<pcre2_match_data, TrefferFrei> treffer(
        pcre2_match_data_create_from_pattern(code, nullptr));
    if (!treffer) throw std::bad_alloc();
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, treffer.get(), nullptr);
    return rc >= 0;
}

bool HatKopieNamen(std::string_view pfad) {
    std::string_view name = Pfad::Name(pfad);
    std::size_t punkt = name.rfind('.');
    if (punkt != std::string_view::npos && punkt > 0) name = name.substr(0, punkt);
    return KopieMuster(name);
}

bool DarfLesen(const Fund& fund, const Plattform::IDateiSystem& dateiSystem) {
    Plattform::DateiInfo info;
    if (!dateiSystem.Info(fund.Pfad, info)) return false;
    return info.Art == Plattform::DateiArt::Datei && !info.NurOnline && info.Groesse == fund.Groesse;
}

std::optional<std::string> TeilHash(const Fund& fund, const Plattform::IDateiSystem& dateiSystem) {
    Arbeitsplatz platz;
    auto digest = TeilDigest(fund, dateiSystem, platz);
    if (!digest) return std::nullopt;
    return Sha256::Hex(*digest);
}

std::optional<std::string> VollerHash(const Fund& fund, const Plattform::IDateiSystem& dateiSystem,
                                      std::stop_token stop) {
    Arbeitsplatz platz;
    auto digest = VollerDigest(fund, dateiSystem, stop, platz);
    if (!digest) return std::nullopt;
    return Sha256::Hex(*digest);
}

bool NurAnzeigen(std::string_view grund) { return grund == GrundNeuer || grund.starts_with(GrundGleichWie); }

bool InDownloads(std::string_view pfad, std::string_view heim) {
    return Schutzregeln::IstUnter(pfad, Pfad::Verbinden(heim, "Downloads"));
}

Vorschlaege Vorschlagen(const std::vector<FundPtr>& dateien, const std::string& heim) {
    // What decides which copy stays; the copy first in this order stays, per drive.
    struct Merkmale {
        bool downloads;
        bool kopie;
        bool ohneCloud;
        Zeitpunkt datum;
        std::size_t laenge;
    };
    const std::string downloads = Pfad::Verbinden(heim, "Downloads");
    auto merkmale = [&](const Fund& f) {
        return Merkmale{Schutzregeln::IstUnter(f.Pfad, downloads), HatKopieNamen(f.Pfad), !f.Cloud, Datum(f),
                        Zeichen(f.Pfad)};
    };
    auto vor = [](const Merkmale& a, const Fund& fa, const Merkmale& b, const Fund& fb) {
        if (a.downloads != b.downloads) return !a.downloads;
        if (a.kopie != b.kopie) return !a.kopie;
        if (a.ohneCloud != b.ohneCloud) return !a.ohneCloud;
        if (a.datum != b.datum) return a.datum < b.datum;
        if (a.laenge != b.laenge) return a.laenge < b.laenge;
        return fa.Pfad < fb.Pfad;
    };

    // One pass finds each drive's copy that stays: the first of the smallest in list order,
    // as a stable sort would put it in front, without sorting or holding every copy's traits.
    struct Bleibt {
        uint32_t datei;
        uint32_t anzahl;
        Merkmale m;
    };
    std::map<std::string_view, Bleibt> jeLaufwerk;
    std::vector<uint8_t> marken(dateien.size(), 0);  // downloads, copy name: needed again for the reason
    for (std::size_t i = 0; i < dateien.size(); ++i) {
        const Fund* f = dateien[i].get();
        if (!f) continue;
        const Merkmale m = merkmale(*f);
        marken[i] = static_cast<uint8_t>((m.downloads ? 1 : 0) | (m.kopie ? 2 : 0));
        auto [it, neu] = jeLaufwerk.try_emplace(f->Laufwerk, Bleibt{static_cast<uint32_t>(i), 0, m});
        ++it->second.anzahl;
        if (!neu && vor(m, *f, it->second.m, *dateien[it->second.datei])) {
            it->second.datei = static_cast<uint32_t>(i);
            it->second.m = m;
        }
    }

    // (file, reason) of every other copy; the reasons are shared, most copies of a drive have
    // the same one.
    std::vector<std::string> texte;
    std::size_t zahl = 0;
    for (const auto& [laufwerk, b] : jeLaufwerk)
        if (b.anzahl >= 2) zahl += b.anzahl - 1;
    std::vector<std::pair<uint32_t, uint32_t>> gruende;
    gruende.reserve(zahl);
    enum { Downloads, KopieName, Cloud, Neuer, GleichWie, Arten };
    std::map<std::string_view, std::array<uint32_t, Arten>> nummern;  // per drive: kind -> text
    auto text = [&](const Bleibt& bleibt, std::string_view laufwerk, int art) {
        auto [it, neu] = nummern.try_emplace(laufwerk);
        if (neu) it->second.fill(UINT32_MAX);
        uint32_t& nummer = it->second[static_cast<std::size_t>(art)];
        if (nummer == UINT32_MAX) {
            const Fund& b = *dateien[bleibt.datei];
            std::string t;
            switch (art) {
            case Downloads: t = GrundDownloads; break;
            case KopieName: t = GrundKopieName; break;
            case Cloud: t = std::string(GrundCloud) + *b.Cloud; break;
            case Neuer: t = GrundNeuer; break;
            default: t = std::string(GrundGleichWie) + (b.Ort.empty() ? "Heimordner" : b.Ort) + "»";
            }
            auto gleich = std::find(texte.begin(), texte.end(), t);
            nummer = static_cast<uint32_t>(gleich - texte.begin());
            if (gleich == texte.end()) texte.push_back(std::move(t));
        }
        return nummer;
    };
    for (std::size_t i = 0; i < dateien.size(); ++i) {
        const Fund* f = dateien[i].get();
        if (!f) continue;
        const Bleibt& bleibt = jeLaufwerk.find(f->Laufwerk)->second;
        if (bleibt.anzahl < 2 || bleibt.datei == i) continue;
        const bool kDownloads = marken[i] & 1, kKopie = marken[i] & 2;
        int art = GleichWie;
        if (kDownloads && !bleibt.m.downloads)
            art = Downloads;
        else if (kKopie && !bleibt.m.kopie)
            art = KopieName;
        else if (!bleibt.m.ohneCloud && !f->Cloud)
            art = Cloud;
        else if (Datum(*f) > bleibt.m.datum)
            art = Neuer;
        gruende.emplace_back(static_cast<uint32_t>(i), text(bleibt, f->Laufwerk, art));
    }
    std::vector<uint8_t>().swap(marken);

    // Path order. The same path given twice (only a caller's list can hold that) keeps the
    // reason of the copy judged last: drives in text order, within a drive in the order of
    // the judgement, then in list order.
    auto spaeter = [&](uint32_t a, uint32_t b) {
        const Fund& fa = *dateien[a];
        const Fund& fb = *dateien[b];
        if (fa.Laufwerk != fb.Laufwerk) return fa.Laufwerk.Text() > fb.Laufwerk.Text();
        const Merkmale ma = merkmale(fa), mb = merkmale(fb);
        if (vor(mb, fb, ma, fa)) return true;
        if (vor(ma, fa, mb, fb)) return false;
        return a > b;
    };
    std::sort(gruende.begin(), gruende.end(), [&](const auto& a, const auto& b) {
        const std::string& pa = dateien[a.first]->Pfad;
        const std::string& pb = dateien[b.first]->Pfad;
        if (int v = pa.compare(pb); v != 0) return v < 0;
        return a.first != b.first && spaeter(a.first, b.first);
    });
    // Now the first of each path is the one that counts.
    std::size_t eindeutig = 0;
    for (std::size_t i = 0; i < gruende.size(); ++i)
        eindeutig += i == 0 || dateien[gruende[i - 1].first]->Pfad != dateien[gruende[i].first]->Pfad;
    std::vector<Vorschlaege::Eintrag> eintraege;
    eintraege.reserve(eindeutig);
    for (std::size_t i = 0; i < gruende.size(); ++i) {
        if (i > 0 && dateien[gruende[i - 1].first]->Pfad == dateien[gruende[i].first]->Pfad) continue;
        const FundPtr& f = dateien[gruende[i].first];
        eintraege.push_back({std::shared_ptr<const std::string>(f, &f->Pfad), gruende[i].second});
    }
    return Vorschlaege(std::move(eintraege), std::move(texte));
}

namespace {

// The case-blind path order of a group's files, each path folded once instead of once per
// comparison; paths equal but for case by their exact bytes. A path that folding leaves as
// it is (no capital, nothing but ASCII) is its own key; the others are folded into one
// shared buffer.
void SortiereNachPfad(std::vector<FundPtr>& dateien) {
    auto brauchtFalten = [](std::string_view p) {
        return std::any_of(p.begin(), p.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
        });
    };
    std::size_t zuFalten = 0, laenge = 0;
    for (const auto& f : dateien)
        if (brauchtFalten(f->Pfad)) {
            ++zuFalten;
            laenge += f->Pfad.size();
        }
    std::string puffer;
    puffer.reserve(laenge);
    std::vector<std::pair<uint32_t, std::size_t>> gefaltet;  // (file, start in puffer)
    gefaltet.reserve(zuFalten);
    std::vector<std::string_view> schluessel(dateien.size());
    for (std::size_t i = 0; i < dateien.size(); ++i) {
        const std::string& p = dateien[i]->Pfad;
        if (brauchtFalten(p)) {
            gefaltet.emplace_back(static_cast<uint32_t>(i), puffer.size());
            Text::FaltenNach(p, puffer);
        } else {
            schluessel[i] = p;
        }
    }
    // The buffer is complete: only now do its views stay valid.
    for (std::size_t k = 0; k < gefaltet.size(); ++k) {
        const std::size_t anfang = gefaltet[k].second;
        const std::size_t ende = k + 1 < gefaltet.size() ? gefaltet[k + 1].second : puffer.size();
        schluessel[gefaltet[k].first] = std::string_view(puffer).substr(anfang, ende - anfang);
    }
    std::vector<uint32_t> reihe(dateien.size());  // new place -> old place
    for (std::size_t i = 0; i < reihe.size(); ++i) reihe[i] = static_cast<uint32_t>(i);
    std::sort(reihe.begin(), reihe.end(), [&](uint32_t a, uint32_t b) {
        if (int v = schluessel[a].compare(schluessel[b]); v != 0) return v < 0;
        return dateien[a]->Pfad < dateien[b]->Pfad;
    });
    // Put in order in place, one cycle of the permutation at a time.
    for (uint32_t k = 0; k < reihe.size(); ++k) {
        if (reihe[k] == k) continue;
        FundPtr erster = std::move(dateien[k]);
        uint32_t j = k;
        while (reihe[j] != k) {
            const uint32_t von = reihe[j];
            dateien[j] = std::move(dateien[von]);
            reihe[j] = j;
            j = von;
        }
        dateien[j] = std::move(erster);
        reihe[j] = j;
    }
}

// One candidate of a size group while the duplicate phase runs.
struct Kandidat {
    Digest digest{};      // the partial digest, then the full one
    uint32_t quelle = 0;  // index in the candidate list
    uint32_t gruppe = 0;  // size group, then partial group
    uint16_t laufwerk = 0;
    bool gelesen = false; // digest holds a hash
};

struct Groessengruppe {
    int64_t groesse;
    uint32_t anfang;
    uint32_t anzahl;
    uint32_t offen;
};

struct Teilgruppe {
    int64_t groesse;
    std::vector<uint32_t> dateien;  // in list order
    uint32_t offen;
};

// One drive's share of the work: how many of its files may be read at once, its files
// waiting for the partial hash (in list order) and those waiting for the full one (largest
// first, so that no large file starts last).
struct Laufwerksarbeit {
    int64_t geraet = 0;
    int grenze = 1;
    int aktiv = 0;
    std::vector<uint32_t> teil;
    std::size_t naechsterTeil = 0;
    std::priority_queue<std::pair<int64_t, int64_t>> voll;  // (size, -file)

    bool Frei() const { return aktiv < grenze; }
    bool HatTeil() const { return naechsterTeil < teil.size(); }
};

// Calls jeGruppe for each set of two or more files with the same hash, each set in list
// order. Sorted by the hash's first four bytes and the place in the list, packed into one
// number: a set of 100,000 equal hashes would otherwise cost a full comparison at every
// step of the sort, and a pair would take twice the room.
template <typename F>
void NachDigest(const std::vector<Kandidat>& alle, const std::vector<uint32_t>& indizes, F&& jeGruppe) {
    // indizes come in list order. Most sets are one group already (every file read, one
    // hash): they need neither a sort nor its keys.
    const bool eineGruppe = std::all_of(indizes.begin(), indizes.end(), [&](uint32_t i) {
        return alle[i].gelesen && alle[i].digest == alle[indizes.front()].digest;
    });
    if (eineGruppe) {
        if (indizes.size() >= 2) jeGruppe(std::span<const uint32_t>(indizes.data(), indizes.size()));
        return;
    }
    std::vector<uint64_t> schluessel;
    schluessel.reserve(indizes.size());
    for (uint32_t i : indizes) {
        if (!alle[i].gelesen) continue;
        uint32_t anfang = 0;
        std::memcpy(&anfang, alle[i].digest.data(), sizeof anfang);
        schluessel.push_back(static_cast<uint64_t>(anfang) << 32 | i);
    }
    std::sort(schluessel.begin(), schluessel.end());
    std::vector<uint32_t> lauf, rest;
    for (std::size_t i = 0; i < schluessel.size();) {
        std::size_t j = i + 1;
        while (j < schluessel.size() && schluessel[j] >> 32 == schluessel[i] >> 32) ++j;
        if (j - i >= 2) {
            lauf.clear();
            for (std::size_t k = i; k < j; ++k) lauf.push_back(static_cast<uint32_t>(schluessel[k]));
            // The rest of the hash decides; almost always it agrees at once.
            while (lauf.size() >= 2) {
                const Digest& erster = alle[lauf.front()].digest;
                rest.clear();
                std::size_t gleich = 0;
                for (uint32_t k : lauf) {
                    if (alle[k].digest == erster)
                        lauf[gleich++] = k;
                    else
                        rest.push_back(k);
                }
                lauf.resize(gleich);
                if (lauf.size() >= 2) jeGruppe(std::span<const uint32_t>(lauf.data(), lauf.size()));
                lauf.swap(rest);
            }
        }
        i = j;
    }
}

} // namespace

std::vector<DuplikatGruppePtr> Finden(const std::vector<FundPtr>& kandidaten,
                                      const Plattform::IDateiSystem& dateiSystem,
                                      const std::string& heim, const HashFortschritt& fortschritt,
                                      std::stop_token stop, int32_t& klonGruppen) {
    std::optional<std::string> tabelle;
    return Finden(kandidaten, dateiSystem, heim, fortschritt, stop, klonGruppen, [&](int64_t geraet) {
        if (!tabelle) tabelle = Plattform::Mounts::TabellenText();
        return Plattform::Speicherart::Leser(Plattform::Speicherart::ArtVon(geraet, *tabelle));
    });
}

std::vector<DuplikatGruppePtr> Finden(const std::vector<FundPtr>& kandidaten,
                                      const Plattform::IDateiSystem& dateiSystem,
                                      const std::string& heim, const HashFortschritt& fortschritt,
                                      std::stop_token stop, int32_t& klonGruppen, const LeserJeGeraet& leser) {
    klonGruppen = 0;

    // One file reached twice (two roots, two hard-link names) counts once, the first in list
    // order; empty files never. Sorted keys instead of hash sets: no node per file.
    std::vector<char> behalten(kandidaten.size(), 0);
    {
        struct Id {
            int64_t geraet, inode;
            uint32_t i;
        };
        std::vector<Id> ids;
        std::vector<std::pair<std::string_view, uint32_t>> pfade;
        for (uint32_t i = 0; i < kandidaten.size(); ++i) {
            const auto& f = kandidaten[i];
            if (!f) continue;
            if (f->Inode == 0)
                pfade.emplace_back(f->Pfad, i);
            else
                ids.push_back({f->Geraet, f->Inode, i});
        }
        std::sort(ids.begin(), ids.end(), [](const Id& a, const Id& b) {
            return std::tie(a.geraet, a.inode, a.i) < std::tie(b.geraet, b.inode, b.i);
        });
        for (std::size_t k = 0; k < ids.size(); ++k)
            if (k == 0 || ids[k].geraet != ids[k - 1].geraet || ids[k].inode != ids[k - 1].inode) behalten[ids[k].i] = 1;
        std::sort(pfade.begin(), pfade.end());
        for (std::size_t k = 0; k < pfade.size(); ++k)
            if (k == 0 || pfade[k].first != pfade[k - 1].first) behalten[pfade[k].second] = 1;
    }

    // Size groups, smallest size first, each in list order.
    std::vector<std::pair<int64_t, uint32_t>> nachGroesse;
    for (uint32_t i = 0; i < kandidaten.size(); ++i)
        if (behalten[i] && kandidaten[i]->Groesse > 0) nachGroesse.emplace_back(kandidaten[i]->Groesse, i);
    std::vector<char>().swap(behalten);
    std::sort(nachGroesse.begin(), nachGroesse.end());

    // Only sizes shared by two or more files are kept: counted first, for a list of the
    // exact length.
    std::size_t behalteneAnzahl = 0;
    for (std::size_t i = 0; i < nachGroesse.size();) {
        std::size_t j = i + 1;
        while (j < nachGroesse.size() && nachGroesse[j].first == nachGroesse[i].first) ++j;
        if (j - i >= 2) behalteneAnzahl += j - i;
        i = j;
    }
    std::vector<Kandidat> alle;
    alle.reserve(behalteneAnzahl);
    std::vector<Groessengruppe> groessen;
    std::vector<Laufwerksarbeit> laufwerke;
    int64_t geplantAnfang = 0;
    for (std::size_t i = 0; i < nachGroesse.size();) {
        std::size_t j = i + 1;
        while (j < nachGroesse.size() && nachGroesse[j].first == nachGroesse[i].first) ++j;
        if (j - i >= 2) {
            const int64_t groesse = nachGroesse[i].first;
            groessen.push_back({groesse, static_cast<uint32_t>(alle.size()), static_cast<uint32_t>(j - i),
                                static_cast<uint32_t>(j - i)});
            geplantAnfang += static_cast<int64_t>(j - i) * std::min(groesse, kTeilGrenze);
            for (std::size_t k = i; k < j; ++k) {
                Kandidat c;
                c.quelle = nachGroesse[k].second;
                c.gruppe = static_cast<uint32_t>(groessen.size() - 1);
                const int64_t geraet = kandidaten[c.quelle]->Geraet;
                auto lw = std::find_if(laufwerke.begin(), laufwerke.end(),
                                       [&](const Laufwerksarbeit& l) { return l.geraet == geraet; });
                if (lw == laufwerke.end()) {
                    Laufwerksarbeit neu;
                    neu.geraet = geraet;
                    neu.grenze = std::clamp(leser ? leser(geraet) : kMaxArbeiter, 1, kMaxArbeiter);
                    laufwerke.push_back(std::move(neu));
                    lw = laufwerke.end() - 1;
                }
                c.laufwerk = static_cast<uint16_t>(lw - laufwerke.begin());
                lw->teil.push_back(static_cast<uint32_t>(alle.size()));
                alle.push_back(c);
            }
        }
        i = j;
    }
    std::vector<std::pair<int64_t, uint32_t>>().swap(nachGroesse);
    if (groessen.empty()) return {};
    if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");

    // One pool for the whole phase. The partial hashes of every size group flow through it;
    // a partial group's full hashes are queued as soon as its partial hashes are known.
    // Whatever the order of the work, every group, proposal and total comes out as if the
    // groups had been hashed one after the other: groups are formed in list order and the
    // final order is total.
    std::mutex sperre;
    std::condition_variable_any wartend;
    bool abbruch = false;
    std::size_t offen = alle.size();  // tasks queued or running, with their follow-up
    std::vector<std::unique_ptr<Teilgruppe>> teilGruppen;
    std::vector<std::vector<uint32_t>> zuEnde;  // groups of small files whose hashes are all known

    std::atomic<int64_t> erledigt{0};
    std::atomic<int64_t> geplant{geplantAnfang};
    // The receiver may keep a throttle without a lock: reports never overlap.
    std::mutex meldeSperre;
    auto melden = [&] {
        if (!fortschritt) return;
        std::lock_guard lock(meldeSperre);
        fortschritt(erledigt.load(), geplant.load());
    };

    struct Ergebnis {
        DuplikatGruppePtr gruppe;
        int64_t moeglich;
        std::string_view name;
    };
    std::mutex ergebnisSperre;
    std::vector<Ergebnis> ergebnisse;
    std::atomic<int32_t> klone{0};

    // The files of one partial group whose full hashes agree make a set. Only noted here: the
    // groups and their proposals are built once the hashing is over and its table is gone,
    // so that a search of many small files never holds both.
    struct Satz {
        std::vector<uint32_t> dateien;  // in the candidate list, in list order
        Digest digest;
    };
    std::mutex satzSperre;
    std::vector<Satz> saetze;
    auto abschliessen = [&](const std::vector<uint32_t>& dateien) {
        NachDigest(alle, dateien, [&](std::span<const uint32_t> gleiche) {
            Satz satz;
            satz.dateien.reserve(gleiche.size());
            for (uint32_t i : gleiche) satz.dateien.push_back(alle[i].quelle);
            satz.digest = alle[gleiche.front()].digest;
            std::lock_guard lock(satzSperre);
            saetze.push_back(std::move(satz));
        });
    };
    auto bauen = [&](Satz& satz) {
        auto gruppe = std::make_shared<DuplikatGruppe>();
        gruppe->Dateien.reserve(satz.dateien.size());
        for (uint32_t q : satz.dateien) gruppe->Dateien.push_back(kandidaten[q]);
        std::vector<uint32_t>().swap(satz.dateien);
        SortiereNachPfad(gruppe->Dateien);
        gruppe->Hash = Sha256::Hex(satz.digest);
        gruppe->Vorschlag = Vorschlagen(gruppe->Dateien, heim);
        if (!gruppe->Vorschlag.empty()) {
            int64_t frei = 0;
            for (const auto& f : gruppe->Dateien)
                if (gruppe->Vorschlag.contains(f->Pfad)) frei += f->Frei;
            // Clones share their storage: removing them would free next to nothing.
            if (frei < kKlonGrenze) {
                ++klone;
                return;
            }
        }
        const int64_t moeglich = gruppe->Moeglich();
        const std::string_view name = Pfad::Name(gruppe->Dateien.front()->Pfad);
        std::lock_guard lock(ergebnisSperre);
        ergebnisse.push_back({std::move(gruppe), moeglich, name});
    };

    // A size group whose partial hashes are all known: its partial groups, and their full
    // hashes queued. Up to 48 KiB the partial hash already covered the whole file, so it is
    // the full hash. Called without the lock; takes it to queue.
    auto teilFertig = [&](const Groessengruppe& g, std::unique_lock<std::mutex>& lock) {
        std::vector<uint32_t> indizes(g.anzahl);
        for (uint32_t k = 0; k < g.anzahl; ++k) indizes[k] = g.anfang + k;
        std::vector<std::vector<uint32_t>> gefunden;
        NachDigest(alle, std::move(indizes), [&](std::span<const uint32_t> gleiche) {
            std::vector<uint32_t> dateien(gleiche.begin(), gleiche.end());
            std::sort(dateien.begin(), dateien.end());
            gefunden.push_back(std::move(dateien));
        });
        int64_t dazu = 0;
        for (const auto& d : gefunden) dazu += static_cast<int64_t>(d.size()) * g.groesse;
        if (g.groesse <= kTeilGrenze) {
            geplant += dazu;
            erledigt += dazu;
            if (gefunden.empty()) return;
            // Each group is finished by whichever worker is free: one size group of many
            // small files can hold many large groups.
            lock.lock();
            offen += gefunden.size();
            for (auto& d : gefunden) zuEnde.push_back(std::move(d));
            lock.unlock();
            wartend.notify_all();
            return;
        }
        lock.lock();
        geplant += dazu;
        for (auto& d : gefunden) {
            const auto nummer = static_cast<uint32_t>(teilGruppen.size());
            for (uint32_t i : d) {
                alle[i].gruppe = nummer;
                laufwerke[alle[i].laufwerk].voll.emplace(g.groesse, -static_cast<int64_t>(i));
            }
            offen += d.size();
            auto t = std::make_unique<Teilgruppe>();
            t->groesse = g.groesse;
            t->offen = static_cast<uint32_t>(d.size());
            t->dateien = std::move(d);
            teilGruppen.push_back(std::move(t));
        }
        lock.unlock();
        wartend.notify_all();
    };

    // The next file to read: partial hashes first (they are small and decide the plan),
    // then the largest waiting full hash, each only on a drive with a reader free.
    auto naechste = [&](uint32_t& datei, bool& voll) {
        if (!zuEnde.empty()) return true;
        for (auto& lw : laufwerke) {
            if (lw.Frei() && lw.HatTeil()) {
                datei = lw.teil[lw.naechsterTeil++];
                // Handed out entirely: the list goes now, not with the phase.
                if (!lw.HatTeil()) {
                    std::vector<uint32_t>().swap(lw.teil);
                    lw.naechsterTeil = 0;
                }
                voll = false;
                ++lw.aktiv;
                return true;
            }
        }
        Laufwerksarbeit* bestes = nullptr;
        for (auto& lw : laufwerke)
            if (lw.Frei() && !lw.voll.empty() && (!bestes || lw.voll.top() > bestes->voll.top())) bestes = &lw;
        if (!bestes) return false;
        datei = static_cast<uint32_t>(-bestes->voll.top().second);
        bestes->voll.pop();
        voll = true;
        ++bestes->aktiv;
        return true;
    };

    auto arbeit = [&] {
        Arbeitsplatz platz;
        std::unique_lock lock(sperre);
        for (;;) {
            uint32_t datei = 0;
            bool voll = false;
            bool genommen = false;
            auto bereit = [&] {
                if (abbruch || offen == 0) return true;
                genommen = naechste(datei, voll);
                return genommen;
            };
            // A stop leaves at once; a file taken in the last check is simply not read.
            if (stop.stop_requested() || !wartend.wait(lock, stop, bereit) || !genommen || stop.stop_requested())
                return;
            if (!zuEnde.empty()) {
                std::vector<uint32_t> dateien = std::move(zuEnde.back());
                zuEnde.pop_back();
                lock.unlock();
                abschliessen(dateien);
                lock.lock();
                --offen;
                lock.unlock();
                wartend.notify_all();
                lock.lock();
                continue;
            }
            lock.unlock();
            Kandidat& k = alle[datei];
            const Fund& fund = *kandidaten[k.quelle];
            std::optional<Digest> digest =
                voll ? VollerDigest(fund, dateiSystem, stop, platz) : TeilDigest(fund, dateiSystem, platz);
            k.gelesen = digest.has_value();
            if (digest) k.digest = *digest;
            erledigt += voll ? fund.Groesse : std::min(fund.Groesse, kTeilGrenze);
            if (voll) melden();

            lock.lock();
            --laufwerke[k.laufwerk].aktiv;
            if (voll) {
                Teilgruppe& t = *teilGruppen[k.gruppe];
                if (--t.offen == 0) {
                    lock.unlock();
                    abschliessen(t.dateien);
                    std::vector<uint32_t>().swap(t.dateien);
                    lock.lock();
                }
            } else {
                Groessengruppe& g = groessen[k.gruppe];
                if (--g.offen == 0) {
                    lock.unlock();
                    teilFertig(g, lock);
                    melden();
                    lock.lock();
                }
            }
            --offen;
            lock.unlock();
            wartend.notify_all();
            lock.lock();
        }
    };

    int leserGesamt = 0;
    for (const auto& lw : laufwerke) leserGesamt += lw.grenze;
    const int arbeiter = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::min(leserGesamt, kMaxArbeiter)), alle.size()));
    Gemeinsam(arbeiter, arbeit, [&] {
        {
            std::lock_guard lock(sperre);
            abbruch = true;
        }
        wartend.notify_all();
    });
    if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
    std::vector<Kandidat>().swap(alle);
    teilGruppen.clear();
    laufwerke.clear();
    ParallelFuerJedes(saetze.size(), arbeiter, stop, [&](std::size_t i) { bauen(saetze[i]); });
    klonGruppen = klone.load();

    std::sort(ergebnisse.begin(), ergebnisse.end(), [](const Ergebnis& a, const Ergebnis& b) {
        if (a.moeglich != b.moeglich) return a.moeglich > b.moeglich;
        int v = Text::VergleichOhneFall(a.name, b.name);
        if (v != 0) return v < 0;
        if (a.name != b.name) return a.name < b.name;
        return a.gruppe->Hash < b.gruppe->Hash;
    });
    std::vector<DuplikatGruppePtr> gruppen;
    gruppen.reserve(ergebnisse.size());
    for (auto& e : ergebnisse) gruppen.push_back(std::move(e.gruppe));
    return gruppen;
}

} // namespace Sortello::Kern::Duplikate
