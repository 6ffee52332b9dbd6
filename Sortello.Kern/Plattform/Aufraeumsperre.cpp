#include "Sortello.Kern/Plattform/Aufraeumsperre.h"

#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Sortello::Kern::Plattform {

namespace {

// How often a waiting clean-up tries again; a stop ends the wait at once.
constexpr std::chrono::milliseconds kTakt{50};

// Whether the runtime folder is one to lock in: a real folder (not a link) of this user
// that nobody else may write to, so nobody else can swap the lock file.
bool SichererOrdner(const std::string& pfad) {
    struct stat st {};
    return ::lstat(pfad.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folder and its missing parents (mode 0700): 0, or the errno.
int OrdnerAnlegen(const std::string& pfad) {
    for (size_t i = 1; i <= pfad.size(); ++i) {
        if (i < pfad.size() && pfad[i] != '/') continue;
        const std::string teil = pfad.substr(0, i);
        if (::mkdir(teil.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

std::string Gezeigt(const std::string& pfad) { return "«" + Text::GueltigesUtf8(pfad) + "»"; }

// A lock file that cannot be made where it belongs: another place may do.
bool NichtMachbar(int fehler) {
    switch (fehler) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
    case ENOSPC:
    case EDQUOT: return true;
    default: return false;
    }
}

// Opens the lock file, making it (and its folder) where missing. A file that is not safe to
// lock (a link, not a regular file, another user's) raises; one that cannot be made gives
// no descriptor and its errno.
Deskriptor Oeffnen(const std::string& pfad, int& fehler) {
    fehler = 0;
    if (auto ordner = Pfad::Eltern(pfad))
        if ((fehler = OrdnerAnlegen(*ordner)) != 0) return Deskriptor();
    // Never through a link, never blocking on a FIFO planted at the name.
    Deskriptor fd(::open(pfad.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd) {
        if (errno == ELOOP) throw ZugriffVerweigert("Die Sperrdatei " + Gezeigt(pfad) + " ist eine Verknüpfung.");
        if (errno == EISDIR) throw IoFehler("Die Sperrdatei " + Gezeigt(pfad) + " ist keine gewöhnliche Datei.");
        fehler = errno;
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) WirfErrno(errno, pfad);
    if (!S_ISREG(st.st_mode)) throw IoFehler("Die Sperrdatei " + Gezeigt(pfad) + " ist keine gewöhnliche Datei.");
    if (st.st_uid != ::geteuid())
        throw ZugriffVerweigert("Die Sperrdatei " + Gezeigt(pfad) + " gehört einem anderen Benutzer.");
    // Nobody else may hold it open (and so keep our clean-ups waiting).
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd.Get(), 0600) != 0) WirfErrno(errno, pfad);
    return fd;
}

} // namespace

Aufraeumsperre::Orte Aufraeumsperre::Orte::Standard() {
    Orte orte;
    orte.Kontoheim = KontoHeim(::geteuid());
    if (TestSperrwurzel)
        if (auto wurzel = TestSperrwurzel()) {
            orte.LaufzeitWurzel = *wurzel + orte.LaufzeitWurzel;
            if (orte.Kontoheim) orte.Kontoheim = *orte.Kontoheim == "/" ? *wurzel : *wurzel + *orte.Kontoheim;
        }
    return orte;
}

std::vector<std::string> Aufraeumsperre::Sperrdateien(const std::string& name, const Orte& orte) {
    std::vector<std::string> pfade;
    if (orte.Kontoheim)
        pfade.push_back(Kern::Pfad::Verbinden(*orte.Kontoheim, ".local/share/FlinkwerkSortello/" + name + ".lock"));
    const std::string laufzeit = Kern::Pfad::Verbinden(orte.LaufzeitWurzel, std::to_string(::geteuid()));
    if (SichererOrdner(laufzeit)) pfade.push_back(Kern::Pfad::Verbinden(laufzeit, "FlinkwerkSortello-" + name + ".lock"));
    return pfade;
}

std::vector<std::string> Aufraeumsperre::StandardPfade() { return Sperrdateien("Aufraeumen"); }

Aufraeumsperre::Aufraeumsperre(std::vector<std::string> pfade) : pfade_(std::move(pfade)) {}

Aufraeumsperre::Aufraeumsperre(std::string pfad) : pfade_{std::move(pfad)} {}

Aufraeumsperre::~Aufraeumsperre() { Freigeben(); }

void Aufraeumsperre::Freigeben() {
    // Closing the last descriptor of an open file drops its flock.
    for (int fd : fds_) ::close(fd);
    fds_.clear();
}

bool Aufraeumsperre::Nehmen(std::stop_token stop, const std::function<void(bool)>& wartet) {
    if (Gehalten()) return true;
    if (pfade_.empty())
        throw IoFehler("Für die Sperre des Aufräumens gibt es keinen Ort: kein Benutzerkonto und kein Laufzeitordner.");
    std::vector<Deskriptor> offen;
    std::vector<const std::string*> offenePfade;
    int ersterFehler = 0;
    std::string ersterPfad;
    for (const auto& pfad : pfade_) {
        int fehler = 0;
        Deskriptor fd = Oeffnen(pfad, fehler);
        if (fd) {
            offen.push_back(std::move(fd));
            offenePfade.push_back(&pfad);
        } else if (!NichtMachbar(fehler)) {
            WirfErrno(fehler, pfad);
        } else if (ersterFehler == 0) {
            ersterFehler = fehler;
            ersterPfad = pfad;
        }
    }
    if (offen.empty()) WirfErrno(ersterFehler, ersterPfad);

    // In the order given, so two jobs that share more than one file never wait for each other.
    bool gewartet = false;
    auto fertig = [&] {
        if (gewartet && wartet) wartet(false);
    };
    try {
        std::mutex m;
        std::condition_variable_any cv;
        for (size_t i = 0; i < offen.size(); ++i) {
            auto versuchen = [&] {
                int r;
                do r = ::flock(offen[i].Get(), LOCK_EX | LOCK_NB);
                while (r != 0 && errno == EINTR);
                if (r == 0) return true;
                if (errno != EWOULDBLOCK) WirfErrno(errno, *offenePfade[i]);
                return false;
            };
            if (versuchen()) continue;
            if (!gewartet && wartet) wartet(true);
            gewartet = true;
            bool gehabt = false;
            while (!stop.stop_requested()) {
                if ((gehabt = versuchen())) break;
                std::unique_lock halt(m);
                cv.wait_for(halt, stop, kTakt, [] { return false; });
            }
            // Stopped: what was taken goes back with the descriptors.
            if (!gehabt) {
                fertig();
                return false;
            }
        }
    } catch (...) {
        fertig();
        throw;
    }
    fertig();
    for (auto& fd : offen) fds_.push_back(fd.Freigeben());
    return true;
}

} // namespace Sortello::Kern::Plattform
