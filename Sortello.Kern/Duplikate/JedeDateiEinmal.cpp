/*
 * Reduces the candidate list to one entry per file, returned as a single set: entries with a known
 * file id are grouped by device and id, the rest by path, and only the lowest place in each group
 * is kept; null entries drop out.
 */
#include "Sortello.Kern/Duplikate/Stufen.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace Sortello::Kern::Duplikate {

// The identity is the device and the file id, or the path where the file id is unknown.
// Sorted keys instead of hash sets: no node per file.
Saetze JedeDateiEinmal(const std::vector<FundPtr>& kandidaten) {
    // Stays 0 for null entries and for every later copy of a file.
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
        // Sorting by place too puts each group's lowest place first: places 3 and 7 with one
        // device and id keep 3.
        std::sort(ids.begin(), ids.end(), [](const Id& a, const Id& b) {
            return std::tie(a.geraet, a.inode, a.i) < std::tie(b.geraet, b.inode, b.i);
        });
        for (std::size_t k = 0; k < ids.size(); ++k)
            if (k == 0 || ids[k].geraet != ids[k - 1].geraet || ids[k].inode != ids[k - 1].inode) behalten[ids[k].i] = 1;
        // Pairs sort by path, then place, so the same holds here.
        std::sort(pfade.begin(), pfade.end());
        for (std::size_t k = 0; k < pfade.size(); ++k)
            if (k == 0 || pfade[k].first != pfade[k - 1].first) behalten[pfade[k].second] = 1;
    }
    Satz alle;
    alle.dateien.reserve(static_cast<std::size_t>(std::count(behalten.begin(), behalten.end(), 1)));
    // Places ascend, so the set keeps the candidate list's order.
    for (uint32_t i = 0; i < behalten.size(); ++i)
        if (behalten[i]) alle.dateien.push_back(i);
    Saetze saetze;
    saetze.push_back(std::move(alle));
    return saetze;
}

} // namespace Sortello::Kern::Duplikate
