/*
 * Splits each set by the full hash, except the sets no larger than Lesen::kTeilGrenze, which pass
 * through unread with the digest the partial stage gave them; hashed sets are appended after them,
 * and progress counts each file's size as it is done.
 */
#include "Sortello.Kern/Duplikate/Lesen.h"
#include "Sortello.Kern/Duplikate/Stufen.h"

namespace Sortello::Kern::Duplikate {

Saetze NachVollemHash(Hashwerk& werk, Fortschrittsplan& plan, Saetze saetze) {
    // Up to 48 KiB the partial hash covered the whole file: those sets are known already.
    Saetze gleich, zuLesen;
    int64_t bekannt = 0;
    for (Satz& s : saetze) {
        if (s.groesse <= Lesen::kTeilGrenze) {
            // The skipped files are counted as read, so the progress plan still reaches its total.
            bekannt += static_cast<int64_t>(s.dateien.size()) * s.groesse;
            gleich.push_back(std::move(s));
        } else {
            zuLesen.push_back(std::move(s));
        }
    }
    Saetze().swap(saetze);
    if (!gleich.empty()) {
        plan.Erledigt(bekannt);
        plan.Melden();
    }
    // The sizes are copied out first, because zuLesen is moved into HashenUndTeilen before any
    // callback runs.
    std::vector<int64_t> groesse(zuLesen.size());
    for (std::size_t s = 0; s < zuLesen.size(); ++s) groesse[s] = zuLesen[s].groesse;
    HashenUndTeilen(werk, Hashwerk::Umfang::Voll, std::move(zuLesen), gleich, [&](std::size_t s) {
        plan.Erledigt(groesse[s]);
        plan.Melden();
    });
    return gleich;
}

} // namespace Sortello::Kern::Duplikate
