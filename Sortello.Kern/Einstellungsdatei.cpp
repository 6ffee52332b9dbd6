#include "Sortello.Kern/Einstellungsdatei.h"

#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace Sortello::Kern {

namespace {

// Holds the settings' lock file locked while it lives. Windows of this program take it around
// reading, merging and writing; a hand edit does not, and is read at the next save. The lock
// file is ours alone (mode 0600, never through a link), so nobody else can hold it. Where it
// cannot be had as such (a link or something else there, a file system without locks), the
// save goes on without it.
class Sperre {
public:
    Sperre(const std::string& pfad, std::chrono::milliseconds wartezeit) {
        fd_ = Deskriptor(::open(pfad.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        if (!fd_) return;
        struct stat st {};
        if (::fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            fd_ = Deskriptor();
            return;
        }
        if ((st.st_mode & 07777) != 0600) (void)::fchmod(fd_.Get(), 0600);
        const auto bis = std::chrono::steady_clock::now() + wartezeit;
        while (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return;
            if (std::chrono::steady_clock::now() >= bis)
                throw IoFehler("Ein anderes Sortello-Fenster speichert eben seine Einstellungen; diese Änderung "
                               "ist noch nicht gespeichert.");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    Deskriptor fd_;  // closing it lets go of the lock
};

} // namespace

Einstellungsdatei::Einstellungsdatei(std::string pfad) : pfad_(std::move(pfad)) {}

Einstellungen Einstellungsdatei::Laden(std::optional<std::string>* problem) {
    basis_ = Einstellungen::Laden(pfad_, problem);
    return basis_;
}

bool Einstellungsdatei::Auffrischen(Einstellungen& live) {
    std::optional<std::string> problem;
    Einstellungen ihre = Einstellungen::Laden(pfad_, &problem);
    if (problem || ihre == basis_) return false;
    Einstellungen neu = Einstellungen::Zusammenfuehren(basis_, ihre, live);
    basis_ = std::move(ihre);
    if (neu == live) return false;
    live = std::move(neu);
    return true;
}

void Einstellungsdatei::Speichern(Einstellungen& live) {
    Sperre sperre(Sperrdatei(pfad_), Wartezeit);
    Auffrischen(live);
    live.Speichern(pfad_);
    // From now on live and the base are what a load of the file gives.
    if (auto geschrieben = Einstellungen::AusBytes(live.JsonText())) live = std::move(*geschrieben);
    basis_ = live;
}

} // namespace Sortello::Kern
