#include "Sortello.Kern/Duplikate/Lesen.h"
#include "Sortello.Kern/Duplikate/Stufen.h"

#include <algorithm>
#include <atomic>

namespace Sortello::Kern::Duplikate {

Saetze NachTeilHash(Hashwerk& werk, Fortschrittsplan& plan, Saetze saetze) {
    std::vector<int64_t> jeDatei(saetze.size());
    std::vector<std::atomic<uint32_t>> offen(saetze.size());
    for (std::size_t s = 0; s < saetze.size(); ++s) {
        jeDatei[s] = std::min(saetze[s].groesse, Lesen::kTeilGrenze);
        offen[s] = static_cast<uint32_t>(saetze[s].dateien.size());
    }
    // Every set's files go through the one pool; a set is reported once its hashes are known.
    Saetze teilGleich;
    HashenUndTeilen(werk, Hashwerk::Umfang::Teil, std::move(saetze), teilGleich, [&](std::size_t s) {
        plan.Erledigt(jeDatei[s]);
        if (offen[s].fetch_sub(1) == 1) plan.Melden();
    });
    // What the full hashes will read.
    int64_t dazu = 0;
    for (const Satz& s : teilGleich) dazu += static_cast<int64_t>(s.dateien.size()) * s.groesse;
    plan.Geplant(dazu);
    return teilGleich;
}

} // namespace Sortello::Kern::Duplikate
