#pragma once
// Reaching an item by its absolute path without following any link on the way, and without
// the PATH_MAX limit of a path handed to the kernel in one piece.
//
// The parent folder is opened with one openat2 call that refuses every link on the way
// (RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS) where the kernel has it and the path fits one
// call, else one component at a time from "/" (openat2 per step, or openat with
// O_NOFOLLOW | O_DIRECTORY). Work on the item then goes relative to the opened parent
// (renameat, statx, openat with the final name), so a link or a swapped folder anywhere in
// the path cannot redirect it.
#include "Sortello.Kern/Deskriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sortello::Kern::Plattform::Pfadkette {

// The identity of one folder on the way.
struct Glied {
    int64_t Geraet = 0;
    int64_t Inode = 0;
    bool operator==(const Glied&) const = default;
};

struct Eltern {
    Deskriptor Ordner;        // the parent folder, opened O_PATH (usable as the folder of *at calls)
    std::string Name;         // the last component: never empty, "." or ".."
    std::vector<Glied> Kette; // only when asked: "/" first, then each folder down to the parent
};

// Opens the parent folder of an absolute path. Empty components ("//") are skipped; "." and
// ".." are refused (EINVAL), as are a relative path and "/" itself. Returns 0, or the errno
// that stopped it: ELOOP for a link on the way, ENOTDIR for a non-folder, ENOENT, EACCES...
int ElternOeffnen(const std::string& pfad, Eltern& aus, bool mitKette = false);

// Opens the item itself beneath its opened parent with the open flags given (O_NOFOLLOW and
// O_CLOEXEC are always added, so a final link is refused with ELOOP, or opened as the link
// with O_PATH). An invalid descriptor on failure, with the errno in fehler.
Deskriptor Oeffnen(const std::string& pfad, int flags, int& fehler);

// A folder opened for reading its entries (O_RDONLY | O_DIRECTORY), the same way.
Deskriptor OrdnerOeffnen(const std::string& pfad, int& fehler);

} // namespace Sortello::Kern::Plattform::Pfadkette
