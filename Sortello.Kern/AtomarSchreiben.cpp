#include "Sortello.Kern/AtomarSchreiben.h"

#include "Sortello.Kern/Fehler.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sortello::Kern {

void AtomarSchreiben(const std::string& pfad, std::string_view inhalt) {
    std::string vorlage = pfad + ".tmp-XXXXXX";
    int fd = mkostemp(vorlage.data(), O_CLOEXEC);
    if (fd < 0) WirfErrno(errno, pfad);
    auto scheitern = [&](int fehler) {
        ::close(fd);
        ::unlink(vorlage.c_str());
        WirfErrno(fehler, pfad);
    };
    // mkostemp makes 0600; keep the mode of the file we replace, else the usual 0644.
    mode_t modus = 0644;
    struct stat alt {};
    if (::stat(pfad.c_str(), &alt) == 0 && S_ISREG(alt.st_mode)) modus = alt.st_mode & 07777;
    if (::fchmod(fd, modus) != 0) scheitern(errno);
    const char* p = inhalt.data();
    size_t rest = inhalt.size();
    while (rest > 0) {
        ssize_t w = ::write(fd, p, rest);
        if (w < 0) {
            if (errno == EINTR) continue;
            scheitern(errno);
        }
        p += w;
        rest -= static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0) scheitern(errno);
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(vorlage.c_str());
        WirfErrno(e, pfad);
    }
    if (::rename(vorlage.c_str(), pfad.c_str()) != 0) {
        int e = errno;
        ::unlink(vorlage.c_str());
        WirfErrno(e, pfad);
    }
}

} // namespace Sortello::Kern
