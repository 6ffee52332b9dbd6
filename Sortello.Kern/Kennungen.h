#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Sortello::Kern {

// A set of (device, file id) pairs: per device one open-addressed table of file ids, no node
// per item and no device in every slot. A file id of 0 is never entered (it marks a free slot).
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

} // namespace Sortello::Kern
