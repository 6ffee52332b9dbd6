#include "Sortello.Kern/Duplikate/Stufen.h"

#include <algorithm>
#include <cstring>

namespace Sortello::Kern::Duplikate {

// Sorted by the digest's first four bytes and the place in the set, packed into one number:
// a set of 100,000 equal digests would otherwise cost a full comparison at every step of the
// sort, and a pair would take twice the room.
void NachDigest(Satz&& satz, std::span<const Sha256::Digest> digests, std::span<const uint8_t> gelesen,
                Saetze& aus) {
    auto neu = [&](auto stellen) {
        Satz s;
        s.groesse = satz.groesse;
        s.dateien.reserve(stellen.size());
        for (const auto i : stellen) s.dateien.push_back(satz.dateien[static_cast<std::size_t>(i)]);
        s.digest = digests[static_cast<std::size_t>(stellen.front())];
        aus.push_back(std::move(s));
    };
    // Most sets are one group already (every file read, one digest): no sort, no keys.
    const bool eineGruppe = std::all_of(gelesen.begin(), gelesen.end(), [](uint8_t g) { return g != 0; }) &&
                            std::all_of(digests.begin(), digests.end(), [&](const auto& d) { return d == digests.front(); });
    if (eineGruppe) {
        if (digests.size() >= 2) {
            Satz s{satz.groesse, std::move(satz.dateien), digests.front()};
            aus.push_back(std::move(s));
        }
        return;
    }
    std::vector<uint64_t> schluessel;
    schluessel.reserve(digests.size());
    for (std::size_t i = 0; i < digests.size(); ++i) {
        if (!gelesen[i]) continue;
        uint32_t anfang = 0;
        std::memcpy(&anfang, digests[i].data(), sizeof anfang);
        schluessel.push_back(static_cast<uint64_t>(anfang) << 32 | i);
    }
    std::sort(schluessel.begin(), schluessel.end());
    std::vector<uint32_t> lauf, rest;
    for (std::size_t i = 0; i < schluessel.size();) {
        std::size_t j = i + 1;
        while (j < schluessel.size() && schluessel[j] >> 32 == schluessel[i] >> 32) ++j;
        if (j - i >= 2) {
            lauf.clear();
            for (std::size_t k = i; k < j; ++k) lauf.push_back(static_cast<uint32_t>(schluessel[k]));
            // The rest of the digest decides; almost always it agrees at once.
            while (lauf.size() >= 2) {
                const Sha256::Digest& erster = digests[lauf.front()];
                rest.clear();
                std::size_t gleich = 0;
                for (uint32_t k : lauf) {
                    if (digests[k] == erster)
                        lauf[gleich++] = k;
                    else
                        rest.push_back(k);
                }
                lauf.resize(gleich);
                if (lauf.size() >= 2) neu(lauf);
                lauf.swap(rest);
            }
        }
        i = j;
    }
}

void HashenUndTeilen(Hashwerk& werk, Hashwerk::Umfang umfang, Saetze saetze, Saetze& aus,
                     const std::function<void(std::size_t satz)>& jeDatei) {
    Liste liste(saetze);
    std::vector<Sha256::Digest> digests(liste.dateien.size());
    std::vector<uint8_t> gelesen(liste.dateien.size(), 0);
    werk.Hashen(liste.dateien, umfang, [&](std::size_t stelle, const Sha256::Digest* digest) {
        if (digest) {
            digests[stelle] = *digest;
            gelesen[stelle] = 1;
        }
        jeDatei(liste.SatzVon(stelle));
    });
    std::vector<uint32_t>().swap(liste.dateien);
    for (std::size_t s = 0; s < saetze.size(); ++s) {
        const std::size_t anfang = liste.anfang[s], laenge = liste.Laenge(s);
        NachDigest(std::move(saetze[s]), std::span(digests).subspan(anfang, laenge), std::span(gelesen).subspan(anfang, laenge),
                   aus);
        std::vector<uint32_t>().swap(saetze[s].dateien);
    }
}

} // namespace Sortello::Kern::Duplikate
