#include "Sortello.Kern/Duplikate/Stufen.h"
#include "Sortello.Kern/Text.h"

#include <algorithm>
#include <string_view>

namespace Sortello::Kern::Duplikate {

namespace {

// How many leading bytes every path of the group shares, up to and including a '/': folding
// works character by character and a '/' never lies inside a character, so the shared folders
// fold alike and can be left out of every key.
std::size_t GemeinsamerOrdner(const std::vector<FundPtr>& dateien) {
    if (dateien.empty()) return 0;
    std::string_view erster = dateien.front()->Pfad;
    std::size_t gleich = erster.size();
    for (const auto& f : dateien) {
        const std::string& p = f->Pfad;
        std::size_t i = 0;
        while (i < gleich && i < p.size() && p[i] == erster[i]) ++i;
        gleich = i;
    }
    const std::size_t strich = erster.substr(0, gleich).rfind('/');
    return strich == std::string_view::npos ? 0 : strich + 1;
}

// The case-blind path order of a group's files, each path folded once instead of once per
// comparison; paths equal but for case by their exact bytes. Keys start after the folders all
// paths share; a key that folding leaves as it is (no capital, nothing but ASCII) is its own
// view, the others are folded into one shared buffer.
void SortiereNachPfad(std::vector<FundPtr>& dateien) {
    const std::size_t ab = GemeinsamerOrdner(dateien);
    auto brauchtFalten = [](std::string_view p) {
        return std::any_of(p.begin(), p.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
        });
    };
    std::size_t zuFalten = 0, laenge = 0;
    for (const auto& f : dateien)
        if (brauchtFalten(std::string_view(f->Pfad).substr(ab))) {
            ++zuFalten;
            laenge += f->Pfad.size() - ab;
        }
    std::string puffer;
    puffer.reserve(laenge);
    std::vector<std::pair<uint32_t, std::size_t>> gefaltet;  // (file, start in puffer)
    gefaltet.reserve(zuFalten);
    std::vector<std::string_view> schluessel(dateien.size());
    for (std::size_t i = 0; i < dateien.size(); ++i) {
        const std::string_view p = std::string_view(dateien[i]->Pfad).substr(ab);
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

} // namespace

std::vector<DuplikatGruppePtr> GruppenBilden(Hashwerk& werk, const std::vector<FundPtr>& kandidaten, Saetze saetze,
                                             const KlonBefunde& klone) {
    std::vector<DuplikatGruppePtr> gruppen(saetze.size());
    werk.FuerJeden(saetze.size(), [&](std::size_t i) {
        Satz& satz = saetze[i];
        auto gruppe = std::make_shared<DuplikatGruppe>();
        gruppe->Dateien.reserve(satz.dateien.size());
        for (uint32_t k : satz.dateien) {
            auto it = klone.find(k);
            if (it == klone.end()) {
                gruppe->Dateien.push_back(kandidaten[k]);
                continue;
            }
            const FundPtr& fund = it->second.fund ? it->second.fund : kandidaten[k];
            gruppe->Dateien.push_back(fund);
            if (it->second.bild) gruppe->Teilung.emplace(fund->Pfad, it->second.bild);
        }
        std::vector<uint32_t>().swap(satz.dateien);
        SortiereNachPfad(gruppe->Dateien);
        gruppe->Hash = Sha256::Hex(satz.digest);
        gruppen[i] = std::move(gruppe);
    });
    return gruppen;
}

} // namespace Sortello::Kern::Duplikate
