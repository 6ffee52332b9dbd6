#include "Sortello.Kern/Plattform/Ordner.h"

#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Sortello::Kern::Plattform::Ordner {

namespace {

class OffenerOrdner {
public:
    OffenerOrdner(const std::string& pfad, bool folgen) {
        Deskriptor fd(::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folgen ? 0 : O_NOFOLLOW)));
        if (!fd) WirfErrno(errno, pfad);
        d_ = ::fdopendir(fd.Get());
        if (!d_) WirfErrno(errno, pfad);
        fd.Freigeben(); // the stream owns it now
    }
    ~OffenerOrdner() { ::closedir(d_); }
    OffenerOrdner(const OffenerOrdner&) = delete;
    OffenerOrdner& operator=(const OffenerOrdner&) = delete;

    // The next entry other than "." and "..", or nullptr at the end.
    const dirent* Naechster(const std::string& pfad) {
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(d_);
            if (!e) {
                if (errno != 0) WirfErrno(errno, pfad);
                return nullptr;
            }
            if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
            return e;
        }
    }
    int Fd() const { return ::dirfd(d_); }

private:
    DIR* d_ = nullptr;
};

} // namespace

std::vector<Eintrag> Eintraege(const std::string& ordner, bool folgen) {
    OffenerOrdner o(ordner, folgen);
    std::vector<Eintrag> aus;
    while (const dirent* e = o.Naechster(ordner)) {
        bool istOrdner = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            istOrdner = ::fstatat(o.Fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        aus.push_back({e->d_name, istOrdner});
    }
    return aus;
}

std::vector<std::string> Namen(const std::string& ordner, bool folgen) {
    OffenerOrdner o(ordner, folgen);
    std::vector<std::string> aus;
    while (const dirent* e = o.Naechster(ordner)) aus.emplace_back(e->d_name);
    return aus;
}

std::optional<std::string> KleineDatei(const std::string& pfad, std::size_t maxBytes) {
    int fd = ::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> aus;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes) {
        std::string text;
        char puffer[16384];
        bool ok = true;
        for (;;) {
            ssize_t n = ::read(fd, puffer, sizeof puffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            text.append(puffer, static_cast<size_t>(n));
            if (text.size() > maxBytes) {
                ok = false;
                break;
            }
        }
        if (ok) aus = std::move(text);
    }
    ::close(fd);
    return aus;
}

} // namespace Sortello::Kern::Plattform::Ordner
