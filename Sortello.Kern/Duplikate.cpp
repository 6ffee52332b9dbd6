#include "Sortello.Kern/Duplikate.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Parallel.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Pfadkette.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Sha256.h"
#include "Sortello.Kern/Text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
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

// Opens the found file without following a link and without waiting on a FIFO, and makes
// sure the descriptor is still the regular file of the size (and identity) found: an item
// swapped in since the walk is never read.
Datei OeffneGeprueft(const Fund& fund) {
    int fd = ::open(fund.Pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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

// Hands each running worker a workplace of its own; at most as many exist as workers ran
// at once.
class Werkbank {
public:
    class Platz {
    public:
        explicit Platz(Werkbank& bank) : bank_(bank), platz_(bank.Nimm()) {}
        ~Platz() { bank_.Zurueck(std::move(platz_)); }
        Platz(const Platz&) = delete;
        Platz& operator=(const Platz&) = delete;
        Arbeitsplatz& operator*() { return *platz_; }

    private:
        Werkbank& bank_;
        std::unique_ptr<Arbeitsplatz> platz_;
    };

private:
    std::unique_ptr<Arbeitsplatz> Nimm() {
        {
            std::lock_guard lock(sperre_);
            if (!frei_.empty()) {
                auto p = std::move(frei_.back());
                frei_.pop_back();
                return p;
            }
        }
        return std::make_unique<Arbeitsplatz>();
    }
    void Zurueck(std::unique_ptr<Arbeitsplatz> p) noexcept {
        std::lock_guard lock(sperre_);
        try {
            frei_.push_back(std::move(p));
        } catch (...) {
            // Could not keep it: the next worker makes a new one.
        }
    }

    std::mutex sperre_;
    std::vector<std::unique_ptr<Arbeitsplatz>> frei_;
};

std::optional<std::string> TeilHashMit(const Fund& fund, const Plattform::IDateiSystem& ds, Arbeitsplatz& platz) {
    if (!DarfLesen(fund, ds)) return std::nullopt;
    Datei datei = OeffneGeprueft(fund);
    if (!datei) return std::nullopt;
    unsigned char* puffer = platz.Puffer(kFenster);
    platz.sha.Neu();
    auto fenster = [&](int64_t offset, int64_t laenge) {
        while (laenge > 0) {
            auto stueck = static_cast<std::size_t>(std::min(laenge, kFenster));
            if (!LiesGanz(datei.Fd(), offset, puffer, stueck)) return false;
            platz.sha.Dazu(puffer, stueck);
            offset += static_cast<int64_t>(stueck);
            laenge -= static_cast<int64_t>(stueck);
        }
        return true;
    };
    const int64_t groesse = fund.Groesse;
    bool gelesen = groesse <= kTeilGrenze
                       ? fenster(0, groesse)
                       : fenster(0, kFenster) && fenster(groesse / 2 - kFenster / 2, kFenster) &&
                             fenster(groesse - kFenster, kFenster);
    if (!gelesen) return std::nullopt;
    return platz.sha.HexText();
}

std::optional<std::string> VollerHashMit(const Fund& fund, const Plattform::IDateiSystem& ds,
                                         const std::stop_token& stop, Arbeitsplatz& platz) {
    if (!DarfLesen(fund, ds)) return std::nullopt;
    Datei datei = OeffneGeprueft(fund);
    if (!datei) return std::nullopt;
    ::posix_fadvise(datei.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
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
    return platz.sha.HexText();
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
    std::unique_ptr<pcre2_match_data, TrefferFrei> treffer(pcre2_match_data_create_from_pattern(code, nullptr));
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
    return TeilHashMit(fund, dateiSystem, platz);
}

std::optional<std::string> VollerHash(const Fund& fund, const Plattform::IDateiSystem& dateiSystem,
                                      std::stop_token stop) {
    Arbeitsplatz platz;
    return VollerHashMit(fund, dateiSystem, stop, platz);
}

bool NurAnzeigen(std::string_view grund) { return grund == GrundNeuer || grund.starts_with(GrundGleichWie); }

bool InDownloads(std::string_view pfad, std::string_view heim) {
    return Schutzregeln::IstUnter(pfad, Pfad::Verbinden(heim, "Downloads"));
}

std::map<std::string, std::string> Vorschlagen(const std::vector<FundPtr>& dateien, const std::string& heim) {
    struct Kandidat {
        const Fund* fund;
        bool downloads;
        bool kopie;
        bool ohneCloud;
        Zeitpunkt datum;
        std::size_t laenge;
    };
    std::map<std::string, std::vector<Kandidat>> jeLaufwerk;
    for (const auto& f : dateien) {
        if (!f) continue;
        jeLaufwerk[f->Laufwerk].push_back(
            {f.get(), InDownloads(f->Pfad, heim), HatKopieNamen(f->Pfad), !f->Cloud, Datum(*f), Zeichen(f->Pfad)});
    }

    std::map<std::string, std::string> vorschlag;
    for (auto& [laufwerk, liste] : jeLaufwerk) {
        if (liste.size() < 2) continue;
        std::stable_sort(liste.begin(), liste.end(), [](const Kandidat& a, const Kandidat& b) {
            if (a.downloads != b.downloads) return !a.downloads;
            if (a.kopie != b.kopie) return !a.kopie;
            if (a.ohneCloud != b.ohneCloud) return !a.ohneCloud;
            if (a.datum != b.datum) return a.datum < b.datum;
            if (a.laenge != b.laenge) return a.laenge < b.laenge;
            return a.fund->Pfad < b.fund->Pfad;
        });
        const Kandidat& bleibt = liste.front();
        for (std::size_t i = 1; i < liste.size(); ++i) {
            const Kandidat& k = liste[i];
            std::string grund;
            if (k.downloads && !bleibt.downloads)
                grund = GrundDownloads;
            else if (k.kopie && !bleibt.kopie)
                grund = GrundKopieName;
            else if (!bleibt.ohneCloud && k.ohneCloud)
                grund = std::string(GrundCloud) + *bleibt.fund->Cloud;
            else if (k.datum > bleibt.datum)
                grund = GrundNeuer;
            else
                grund = std::string(GrundGleichWie) + (bleibt.fund->Ort.empty() ? "Heimordner" : bleibt.fund->Ort) + "»";
            vorschlag[k.fund->Pfad] = std::move(grund);
        }
    }
    return vorschlag;
}

std::vector<DuplikatGruppePtr> Finden(const std::vector<FundPtr>& kandidaten,
                                      const Plattform::IDateiSystem& dateiSystem,
                                      const std::string& heim, const HashFortschritt& fortschritt,
                                      std::stop_token stop, int32_t& klonGruppen) {
    klonGruppen = 0;

    // One file reached twice (two roots, two hard-link names) counts once; empty files never.
    struct IdHash {
        std::size_t operator()(const std::pair<int64_t, int64_t>& p) const noexcept {
            return std::hash<int64_t>{}(p.first) * 1000003u ^ std::hash<int64_t>{}(p.second);
        }
    };
    std::unordered_set<std::pair<int64_t, int64_t>, IdHash> gesehenId;
    std::unordered_set<std::string_view> gesehenPfad;
    std::map<int64_t, std::vector<FundPtr>> nachGroesse;
    for (const auto& f : kandidaten) {
        if (!f) continue;
        bool neu = f->Inode == 0 ? gesehenPfad.insert(f->Pfad).second : gesehenId.insert({f->Geraet, f->Inode}).second;
        if (!neu || f->Groesse <= 0) continue;
        nachGroesse[f->Groesse].push_back(f);
    }
    std::erase_if(nachGroesse, [](const auto& eintrag) { return eintrag.second.size() < 2; });

    int64_t geplant = 0;
    for (const auto& [groesse, liste] : nachGroesse)
        geplant += static_cast<int64_t>(liste.size()) * std::min(groesse, kTeilGrenze);
    std::atomic<int64_t> erledigt{0};

    // The receiver may keep a throttle without a lock: reports never overlap.
    std::mutex meldeSperre;
    auto melden = [&] {
        if (!fortschritt) return;
        std::lock_guard lock(meldeSperre);
        fortschritt(erledigt.load(), geplant);
    };

    Werkbank werkbank;
    // Files of one list that share a hash, in list order; only hashes shared by two or more.
    auto gleicheHashes = [](const std::vector<FundPtr>& liste, std::vector<std::optional<std::string>>& hashes) {
        std::unordered_map<std::string_view, std::size_t> index;
        std::vector<std::pair<std::string, std::vector<FundPtr>>> gruppen;
        for (std::size_t i = 0; i < liste.size(); ++i) {
            if (!hashes[i]) continue;
            auto [it, neu] = index.try_emplace(*hashes[i], gruppen.size());
            if (neu) gruppen.emplace_back(*hashes[i], std::vector<FundPtr>{});
            gruppen[it->second].second.push_back(liste[i]);
        }
        std::erase_if(gruppen, [](const auto& g) { return g.second.size() < 2; });
        return gruppen;
    };

    // Partial pass: only files whose windows agree are read in full.
    std::vector<std::vector<FundPtr>> teilGruppen;
    int64_t zusaetzlich = 0;
    for (const auto& eintrag : nachGroesse) {
        // Named references: clang before 16 refuses a lambda that captures a structured binding.
        const int64_t groesse = eintrag.first;
        const auto& liste = eintrag.second;
        if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        std::vector<std::optional<std::string>> hashes(liste.size());
        const int64_t schritt = std::min(groesse, kTeilGrenze);
        ParallelFuerJedes(liste.size(), kMaxArbeiter, stop, [&](std::size_t i) {
            Werkbank::Platz platz(werkbank);
            hashes[i] = TeilHashMit(*liste[i], dateiSystem, *platz);
            erledigt.fetch_add(schritt);
        });
        melden();
        for (auto& [hash, gruppe] : gleicheHashes(liste, hashes)) {
            zusaetzlich += static_cast<int64_t>(gruppe.size()) * groesse;
            teilGruppen.push_back(std::move(gruppe));
        }
    }
    geplant += zusaetzlich;

    // Full pass.
    struct Ergebnis {
        DuplikatGruppePtr gruppe;
        int64_t moeglich;
        std::string_view name;
    };
    std::vector<Ergebnis> ergebnisse;
    for (const auto& liste : teilGruppen) {
        if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        std::vector<std::optional<std::string>> hashes(liste.size());
        ParallelFuerJedes(liste.size(), kMaxArbeiter, stop, [&](std::size_t i) {
            {
                Werkbank::Platz platz(werkbank);
                hashes[i] = VollerHashMit(*liste[i], dateiSystem, stop, *platz);
            }
            erledigt.fetch_add(liste[i]->Groesse);
            melden();
        });
        for (auto& [hash, dateien] : gleicheHashes(liste, hashes)) {
            std::sort(dateien.begin(), dateien.end(), [](const FundPtr& a, const FundPtr& b) {
                int v = Text::VergleichOhneFall(a->Pfad, b->Pfad);
                return v != 0 ? v < 0 : a->Pfad < b->Pfad;
            });
            auto gruppe = std::make_shared<DuplikatGruppe>();
            gruppe->Vorschlag = Vorschlagen(dateien, heim);
            gruppe->Hash = std::move(hash);
            gruppe->Dateien = std::move(dateien);
            if (!gruppe->Vorschlag.empty()) {
                int64_t frei = 0;
                for (const auto& f : gruppe->Dateien)
                    if (gruppe->Vorschlag.contains(f->Pfad)) frei += f->Frei;
                // Clones share their storage: removing them would free next to nothing.
                if (frei < kKlonGrenze) {
                    ++klonGruppen;
                    continue;
                }
            }
            int64_t moeglich = gruppe->Moeglich();
            std::string_view name = Pfad::Name(gruppe->Dateien.front()->Pfad);
            ergebnisse.push_back({std::move(gruppe), moeglich, name});
        }
    }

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
