#include "Sortello.Kern/Suche.h"

#include "Sortello.Kern/Bereich.h"
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FristSonde.h"
#include "Sortello.Kern/Plattform/LinuxLaufwerke.h"
#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>

namespace Sortello::Kern {

using Plattform::DateiArt;
using Plattform::DateiInfo;
using Plattform::Laufwerk;
using Plattform::LaufwerkArt;

namespace {

constexpr auto kWalkTakt = std::chrono::milliseconds(120);
constexpr auto kHashTakt = std::chrono::milliseconds(150);

} // namespace

// (device, file id) of the files kept so far: per device one open-addressed table of file
// ids, no node per file and no device in every slot. A file id of 0 is never entered (it
// marks a free slot).
class Kennungen {
public:
    // Whether the pair was new.
    bool Dazu(int64_t geraet, int64_t inode) { return Tabelle(geraet).Dazu(inode); }

private:
    class Ids {
    public:
        bool Dazu(int64_t inode) {
            if ((anzahl_ + 1) * 4 > plaetze_.size() * 3) Wachsen();
            if (Setzen(plaetze_, inode)) {
                ++anzahl_;
                return true;
            }
            return false;
        }

    private:
        static std::size_t Streuung(int64_t inode) {
            uint64_t h = static_cast<uint64_t>(inode) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
            h *= 0xBF58476D1CE4E5B9ull;
            return static_cast<std::size_t>(h ^ (h >> 32));
        }
        static bool Setzen(std::vector<int64_t>& plaetze, int64_t inode) {
            const std::size_t maske = plaetze.size() - 1;
            for (std::size_t i = Streuung(inode) & maske;; i = (i + 1) & maske) {
                int64_t& p = plaetze[i];
                if (p == 0) {
                    p = inode;
                    return true;
                }
                if (p == inode) return false;
            }
        }
        void Wachsen() {
            std::vector<int64_t> neu(plaetze_.empty() ? 1024 : plaetze_.size() * 2, 0);
            for (int64_t p : plaetze_)
                if (p != 0) Setzen(neu, p);
            plaetze_.swap(neu);
        }
        std::vector<int64_t> plaetze_;
        std::size_t anzahl_ = 0;
    };

    // A search meets few devices, mostly one after the other.
    Ids& Tabelle(int64_t geraet) {
        if (letzte_ < geraete_.size() && geraete_[letzte_].first == geraet) return geraete_[letzte_].second;
        for (std::size_t i = 0; i < geraete_.size(); ++i) {
            if (geraete_[i].first == geraet) {
                letzte_ = i;
                return geraete_[i].second;
            }
        }
        geraete_.emplace_back(geraet, Ids{});
        letzte_ = geraete_.size() - 1;
        return geraete_.back().second;
    }
    std::vector<std::pair<int64_t, Ids>> geraete_;
    std::size_t letzte_ = 0;
};

struct Suche::Gesehen {
    Kennungen paare;
    // Every folder entered by this search: each is walked once, whatever spelling reaches it.
    Kennungen ordner;
};

namespace {

// The home folder as the place it is: a home reached through a link is walked and judged
// at its real path.
Plattform::Umgebung MitEchtemHeim(Plattform::Umgebung u) {
    if (u.Dateien && !u.Heim.empty())
        if (auto echt = u.Dateien->EchterPfad(u.Heim); echt && Pfad::IstNormal(*echt)) u.Heim = std::move(*echt);
    return u;
}

} // namespace

Suche::Suche(Plattform::Umgebung umgebung, Einstellungen einstellungen)
    : umgebung_(MitEchtemHeim(std::move(umgebung))),
      einstellungen_(std::move(einstellungen)),
      regeln_(std::make_shared<const Schutzregeln>(umgebung_.Heim, einstellungen_.Ausgeschlossen)),
      letzteMeldung_(JetztNs()),
      gesehen_(std::make_unique<Gesehen>()) {}

Suche::~Suche() = default;

int64_t Suche::JetztNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Uhr().time_since_epoch()).count();
}

