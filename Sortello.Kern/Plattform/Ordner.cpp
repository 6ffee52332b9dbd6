/*
 * Lists the entries of one folder and reads small regular files without following links that were
 * not asked for. The local OffenerOrdner turns an opened folder descriptor into a directory stream
 * and closes it when it goes out of scope. Both Eintraege and Namen drain that stream through
 * Naechster. Read errors are raised through WirfErrno. KleineDateiLesen reports missing or
 * non-regular files and oversized content as results rather than errors. KleineDatei collapses
 * every outcome except Gelesen, including a raised Fehler, into an empty optional.
 */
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
        // Without folgen, O_NOFOLLOW makes a link as the last component fail instead of opening
        // its target. O_DIRECTORY refuses anything that is not a folder.
        Deskriptor fd(::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folgen ? 0 : O_NOFOLLOW)));
        if (!fd) WirfErrno(errno, pfad);
        d_ = ::fdopendir(fd.Get());
        if (!d_) WirfErrno(errno, pfad);
        // Released only after fdopendir succeeded. If fdopendir throws before this, the Deskriptor
        // still closes the descriptor.
        fd.Freigeben(); // the stream owns it now
    }
    ~OffenerOrdner() { ::closedir(d_); }
    OffenerOrdner(const OffenerOrdner&) = delete;
    OffenerOrdner& operator=(const OffenerOrdner&) = delete;

    // The next entry other than "." and "..", or nullptr at the end.
    const dirent* Naechster(const std::string& pfad) {
        for (;;) {
            // readdir returns null both at the end and on error, so errno is cleared first to tell
            // the two apart afterwards.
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
        // Some file systems leave d_type unfilled. fstatat relative to the open folder, without
        // following links, then decides, and a failed fstatat counts as no folder.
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

KleinerInhalt KleineDateiLesen(const std::string& pfad, std::size_t maxBytes) {
    using Art = KleinerInhalt::Art;
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO. O_NOFOLLOW makes a final link
    // fail with ELOOP, which is reported below as KeineDatei.
    Deskriptor fd(::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR || e == ELOOP) return {};
        WirfErrno(e, pfad);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) WirfErrno(errno, pfad);
    if (!S_ISREG(st.st_mode)) return {};
    // A declared size over the limit is refused before reading. A size at or under it is still
    // checked chunk by chunk below.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return {Art::ZuGross, {}};
    // The size is only a hint: files in /proc report none, and a file may grow meanwhile.
    std::string bytes;
    char puffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), puffer, sizeof puffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) WirfErrno(errno, pfad);
        if (n == 0) break;
        bytes.append(puffer, static_cast<size_t>(n));
        // For example, with maxBytes 100, a /proc file that reports size 0 but yields 65536 bytes
        // on its first read ends here as ZuGross.
        if (bytes.size() > maxBytes) return {Art::ZuGross, {}};
    }
    return {Art::Gelesen, std::move(bytes)};
}

std::optional<std::string> KleineDatei(const std::string& pfad, std::size_t maxBytes) {
    try {
        auto inhalt = KleineDateiLesen(pfad, maxBytes);
        if (inhalt.Ergebnis == KleinerInhalt::Art::Gelesen) return std::move(inhalt.Bytes);
    } catch (const Fehler&) {
    }
    return std::nullopt;
}

} // namespace Sortello::Kern::Plattform::Ordner
