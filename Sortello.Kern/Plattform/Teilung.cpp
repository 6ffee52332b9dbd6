#include "Sortello.Kern/Plattform/Teilung.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Sortello::Kern::Plattform::Teilung {

namespace {

// statfs types of the file systems that share blocks between files.
constexpr int64_t kBtrfs = 0x9123683E;
constexpr int64_t kXfs = 0x58465342;
constexpr int64_t kBcachefs = 0xCA451A4E;

// Extents asked for per call: a page of some 7 KB on the stack; most files need one page.
constexpr std::size_t kSeite = 128;

} // namespace

bool KannTeilen(int64_t typ) { return typ == kBtrfs || typ == kXfs || typ == kBcachefs; }

bool KannTeilen(const std::string& pfad) {
    struct statfs s;
    int r;
    do r = ::statfs(pfad.c_str(), &s);
    while (r != 0 && errno == EINTR);
    // f_type's width differs between architectures; the types above fit 32 bits unsigned.
    return r == 0 && KannTeilen(static_cast<int64_t>(static_cast<uint32_t>(s.f_type)));
}

std::optional<uint64_t> Einordnen(std::span<const Ausdehnung> seite, std::size_t angefragt, uint64_t anfang,
                                  Bilanz& bilanz) {
    for (const Ausdehnung& a : seite) {
        uint64_t ende;
        if (__builtin_add_overflow(a.Anfang, a.Laenge, &ende)) ende = UINT64_MAX;
        if (ende <= anfang) continue;
        if (a.Merkmale & FIEMAP_EXTENT_SHARED)
            bilanz.Geteilt = true;
        else
            bilanz.Privat += ende - std::max(a.Anfang, anfang);
    }
    if (seite.empty() || seite.size() < angefragt || (seite.back().Merkmale & FIEMAP_EXTENT_LAST)) return std::nullopt;
    uint64_t weiter;
    if (__builtin_add_overflow(seite.back().Anfang, seite.back().Laenge, &weiter) || weiter <= anfang) {
        bilanz.Unklar = true;
        return std::nullopt;
    }
    return weiter;
}

bool Abbilden(int fd, Bilanz& bilanz) {
    bilanz = Bilanz{};
    alignas(struct fiemap) unsigned char puffer[sizeof(struct fiemap) + kSeite * sizeof(struct fiemap_extent)];
    auto* karte = reinterpret_cast<struct fiemap*>(puffer);
    Ausdehnung seite[kSeite];
    for (std::optional<uint64_t> anfang = 0; anfang;) {
        std::memset(puffer, 0, sizeof puffer);
        karte->fm_start = *anfang;
        karte->fm_length = FIEMAP_MAX_OFFSET - *anfang;
        // No FIEMAP_FLAG_SYNC: data not yet written out is reported as such and counts as the
        // file's own; asking must never write.
        karte->fm_flags = 0;
        karte->fm_extent_count = kSeite;
        int r;
        do r = ::ioctl(fd, FS_IOC_FIEMAP, karte);
        while (r != 0 && errno == EINTR);
        if (r != 0) return false;
        const std::size_t n = std::min<std::size_t>(karte->fm_mapped_extents, kSeite);
        for (std::size_t i = 0; i < n; ++i)
            seite[i] = {karte->fm_extents[i].fe_logical, karte->fm_extents[i].fe_length, karte->fm_extents[i].fe_flags};
        anfang = Einordnen(std::span<const Ausdehnung>(seite, n), kSeite, *anfang, bilanz);
    }
    return !bilanz.Unklar;
}

} // namespace Sortello::Kern::Plattform::Teilung