bool Suche::IstInstallerEndung(std::string_view endung) {
    // Asked for every file the walk meets: one case-blind hash instead of a row of compares.
    static const std::unordered_set<std::string, Text::HashOhneFall, Text::GleichOhneFallVgl> kEndungen{
        ".dmg", ".pkg", ".mpkg", ".xip", ".iso", ".exe", ".msi", ".appimage", ".deb", ".rpm"};
    // Most names fail on length or first letter; only the rest is hashed.
    if (endung.size() < 4 || endung.size() > 9) return false;
    switch (endung[1] | 0x20) {
    case 'a': case 'd': case 'e': case 'i': case 'm': case 'p': case 'r': case 'x': break;
    default: return false;
    }
    return kEndungen.contains(endung);
}

bool Suche::IstOrdner(const std::string& pfad) const {
    DateiInfo info;
    return umgebung_.Dateien->Info(pfad, info) && info.Art == DateiArt::Ordner;
}

void Suche::Melden(const FortschrittsMelder& melder, std::optional<double> anteil, bool mitOrt) {
    letzteMeldung_.store(JetztNs(), std::memory_order_relaxed);
    if (melder) melder(Fortschritt{phase_, dateien_, bytes_, mitOrt ? ort_ : std::nullopt, anteil});
}

void Suche::HashFortschritt(const FortschrittsMelder& melder, int64_t erledigt, int64_t geplant) {
    // Called from the hashing workers too: one of them wins the slot, the others pass.
    int64_t jetzt = JetztNs();
    int64_t letzte = letzteMeldung_.load(std::memory_order_relaxed);
    if (jetzt - letzte <= std::chrono::nanoseconds(kHashTakt).count()) return;
    if (!letzteMeldung_.compare_exchange_strong(letzte, jetzt, std::memory_order_relaxed)) return;
    if (!melder) return;
    std::optional<double> anteil;
    if (geplant > 0) anteil = static_cast<double>(erledigt) / static_cast<double>(geplant);
    melder(Fortschritt{phase_, dateien_, bytes_, std::nullopt, anteil});
}

SuchergebnisPtr Suche::Laufen(const FortschrittsMelder& melder, std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    letzteMeldung_.store(JetztNs(), std::memory_order_relaxed);
    auto ergebnis = std::make_shared<Suchergebnis>();
    std::vector<FundPtr> kandidaten;
    try {
        phase_ = "Dateien anschauen";
        for (const auto& wurzel : Wurzeln(ergebnis.get())) {
            ergebnis->Wurzeln.push_back(wurzel.Pfad);
            if (std::find(laufwerke_.begin(), laufwerke_.end(), wurzel.Laufwerk) == laufwerke_.end())
                laufwerke_.push_back(wurzel.Laufwerk);
            Durchgehen(wurzel, *ergebnis, kandidaten, melder, stop);
        }
        // Only the walk asks who was seen; the sets need not outlive it.
        *gesehen_ = Gesehen{};
        // The candidates stay through the duplicate phase: without the room they grew into.
        kandidaten.shrink_to_fit();
        if (einstellungen_.NurOrdner.empty()) {
            phase_ = "Caches und Reste anschauen";
            if (melder) Melden(melder, std::nullopt, true);
            CachesUndReste(*ergebnis, stop);
        }
        phase_ = "Doppelte Dateien vergleichen";
        if (melder) Melden(melder, 0.0, true);
        int32_t klonGruppen = 0;
        auto gruppen = Duplikate::Finden(
            kandidaten, *umgebung_.Dateien, umgebung_.Heim,
            [this, &melder](int64_t erledigt, int64_t geplant) { HashFortschritt(melder, erledigt, geplant); },
            stop, klonGruppen);
        ergebnis->Duplikate.insert(ergebnis->Duplikate.end(), gruppen.begin(), gruppen.end());
        ergebnis->KlonGruppen = klonGruppen;
    } catch (const Abgebrochen&) {
        ergebnis->Abgebrochen = true;
    }
    ergebnis->Dateien = dateien_;
    ergebnis->Bytes = bytes_;
    ergebnis->Dauer = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return ergebnis;
}

std::string Suche::LaufwerkVon(const std::vector<Laufwerk>& laufwerke, const std::string& pfad) const {
    // Mount points are exact on Linux: /media/usb and /media/USB are two drives.
    const Laufwerk* bestes = nullptr;
    for (const auto& l : laufwerke)
        if (Pfad::IstInnerhalb(pfad, l.Pfad) && (!bestes || l.Pfad.size() > bestes->Pfad.size())) bestes = &l;
    return bestes ? bestes->Pfad : std::string("/");
}

