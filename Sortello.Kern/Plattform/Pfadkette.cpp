#include "Sortello.Kern/Plattform/Pfadkette.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <string_view>

namespace Sortello::Kern::Plattform::Pfadkette {

namespace {

// Whether openat2 may be tried; cleared once the kernel says it has none.
std::atomic<bool> gOpenat2{true};

int SchrittRoh(int ordner, const char* name) {
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (gOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = kFlags;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd;
        do fd = ::syscall(SYS_openat2, ordner, name, &how, sizeof how);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
        // EPERM comes from seccomp filters that refuse calls they do not know.
        gOpenat2.store(false, std::memory_order_relaxed);
    }
    int fd;
    do fd = ::openat(ordner, name, kFlags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// One folder step: the name must be a folder itself, not a link to one.
int Schritt(int ordner, const char* name) {
    int fd = SchrittRoh(ordner, name);
    if (fd < 0 && errno == ENOTDIR) {
        // A link met with O_NOFOLLOW | O_PATH reads as "no folder"; name it as the link it is.
        struct stat st;
        errno = ::fstatat(ordner, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    }
    return fd;
}

// The whole folder path in one call, refusing every link on the way; -1 with errno, or -2
// when the kernel cannot do it in one call (no openat2, or a path too long for one call).
int GanzerWeg(const std::string& ordner) {
    if (!gOpenat2.load(std::memory_order_relaxed) || ordner.size() >= PATH_MAX) return -2;
    open_how how{};
    // Without O_NOFOLLOW: a link as the last folder then meets RESOLVE_NO_SYMLINKS (ELOOP)
    // instead of O_DIRECTORY (ENOTDIR), as a link anywhere else does.
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd;
    do fd = ::syscall(SYS_openat2, AT_FDCWD, ordner.c_str(), &how, sizeof how);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == ENOSYS || errno == EPERM) {
        gOpenat2.store(false, std::memory_order_relaxed);
        return -2;
    }
    return errno == ENAMETOOLONG ? -2 : -1;
}

bool Merke(int fd, std::vector<Glied>& kette) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    kette.push_back({static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino)});
    return true;
}

} // namespace

int ElternOeffnen(const std::string& pfad, Eltern& aus, bool mitKette) {
    aus.Ordner = Deskriptor();
    aus.Name.clear();
    aus.Kette.clear();
    if (pfad.empty() || pfad.front() != '/' || pfad.find('\0') != std::string::npos) return EINVAL;
    std::string_view rest(pfad);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    auto schnitt = rest.rfind('/');
    if (rest.empty() || schnitt == std::string_view::npos) return EINVAL;
    std::string_view name = rest.substr(schnitt + 1);
    if (name == "." || name == "..") return EINVAL;

    std::string_view weg = rest.substr(0, schnitt);
    for (std::string_view w = weg; !w.empty();) {
        auto ende = w.find('/');
        std::string_view komponente = w.substr(0, ende);
        if (komponente == "." || komponente == "..") return EINVAL;
        w = ende == std::string_view::npos ? std::string_view{} : w.substr(ende + 1);
    }
    if (!mitKette) {
        // The usual case in one call: the kernel refuses a link anywhere on the way as the
        // walk below does, and the folder it opens is the one the path named at that moment.
        int fd = GanzerWeg(weg.empty() ? std::string("/") : std::string(weg));
        if (fd == -1) {
            if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT || errno == EACCES) return errno;
        } else if (fd >= 0) {
            aus.Ordner = Deskriptor(fd);
            aus.Name.assign(name);
            return 0;
        }
        // Anything else, or a path too long for one call: step by step, which names the
        // exact cause.
    }

    Deskriptor ordner(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!ordner) return errno;
    if (mitKette && !Merke(ordner.Get(), aus.Kette)) return errno;
    std::string teil;
    while (!weg.empty()) {
        while (!weg.empty() && weg.front() == '/') weg.remove_prefix(1);
        if (weg.empty()) break;
        auto ende = weg.find('/');
        std::string_view komponente = weg.substr(0, ende);
        weg = ende == std::string_view::npos ? std::string_view{} : weg.substr(ende);
        if (komponente == "." || komponente == "..") return EINVAL;
        teil.assign(komponente);
        Deskriptor naechster(Schritt(ordner.Get(), teil.c_str()));
        if (!naechster) return errno;
        if (mitKette && !Merke(naechster.Get(), aus.Kette)) return errno;
        ordner = std::move(naechster);
    }
    aus.Ordner = std::move(ordner);
    aus.Name.assign(name);
    return 0;
}

Deskriptor Oeffnen(const std::string& pfad, int flags, int& fehler) {
    Eltern e;
    fehler = ElternOeffnen(pfad, e);
    if (fehler != 0) return Deskriptor{};
    int fd;
    do fd = ::openat(e.Ordner.Get(), e.Name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    fehler = fd < 0 ? errno : 0;
    struct stat st;
    if (fehler == ENOTDIR && ::fstatat(e.Ordner.Get(), e.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
        fehler = ELOOP;
    return Deskriptor(fd);
}

Deskriptor OrdnerOeffnen(const std::string& pfad, int& fehler) {
    if (pfad.find_first_not_of('/') == std::string::npos && !pfad.empty()) {
        Deskriptor fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        fehler = fd ? 0 : errno;
        return fd;
    }
    return Oeffnen(pfad, O_RDONLY | O_DIRECTORY, fehler);
}

} // namespace Sortello::Kern::Plattform::Pfadkette
