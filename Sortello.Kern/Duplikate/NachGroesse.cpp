/*
 * Regroups every set's files by size alone: all files with a size above zero are pooled, sorted by
 * size, and each run of two or more files of one size becomes a new set, whatever set they came
 * from.
 */
#include "Sortello.Kern/Duplikate/Stufen.h"

#include <algorithm>
#include <utility>

namespace Sortello::Kern::Duplikate {

Saetze NachGroesse(const std::vector<FundPtr>& kandidaten, Saetze saetze) {
    std::vector<std::pair<int64_t, uint32_t>> nachGroesse;
    for (Satz& satz : saetze) {
        for (uint32_t i : satz.dateien)
            if (kandidaten[i]->Groesse > 0) nachGroesse.emplace_back(kandidaten[i]->Groesse, i);
        // Each old set's index list is released as soon as it is copied out, so the old sets and
        // the pairs are never both held whole.
        std::vector<uint32_t>().swap(satz.dateien);
    }
    // Pairs sort by size, then by list place, so sets come smallest size first and each holds its
    // files in list order.
    std::sort(nachGroesse.begin(), nachGroesse.end());
    Saetze neu;
    for (std::size_t i = 0; i < nachGroesse.size();) {
        std::size_t j = i + 1;
        while (j < nachGroesse.size() && nachGroesse[j].first == nachGroesse[i].first) ++j;
        // A size only one file has can match nothing and is dropped; sizes 10, 10, 20 give one set
        // of size 10.
        if (j - i >= 2) {
            Satz satz;
            satz.groesse = nachGroesse[i].first;
            satz.dateien.reserve(j - i);
            for (std::size_t k = i; k < j; ++k) satz.dateien.push_back(nachGroesse[k].second);
            neu.push_back(std::move(satz));
        }
        i = j;
    }
    return neu;
}

} // namespace Sortello::Kern::Duplikate
