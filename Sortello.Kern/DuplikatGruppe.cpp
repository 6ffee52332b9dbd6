#include "Sortello.Kern/DuplikatGruppe.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

namespace Sortello::Kern {

namespace {

// One end of a shared stretch on a file system: where it begins or ends, and whose it is.
struct Grenze {
    uint64_t dateisystem;
    uint64_t ort;
    uint32_t datei;
    bool anfang;
};

// Who of the group holds a stretch, file by file (a file may hold one place twice).
class Halter {
public:
    explicit Halter(std::size_t n) : anzahl_(n, 0) {}
    void Dazu(uint32_t datei, bool geht) {
        if (anzahl_[datei]++ == 0) {
            ++verschiedene_;
            if (!geht) ++bleiben_;
        }
    }
    void Weg(uint32_t datei, bool geht) {
        if (--anzahl_[datei] == 0) {
            --verschiedene_;
            if (!geht) --bleiben_;
        }
    }
    int Verschiedene() const { return verschiedene_; }
    int Bleiben() const { return bleiben_; }

private:
    std::vector<int> anzahl_;
    int verschiedene_ = 0;
    int bleiben_ = 0;
};

} // namespace

int64_t DuplikatGruppe::Gemeinsam(const std::function<bool(const Fund&)>& geht) const {
    if (Teilung.empty()) return 0;
    const std::size_t n = Dateien.size();
    std::vector<char> gehen(n, 0);
    std::vector<Grenze> grenzen;
    // Compressed extents, compared as a whole: (file system, place) -> (file, bytes).
    std::map<std::pair<uint64_t, uint64_t>, std::vector<std::pair<uint32_t, uint64_t>>> gepackt;
    for (uint32_t i = 0; i < n; ++i) {
        if (!Dateien[i]) continue;
        const Fund& f = *Dateien[i];
        gehen[i] = geht(f) ? 1 : 0;
        auto it = Teilung.find(f.Pfad);
        if (it == Teilung.end() || !it->second) {
            // A clone whose shared blocks are not known: who holds them cannot be told.
            if (f.IstKlon) return 0;
            continue;
        }
        const Plattform::Teilbild& bild = *it->second;
        if (bild.Unklar) return 0;
        for (const auto& s : bild.Geteilt) {
            if (s.Laenge == 0) continue;
            if (s.Gepackt) {
                gepackt[{bild.Dateisystem, s.Anfang}].emplace_back(i, s.Laenge);
                continue;
            }
            uint64_t ende;
            if (__builtin_add_overflow(s.Anfang, s.Laenge, &ende)) return 0;
            grenzen.push_back({bild.Dateisystem, s.Anfang, i, true});
            grenzen.push_back({bild.Dateisystem, ende, i, false});
        }
    }

    int64_t dazu = 0;
    auto zaehlen = [&dazu](uint64_t bytes) {
        dazu = bytes > static_cast<uint64_t>(INT64_MAX - dazu) ? INT64_MAX : dazu + static_cast<int64_t>(bytes);
    };
    std::sort(grenzen.begin(), grenzen.end(), [](const Grenze& a, const Grenze& b) {
        return std::tie(a.dateisystem, a.ort) < std::tie(b.dateisystem, b.ort);
    });
    Halter halter(n);
    for (std::size_t k = 0; k < grenzen.size();) {
        // Every end at this place first, then the stretch up to the next place.
        const uint64_t fs = grenzen[k].dateisystem, ort = grenzen[k].ort;
        for (; k < grenzen.size() && grenzen[k].dateisystem == fs && grenzen[k].ort == ort; ++k) {
            const Grenze& g = grenzen[k];
            if (g.anfang)
                halter.Dazu(g.datei, gehen[g.datei]);
            else
                halter.Weg(g.datei, gehen[g.datei]);
        }
        if (halter.Verschiedene() == 0 || k == grenzen.size()) continue;
        // Shared, yet only one file of the group holds it: something outside does too.
        if (halter.Verschiedene() == 1) return 0;
        if (halter.Bleiben() == 0) zaehlen(grenzen[k].ort - ort);
    }
    for (const auto& [ort, halterListe] : gepackt) {
        std::vector<uint32_t> dateien;
        for (const auto& [datei, laenge] : halterListe) {
            if (laenge != halterListe.front().second) return 0;  // held in part: a bookend
            dateien.push_back(datei);
        }
        std::sort(dateien.begin(), dateien.end());
        dateien.erase(std::unique(dateien.begin(), dateien.end()), dateien.end());
        if (dateien.size() == 1) return 0;
        if (std::all_of(dateien.begin(), dateien.end(), [&](uint32_t d) { return gehen[d] != 0; }))
            zaehlen(halterListe.front().second);
    }
    return dazu;
}

int64_t DuplikatGruppe::FreiZusammen(const std::function<bool(const Fund&)>& geht) const {
    int64_t summe = 0;
    for (const auto& f : Dateien)
        if (f && geht(*f)) summe += f->Frei;
    return summe + Gemeinsam(geht);
}

int64_t DuplikatGruppe::Moeglich() const {
    if (Vorschlag.empty()) return 0;
    return FreiZusammen([this](const Fund& f) { return Vorschlag.contains(f.Pfad); });
}

} // namespace Sortello::Kern
