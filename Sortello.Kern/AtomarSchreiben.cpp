#include "Sortello.Kern/AtomarSchreiben.h"

#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sortello::Kern {

void AtomarSchreiben(const std::string& pfad, std::string_view inhalt) {
    std::string vorlage = pfad + ".tmp-XXXXXX";
    Deskriptor fd(mkostemp(vorlage.data(), O_CLOEXEC));
    if (!fd) WirfErrno(errno, pfad);
    auto scheitern = [&](int fehler) {
        fd = Deskriptor();
        ::unlink(vorlage.c_str());
        WirfErrno(fehler, pfad);
    };
    // mkostemp makes 0600; keep the mode of the file we replace, else the usual 0644.
    mode_t modus = 0644;
    struct stat alt {};
    if (::stat(pfad.c_str(), &alt) == 0 && S_ISREG(alt.st_mode)) modus = alt.st_mode & 07777;
    if (::fchmod(fd.Get(), modus) != 0) scheitern(errno);
    if (int e = AllesSchreiben(fd.Get(), inhalt)) scheitern(e);
    if (::fsync(fd.Get()) != 0) scheitern(errno);
    if (int e = fd.Schliessen()) scheitern(e);
    if (::rename(vorlage.c_str(), pfad.c_str()) != 0) scheitern(errno);
}

} // namespace Sortello::Kern
