#pragma once
// Which part of a file shares its blocks with other files. On btrfs, XFS and bcachefs a copy
// made by reflink (cp's default there), a snapshot or a deduplication tool points at the same
// blocks as the original: removing one of them frees only what it holds alone. The kernel
// tells it through FIEMAP, extent by extent, one page at a time.
#include "Sortello.Kern/Plattform/DateiInfo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Sortello::Kern::Plattform::Teilung {

// Whether files of a file system of this statfs type (f_type) can share blocks.
bool KannTeilen(int64_t typ);
// The same for the file system that holds pfad; false when it cannot be asked.
bool KannTeilen(const std::string& pfad);

// One extent as FIEMAP reports it: where it starts in the file, its length, its flags
// (FIEMAP_EXTENT_*) and its place on the file system.
struct Ausdehnung {
    uint64_t Anfang = 0;
    uint64_t Laenge = 0;
    uint32_t Merkmale = 0;
    uint64_t Ort = 0;
};

// What the extents seen so far tell.
struct Bilanz {
    bool Geteilt = false;   // at least one extent is shared with another file
    uint64_t Privat = 0;    // bytes in extents no other file shares
    bool Unklar = false;    // the answer made no sense (no progress from one page to the next)
};

// Adds one page of FIEMAP's answer: the extents it mapped from the offset anfang on, when
// angefragt extents were asked for. Only the part of an extent from anfang on counts, so an
// extent a page repeats is not counted twice. Extents that are not shared count as the
// file's own, whatever else they are: data kept inline with the metadata, preallocated and
// unwritten, or not yet written out (delayed allocation, location unknown) all go with the
// file. Answers the offset of the next page, or none when this page ended the file (or
// made no sense, then Unklar is set). With bild, the places of the shared extents are added
// to it (a compressed extent repeated by a page only once: its place does not tell where the
// part from anfang on lies); a shared extent without a place of its own makes it Unklar.
std::optional<uint64_t> Einordnen(std::span<const Ausdehnung> seite, std::size_t angefragt, uint64_t anfang,
                                  Bilanz& bilanz, Teilbild* bild = nullptr);

// The bilanz of the whole open file, page by page; false when FIEMAP is refused or fails,
// or its answer made no sense. With bild, also where its shared extents lie (Geteilt and
// Unklar; the file system is the caller's to name).
bool Abbilden(int fd, Bilanz& bilanz, Teilbild* bild = nullptr);

// Which file system holds the open file, the same for every subvolume of one btrfs; none
// when that cannot be told. typ is its statfs type.
std::optional<uint64_t> Dateisystem(int fd, int64_t typ);

} // namespace Sortello::Kern::Plattform::Teilung