std::string Suche::EigentlicherOrt(const std::string& pfad, bool mitMounts) const {
    std::string p = pfad;
    if (auto echt = umgebung_.Dateien->EchterPfad(p); echt && Pfad::IstNormal(*echt)) p = std::move(*echt);
    if (mitMounts) p = regeln_->MountSchreibweise(p);
    DateiInfo info;
    if (umgebung_.Dateien->Info(p, info) && info.Art == DateiArt::Ordner && info.Inode != 0)
        if (auto ort = regeln_->BekannterOrt(info.Geraet, info.Inode)) return *ort;
    return p;
}

bool Suche::Antwortet(const std::string& pfad) const {
    // The first look runs on a helper thread; one that hangs in the kernel is left behind.
    auto dateien = umgebung_.Dateien;
    const std::string schluessel =
        std::to_string(reinterpret_cast<std::uintptr_t>(dateien.get())) + "|wurzel|" + pfad;
    auto auftrag = Plattform::FristSonde<bool>::Starten(schluessel, [dateien, pfad] {
        dateien->EchterPfad(pfad);
        DateiInfo info;
        dateien->Info(pfad, info);
        return true;
    });
    return auftrag.Ergebnis(std::chrono::steady_clock::now() + WurzelFrist).has_value();
}

bool Suche::HatSystemMerkmale(const std::string& wurzel) const {
    return Plattform::LinuxLaufwerke::IstSystemLaufwerk(wurzel, [this](const std::string& p) {
        DateiInfo info;
        return umgebung_.Dateien->Info(p, info);
    });
}

