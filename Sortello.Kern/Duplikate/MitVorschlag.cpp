#include "Sortello.Kern/Duplikate/Stufen.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"

#include <algorithm>
#include <atomic>
#include <string_view>

namespace Sortello::Kern::Duplikate {

namespace {

constexpr int64_t kKlonGrenze = 64 * 1024;

struct Platz {
    int64_t moeglich;
    std::string_view name;  // of the group's first file
    std::size_t gruppe;
};

} // namespace

std::vector<DuplikatGruppePtr> MitVorschlag(Hashwerk& werk, std::vector<DuplikatGruppePtr> gruppen,
                                            const std::string& heim, int32_t& klonGruppen) {
    std::atomic<int32_t> klone{0};
    std::vector<int64_t> moeglich(gruppen.size());
    werk.FuerJeden(gruppen.size(), [&](std::size_t i) {
        DuplikatGruppe& g = *gruppen[i];
        g.Vorschlag = Vorschlagen(g.Dateien, heim);
        // What the proposed copies free together: blocks they share only among themselves
        // free once, blocks they share with a copy that stays or with anything else never.
        moeglich[i] = g.Moeglich();
        // Clones share their storage: removing them would free next to nothing.
        if (!g.Vorschlag.empty() && moeglich[i] < kKlonGrenze) {
            ++klone;
            gruppen[i].reset();
        }
    });
    klonGruppen = klone.load();

    // Largest gain first, then by the first file's name ignoring case; the rest only makes the
    // order total.
    std::vector<Platz> reihe;
    for (std::size_t i = 0; i < gruppen.size(); ++i)
        if (gruppen[i]) reihe.push_back({moeglich[i], Pfad::Name(gruppen[i]->Dateien.front()->Pfad), i});
    std::sort(reihe.begin(), reihe.end(), [&](const Platz& a, const Platz& b) {
        if (a.moeglich != b.moeglich) return a.moeglich > b.moeglich;
        if (int v = Text::VergleichOhneFall(a.name, b.name); v != 0) return v < 0;
        if (a.name != b.name) return a.name < b.name;
        return gruppen[a.gruppe]->Hash < gruppen[b.gruppe]->Hash;
    });
    std::vector<DuplikatGruppePtr> geordnet;
    geordnet.reserve(reihe.size());
    for (const Platz& p : reihe) geordnet.push_back(std::move(gruppen[p.gruppe]));
    return geordnet;
}

} // namespace Sortello::Kern::Duplikate
