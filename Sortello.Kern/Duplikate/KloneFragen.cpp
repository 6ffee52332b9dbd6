#include "Sortello.Kern/Duplikate/Stufen.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Sortello::Kern::Duplikate {

namespace {

// One file to ask: its set, and its place in the set and in the candidate list.
struct Frage {
    std::size_t satz;
    std::size_t stelle;
    uint32_t kandidat;
};

// What one question gave.
struct Antwort {
    bool weg = false;  // cannot be read any more, or given up
    KlonBefund befund;
};

} // namespace

KlonBefunde KloneFragen(Hashwerk& werk, const Plattform::IDateiSystem& ds, const std::vector<FundPtr>& kandidaten,
                        Saetze& saetze) {
    // Whether a device's files can share blocks, asked once per device (a btrfs subvolume has
    // one of its own).
    std::map<int64_t, bool> teilt;
    std::vector<Frage> fragen;
    for (std::size_t s = 0; s < saetze.size(); ++s)
        for (std::size_t i = 0; i < saetze[s].dateien.size(); ++i) {
            const uint32_t k = saetze[s].dateien[i];
            const Fund& f = *kandidaten[k];
            auto [it, neu] = teilt.try_emplace(f.Geraet, false);
            if (neu) it->second = ds.KannTeilen(f.Pfad);
            if (it->second) fragen.push_back({s, i, k});
        }
    if (fragen.empty()) return {};

    std::vector<Antwort> antworten(fragen.size());
    werk.FuerJeden(fragen.size(), [&](std::size_t j) {
        const Fund& fund = *kandidaten[fragen[j].kandidat];
        Antwort& a = antworten[j];
        bool aufgegeben = false;
        Hashwerk::Datei datei = werk.Oeffnen(fragen[j].kandidat, aufgegeben);
        if (!datei) {
            // Gone, replaced or unreadable since it was hashed; or no descriptor to be had,
            // which the phase counts and says: never taken for a file that shares nothing.
            a.weg = true;
            return;
        }
        Plattform::DateiInfo info;
        info.Art = Plattform::DateiArt::Datei;
        info.Groesse = fund.Groesse;
        info.Geraet = fund.Geraet;
        info.Inode = fund.Inode;
        auto bild = std::make_shared<Plattform::Teilbild>();
        if (!ds.KlonOffen(fund.Pfad, datei.Get(), info, *bild)) {
            // Nothing told: the walk's facts stand, and nothing is counted as freed together.
            bild->Geteilt.clear();
            bild->Unklar = true;
            a.befund.bild = std::move(bild);
            return;
        }
        // Where the walk asked already and nothing changed, its find stands as it is.
        const int64_t frei = info.IstKlon ? std::max<int64_t>(info.Privat, 0) : fund.IstKlon ? info.Privat : fund.Frei;
        if (info.IstKlon != fund.IstKlon || frei != fund.Frei) {
            auto neu = std::make_shared<Fund>(fund);
            neu->IstKlon = info.IstKlon;
            neu->Frei = frei;
            a.befund.fund = std::move(neu);
        }
        if (info.IstKlon) a.befund.bild = std::move(bild);
    });

    KlonBefunde befunde;
    std::vector<std::vector<char>> weg(saetze.size());
    for (std::size_t j = 0; j < fragen.size(); ++j) {
        Antwort& a = antworten[j];
        if (a.weg) {
            auto& w = weg[fragen[j].satz];
            w.resize(saetze[fragen[j].satz].dateien.size(), 0);
            w[fragen[j].stelle] = 1;
        } else if (a.befund.fund || a.befund.bild) {
            befunde.emplace(fragen[j].kandidat, std::move(a.befund));
        }
    }
    Saetze bleiben;
    bleiben.reserve(saetze.size());
    for (std::size_t s = 0; s < saetze.size(); ++s) {
        Satz& satz = saetze[s];
        if (!weg[s].empty()) {
            std::size_t n = 0;
            for (std::size_t i = 0; i < satz.dateien.size(); ++i)
                if (!weg[s][i]) satz.dateien[n++] = satz.dateien[i];
            satz.dateien.resize(n);
        }
        if (satz.dateien.size() >= 2) bleiben.push_back(std::move(satz));
    }
    saetze = std::move(bleiben);
    return befunde;
}

} // namespace Sortello::Kern::Duplikate