std::vector<Suche::Wurzel> Suche::Wurzeln(Suchergebnis* ergebnis) const {
    const auto laufwerke = umgebung_.Laufwerke->Alle();
    auto notiere = [ergebnis](std::string text) {
        if (ergebnis) ergebnis->Hinweise.push_back(std::move(text));
    };
    std::vector<Wurzel> wurzeln;

    if (!einstellungen_.NurOrdner.empty()) {
        for (const auto& eintrag : einstellungen_.NurOrdner) {
            if (eintrag.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            auto normal = Pfad::Normalisieren(eintrag);
            if (!normal) {
                // A relative path is never resolved against the working folder.
                if (auto grund = regeln_->WurzelSperre(eintrag))
                    notiere("«" + eintrag + "» wird nicht durchsucht (" + *grund + ").");
                continue;
            }
            if (!Antwortet(*normal)) {
                notiere("«" + *normal + "» antwortet nicht und wird nicht durchsucht.");
                continue;
            }
            // Judged and walked as the place it is, under its real path.
            const std::string p = EigentlicherOrt(*normal);
            const std::string laufwerk = LaufwerkVon(laufwerke, p);
            auto d = std::find_if(laufwerke.begin(), laufwerke.end(),
                                  [&](const Laufwerk& l) { return l.Pfad == laufwerk; });
            if ((d != laufwerke.end() && d->Art == LaufwerkArt::TimeMachine) ||
                Plattform::Mounts::HatTimeMachineMerkmal(p)) {
                notiere("«" + p + "» gehört zu Time Machine und wird nie durchsucht.");
            } else if (auto grund = regeln_->WurzelSperre(p)) {
                notiere("«" + p + "» wird nicht durchsucht (" + *grund + ").");
            } else if (IstOrdner(p)) {
                // The root of another system's drive: its own files and system folders stay.
                const auto& mountpunkte = regeln_->LaufwerksWurzeln();
                const bool laufwerksWurzel =
                    laufwerk == p || std::find(mountpunkte.begin(), mountpunkte.end(), p) != mountpunkte.end();
                wurzeln.push_back(Wurzel{p, laufwerk, std::string(Pfad::Name(p)),
                                         p != "/" && laufwerksWurzel && HatSystemMerkmale(p)});
            }
        }
    } else {
        // An excluded home (or one inside an excluded folder) is not walked either.
        if (!regeln_->ImAusgeschlossenenOrt(umgebung_.Heim))
            wurzeln.push_back(Wurzel{umgebung_.Heim, LaufwerkVon(laufwerke, umgebung_.Heim), "", false});
        if (NurHeim) return wurzeln;
        for (const auto& l : laufwerke) {
            if (l.IstSystem()) continue;
            if (l.Art == LaufwerkArt::TimeMachine) {
                notiere("«" + l.Name + "» ist ein Time-Machine-Laufwerk und wird nie durchsucht.");
                continue;
            }
            if (l.NurLesen) continue;
            if (l.Art == LaufwerkArt::Netz &&
                std::find(einstellungen_.Netzlaufwerke.begin(), einstellungen_.Netzlaufwerke.end(), l.Pfad) ==
                    einstellungen_.Netzlaufwerke.end())
                continue;
            // Every local drive besides "/" can be switched off, an internal one as well.
            if (l.Art != LaufwerkArt::Netz &&
                std::find(einstellungen_.LaufwerkeAus.begin(), einstellungen_.LaufwerkeAus.end(), l.Pfad) !=
                    einstellungen_.LaufwerkeAus.end())
                continue;
            if (regeln_->IstAusgeschlossen(l.Pfad)) continue;
            if (!Antwortet(l.Pfad)) {
                notiere("«" + l.Name + "» antwortet nicht und wird nicht durchsucht.");
                continue;
            }
            // What it is is asked only of a drive that answers.
            if (regeln_->ImAusgeschlossenenOrt(l.Pfad)) continue;
            std::string pfad = EigentlicherOrt(l.Pfad);
            // A drive that shows a folder holding the home keeps its own name: the walk meets
            // the home in it by identity, and the home stays a root of its own.
            if (!umgebung_.Heim.empty() && Pfad::IstUnterhalb(umgebung_.Heim, pfad)) pfad = EigentlicherOrt(l.Pfad, false);
            const bool system = HatSystemMerkmale(pfad);
            wurzeln.push_back(Wurzel{std::move(pfad), l.Pfad, l.Name, system});
        }
    }

    // One walk per folder: a root repeated, the same folder reached under another name, or
    // a root inside another one would list and count the same files twice.
    std::vector<std::pair<int64_t, int64_t>> kennungen(wurzeln.size());
    for (std::size_t i = 0; i < wurzeln.size(); ++i) {
        DateiInfo info;
        if (umgebung_.Dateien->Info(wurzeln[i].Pfad, info) && info.Inode != 0)
            kennungen[i] = {info.Geraet, info.Inode};
    }
    std::vector<Wurzel> bleiben;
    for (std::size_t i = 0; i < wurzeln.size(); ++i) {
        bool weg = false;
        for (std::size_t j = 0; j < wurzeln.size() && !weg; ++j) {
            if (i == j) continue;
            if (Pfad::IstUnterhalb(wurzeln[i].Pfad, wurzeln[j].Pfad)) weg = true;
            bool gleich = wurzeln[i].Pfad == wurzeln[j].Pfad ||
                          (kennungen[i].second != 0 && kennungen[i] == kennungen[j]);
            if (j < i && gleich) weg = true;
        }
        if (!weg) bleiben.push_back(wurzeln[i]);
    }
    return bleiben;
}

namespace {

// A folder of the walk read ahead: opened, listed and, unless it is large, the facts of each
// entry asked for, by a helper thread while the walk still works on the folders above it.
struct Vorrat {
    enum class Stand { Offen, InArbeit, Fertig };
    Stand stand = Stand::Offen;
    Plattform::IDateiSystem::GriffPtr griff;
    std::vector<std::string> namen;
    std::vector<DateiInfo> infos;  // one per name, or none for a large folder
    std::vector<char> da;          // whether the facts of that name could be read
    std::exception_ptr fehler;     // from opening or listing
    std::size_t gezaehlt = 0;      // entries counted as waiting
};

// Up to this many entries a folder's facts are read ahead, and up to kVorausGesamt entries'
// facts wait at a time; a larger folder is only listed, so what waits in memory stays small.
constexpr std::size_t kVorausEintraege = 16384;
constexpr std::size_t kVorausGesamt = 32768;
// Only the folders this near the top of the stack are read ahead.
constexpr std::size_t kVorausOrdner = 8;
constexpr int kVorleser = 2;

} // namespace

void Suche::Durchgehen(const Wurzel& wurzel, Suchergebnis& ergebnis, std::vector<FundPtr>& kandidaten,
                       const FortschrittsMelder& melder, std::stop_token stop) {
    using Griff = Plattform::IDateiSystem::GriffPtr;
    const Plattform::IDateiSystem& fs = *umgebung_.Dateien;
    DateiInfo wurzelInfo;
    if (!fs.Info(wurzel.Pfad, wurzelInfo) || wurzelInfo.Art != DateiArt::Ordner) return;
    // A folder another root or spelling reached first is not walked again.
    if (wurzelInfo.Inode != 0 && !gesehen_->ordner.Dazu(wurzelInfo.Geraet, wurzelInfo.Inode)) return;

    const int64_t gross = GrossStufen.front();
    const int64_t duplikateAb = einstellungen_.DuplikateAb;
    const std::string downloads = Pfad::Verbinden(umgebung_.Heim, "Downloads");
    const GeteilterText laufwerkText(wurzel.Laufwerk);
    const auto takt = std::chrono::nanoseconds(kWalkTakt).count();

    auto schritt = [&] {
        if (!melder) return;
        int64_t jetzt = JetztNs();
        if (jetzt - letzteMeldung_.load(std::memory_order_relaxed) < takt) return;
        Melden(melder, std::nullopt, true);
    };

    // Folders still to walk: opened only when their turn comes, relative to their open
    // parent, which stays open while any of its subfolders waits.
    struct Offen {
        Griff eltern;      // none for the root
        std::string name;  // the entry name in eltern
        std::string ordner; // the path it is judged and reported by
        std::optional<std::string> cloud;
        int64_t geraet = 0, inode = 0; // its identity, recorded with each find in it
        std::shared_ptr<Vorrat> vorrat;
    };
    std::vector<Offen> stapel;
    stapel.push_back({nullptr, {}, wurzel.Pfad, CloudVon(wurzel.Pfad), wurzelInfo.Geraet, wurzelInfo.Inode,
                      std::make_shared<Vorrat>()});
    std::string pfad;  // reused for every entry
    DateiInfo info;

    // What a folder's turn needs from the disk, the same calls in the same order whoever
    // makes them.
    std::atomic<std::size_t> wartend{0};  // entries whose facts were read ahead and wait
    auto vorbereiten = [&fs, &wartend, this](const Griff& eltern, const std::string& name, const std::string& ordner,
                                             Vorrat& v, bool mitInfos) {
        try {
            v.griff = fs.OrdnerOeffnen(eltern.get(), name, ordner);
            v.namen = fs.NamenIn(*v.griff, ordner);
        } catch (...) {
            v.fehler = std::current_exception();
            return;
        }
        if (!mitInfos || v.namen.size() > kVorausEintraege || regeln_->ProjektOrdner(ordner, v.namen)) return;
        if (wartend.fetch_add(v.namen.size()) + v.namen.size() > kVorausGesamt) {
            wartend -= v.namen.size();
            return;
        }
        v.gezaehlt = v.namen.size();
        v.infos.resize(v.namen.size());
        v.da.resize(v.namen.size());
        std::string p = ordner;
        if (p.empty() || p.back() != '/') p.push_back('/');
        const std::size_t b = p.size();
        for (std::size_t i = 0; i < v.namen.size(); ++i) {
            p.resize(b);
            p.append(v.namen[i]);
            v.da[i] = fs.InfoIn(*v.griff, v.namen[i], p, v.infos[i]);
        }
    };

    // Reading ahead needs a view that may be asked from several threads: this machine's own,
    // which holds no state.
    std::mutex sperre;
    std::condition_variable bereit;
    bool ende = false;
    std::vector<std::jthread> vorleser;
    struct Beenden {
        std::mutex& sperre;
        std::condition_variable& bereit;
        bool& ende;
        std::vector<std::jthread>& vorleser;
        ~Beenden() {
            {
                std::lock_guard lock(sperre);
                ende = true;
            }
            bereit.notify_all();
            vorleser.clear();  // joins
        }
    } beenden{sperre, bereit, ende, vorleser};
    if (fs.Kann().Vorauslesen) {
        auto lesen = [&] {
            std::unique_lock lock(sperre);
            for (;;) {
                Offen* naechstes = nullptr;
                bereit.wait(lock, [&] {
                    if (ende) return true;
                    // The folder nearest the top of the stack comes next.
                    const std::size_t tiefe = std::min(stapel.size(), kVorausOrdner);
                    for (std::size_t k = 0; k < tiefe; ++k) {
                        Offen& o = stapel[stapel.size() - 1 - k];
                        if (o.vorrat && o.vorrat->stand == Vorrat::Stand::Offen) {
                            naechstes = &o;
                            return true;
                        }
                    }
                    return false;
                });
                if (ende) return;
                auto v = naechstes->vorrat;
                v->stand = Vorrat::Stand::InArbeit;
                Griff eltern = naechstes->eltern;
                const std::string name = naechstes->name;
                const std::string ordner = naechstes->ordner;
                lock.unlock();
                vorbereiten(eltern, name, ordner, *v, true);
                eltern.reset();
                lock.lock();
                v->stand = Vorrat::Stand::Fertig;
                bereit.notify_all();
            }
        };
        try {
            for (int k = 0; k < kVorleser; ++k) vorleser.emplace_back(lesen);
        } catch (const std::system_error&) {
            // Without a further thread the walk reads each folder itself.
        }
    }
    std::vector<Offen> neu;  // subfolders of the current folder, in listing order

    while (true) {
        if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        Offen offen;
        {
            std::unique_lock lock(sperre);
            if (stapel.empty()) break;
            offen = std::move(stapel.back());
            stapel.pop_back();
            Vorrat& v = *offen.vorrat;
            if (v.stand == Vorrat::Stand::Offen)
                v.stand = Vorrat::Stand::InArbeit;  // read here, not ahead
            else
                bereit.wait(lock, [&] { return v.stand == Vorrat::Stand::Fertig; });
        }
        Vorrat& vorrat = *offen.vorrat;
        wartend -= vorrat.gezaehlt;
        const std::string& ordner = offen.ordner;
        const bool amAnfang = !offen.eltern;
        ort_ = ordner;
        // Read here: each entry's facts are asked for as the walk comes to it.
        if (vorrat.stand != Vorrat::Stand::Fertig) vorbereiten(offen.eltern, offen.name, ordner, vorrat, false);
        offen.eltern.reset();

        Griff griff = std::move(vorrat.griff);
        std::vector<std::string> namen = std::move(vorrat.namen);
        try {
            if (vorrat.fehler) std::rethrow_exception(vorrat.fehler);
        } catch (const Abgebrochen&) {
            throw;
        } catch (const Fehler&) {
            // Denied, unreadable or gone since it was seen: the walk goes on without it.
            ergebnis.OhneZugriff.push_back(ordner);
            continue;
        }
        const bool vorausGelesen = vorrat.infos.size() == namen.size();
        if (regeln_->ProjektOrdner(ordner, namen)) {
            ++ergebnis.Entwicklungsordner;
            continue;
        }
        const bool systemWurzel = amAnfang && wurzel.SystemLaufwerk;
        // A system drive's root holds no files of the user.
        const bool dateienErlaubt = !systemWurzel && regeln_->DateienErlaubt(ordner);
        const bool inDownloads = Schutzregeln::IstUnter(ordner, downloads);
        // Known cloud places lie at most three levels below the home folder.
        const auto imHeim = regeln_->ImHeim(ordner);
        const bool cloudOrtMoeglich =
            !offen.cloud && imHeim && (imHeim->empty() || std::count(imHeim->begin(), imHeim->end(), '/') < 2);
        // Made once, for the first find of the folder, and shared by all of them.
        GeteilterText ortText;
        bool ortGemacht = false;

        pfad.assign(ordner);
        if (pfad.back() != '/') pfad.push_back('/');
        const std::size_t basis = pfad.size();

        for (std::size_t nr = 0; nr < namen.size(); ++nr) {
            const std::string& name = namen[nr];
            pfad.resize(basis);
            pfad.append(name);
            if (vorausGelesen) {
                if (!vorrat.da[nr]) continue;
                info = vorrat.infos[nr];
            } else if (!fs.InfoIn(*griff, name, pfad, info)) {
                continue;
            }

            if (info.Art == DateiArt::Ordner) {
                if (wurzelInfo.Geraet != 0 && info.Geraet != wurzelInfo.Geraet) continue;
                if (info.IstMountWurzel) continue;
                if (info.NurOnline) {
                    ++ergebnis.NurOnline;
                    continue;
                }
                const bool istPaket = name.find('.') != std::string::npos && name.front() != '.' &&
                                      fs.IstPaket(pfad, name);
                if (regeln_->OrdnerSperre(pfad, name, istPaket, systemWurzel)) continue;
                // A protected place met under another spelling is judged as that place.
                std::string unterOrdner = pfad;
                if (info.Inode != 0) {
                    if (auto ort = regeln_->BekannterOrt(info.Geraet, info.Inode); ort && *ort != pfad) {
                        if (regeln_->OrdnerSperre(*ort, Pfad::Name(*ort), istPaket, false)) continue;
                        unterOrdner = std::move(*ort);
                    }
                    if (!gesehen_->ordner.Dazu(info.Geraet, info.Inode)) continue;
                }
                std::optional<std::string> cloud = offen.cloud;
                if (!cloud && cloudOrtMoeglich) cloud = BekannterCloudOrt(unterOrdner);
                if (!cloud && fs.HatAttribut(unterOrdner, DateiAnbieterAttribut)) cloud = CloudName(unterOrdner);
                neu.push_back({griff, name, std::move(unterOrdner), std::move(cloud), info.Geraet, info.Inode,
                               std::make_shared<Vorrat>()});
                continue;
            }
            if (info.Art != DateiArt::Datei) continue;  // links are never followed

            ++dateien_;
            if (info.NurOnline) {
                ++ergebnis.NurOnline;
                continue;
            }
            bytes_ += info.Groesse;
            if (!dateienErlaubt || name.front() == '.') continue;
            if (info.Links >= 2) {
                ++ergebnis.Hardlinks;
                continue;
            }
            const auto punkt = name.rfind('.');
            const bool istInstaller =
                punkt != std::string::npos && IstInstallerEndung(std::string_view(name).substr(punkt));
            const bool istKandidat = info.Groesse >= duplikateAb;
            if (!(istKandidat || info.Groesse >= gross || inDownloads || istInstaller)) {
                schritt();
                continue;
            }
            if (info.Inode != 0 && !gesehen_->paare.Dazu(info.Geraet, info.Inode)) continue;

            if (!ortGemacht) {
                ortText = OrtText(wurzel, ordner);
                ortGemacht = true;
            }
            auto fund = std::make_shared<Fund>();
            fund->Pfad = pfad;
            fund->Frei = info.Frei();
            fund->Groesse = info.Groesse;
            fund->Geaendert = info.Geaendert;
            fund->GeaendertGenau = info.GeaendertGenau;
            fund->StatusGeaendert = info.StatusGeaendert;
            fund->Hinzugefuegt = info.Hinzugefuegt;
            fund->Geraet = info.Geraet;
            fund->Inode = info.Inode;
            fund->ElternGeraet = offen.geraet;
            fund->ElternInode = offen.inode;
            fund->IstKlon = info.IstKlon;
            fund->Cloud = offen.cloud;
            fund->Laufwerk = laufwerkText;
            fund->Ort = ortText;
            fund->Anzahl = 1;
            FundPtr f = std::move(fund);

            if (istKandidat) kandidaten.push_back(f);
            if (f->IstKlon && f->Frei < 65'536) {
                schritt();
                continue;
            }
            if (f->Groesse >= gross) ergebnis.Gross.push_back(f);
            if (inDownloads)
                ergebnis.Downloads.push_back(f);
            else if (istInstaller)
                ergebnis.Installer.push_back(f);
            schritt();
        }
        if (!neu.empty()) {
            {
                std::lock_guard lock(sperre);
                for (auto& o : neu) stapel.push_back(std::move(o));
            }
            neu.clear();
            bereit.notify_all();
        }
    }
}

} // namespace Sortello::Kern
