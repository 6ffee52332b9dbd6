#include "Sortello.Kern/Plattform/Teilung.h"

#include <linux/btrfs.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
                                  Bilanz& bilanz, Teilbild* bild) {
    // A place that FIEMAP does not tell, or that is not where the data lies on its own.
    constexpr uint32_t kOhneOrt = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_INLINE |
                                  FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_NOT_ALIGNED;
    for (const Ausdehnung& a : seite) {
        uint64_t ende;
        if (__builtin_add_overflow(a.Anfang, a.Laenge, &ende)) ende = UINT64_MAX;
        if (ende <= anfang) continue;
        if (!(a.Merkmale & FIEMAP_EXTENT_SHARED)) {
            bilanz.Privat += ende - std::max(a.Anfang, anfang);
            continue;
        }
        bilanz.Geteilt = true;
        if (!bild) continue;
        if (a.Merkmale & kOhneOrt) {
            bild->Unklar = true;
        } else if (a.Anfang >= anfang) {
            bild->Geteilt.push_back({a.Ort, ende - a.Anfang, (a.Merkmale & FIEMAP_EXTENT_ENCODED) != 0});
        } else if (!(a.Merkmale & FIEMAP_EXTENT_ENCODED)) {
            const uint64_t vorn = anfang - a.Anfang;
            uint64_t ort;
            if (__builtin_add_overflow(a.Ort, vorn, &ort))
                bild->Unklar = true;
            else
                bild->Geteilt.push_back({ort, ende - anfang, false});
        }
    }
    if (seite.empty() || seite.size() < angefragt || (seite.back().Merkmale & FIEMAP_EXTENT_LAST)) return std::nullopt;
    uint64_t weiter;
    if (__builtin_add_overflow(seite.back().Anfang, seite.back().Laenge, &weiter) || weiter <= anfang) {
        bilanz.Unklar = true;
        return std::nullopt;
    }
    return weiter;
}

bool Abbilden(int fd, Bilanz& bilanz, Teilbild* bild) {
    bilanz = Bilanz{};
    if (bild) {
        bild->Geteilt.clear();
        bild->Unklar = false;
    }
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
            seite[i] = {karte->fm_extents[i].fe_logical, karte->fm_extents[i].fe_length, karte->fm_extents[i].fe_flags,
                        karte->fm_extents[i].fe_physical};
        anfang = Einordnen(std::span<const Ausdehnung>(seite, n), kSeite, *anfang, bilanz, bild);
    }
    return !bilanz.Unklar;
}

std::optional<uint64_t> Dateisystem(int fd, int64_t typ) {
    // Mixed so that the keys of two kinds of file system do not meet.
    auto mischen = [typ](uint64_t a, uint64_t b) {
        uint64_t h = static_cast<uint64_t>(typ) * 0x9E3779B97F4A7C15ull;
        for (uint64_t x : {a, b}) {
            h ^= x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xBF58476D1CE4E5B9ull;
        }
        return h;
    };
    if (typ == kBtrfs) {
        // Each subvolume has a device and a statfs id of its own; the file system's own id is
        // the same for all of them (asked without privileges).
        struct btrfs_ioctl_fs_info_args info {};
        int r;
        do r = ::ioctl(fd, BTRFS_IOC_FS_INFO, &info);
        while (r != 0 && errno == EINTR);
        if (r != 0) return std::nullopt;
        uint64_t a, b;
        std::memcpy(&a, info.fsid, 8);
        std::memcpy(&b, info.fsid + 8, 8);
        return mischen(a, b);
    }
    struct statfs s;
    int r;
    do r = ::fstatfs(fd, &s);
    while (r != 0 && errno == EINTR);
    if (r != 0) return std::nullopt;
    int werte[2];
    static_assert(sizeof werte == sizeof s.f_fsid);
    std::memcpy(werte, &s.f_fsid, sizeof werte);
    if (werte[0] == 0 && werte[1] == 0) {
        // No id reported: the device of the file stands for its file system.
        struct stat st;
        if (::fstat(fd, &st) != 0) return std::nullopt;
        return mischen(static_cast<uint64_t>(st.st_dev), 1);
    }
    return mischen(static_cast<uint32_t>(werte[0]), static_cast<uint32_t>(werte[1]));
}

} // namespace Sortello::Kern::Plattform::Teilung
