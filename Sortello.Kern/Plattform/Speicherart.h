#pragma once
// What kind of storage a drive is, for how many files may be read from it at once.
#include <cstdint>
#include <optional>
#include <string>

namespace Sortello::Kern::Plattform::Speicherart {

enum class Art {
    Schnell,  // solid-state, memory-backed or not known: parallel reads pay
    Drehend,  // rotational disk: parallel reads only make the head seek
    Netz,     // network drive
};

// The kind of the drive with this device number (as statx gives it). The mount table's
// file-system type tells a network drive; otherwise the block device is looked up under
// sysWurzel/dev/block/MAJ:MIN and, for a partition, its whole disk, whose
// queue/rotational tells a rotational one. Anything unknown counts as Schnell.
Art ArtVon(int64_t geraet, const std::string& mountinfo, const std::string& sysWurzel = "/sys");
// The same for this machine (reads /proc/self/mountinfo).
Art ArtVon(int64_t geraet);

// Files read at once from such a drive: 1 on a rotational or network drive, else 4.
int Leser(Art art);

// Where the data of the open file begins on its disk (the first extent's physical offset in
// bytes), so that one reader can take the files of a rotational disk in one sweep; none
// where the file system does not tell (tmpfs, network drives) or the data has no place yet.
std::optional<uint64_t> Ort(int fd);

} // namespace Sortello::Kern::Plattform::Speicherart
