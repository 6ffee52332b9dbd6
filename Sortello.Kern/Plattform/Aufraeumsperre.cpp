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
#include <cstdlib>
#include <mutex>

namespace Sortello::Kern::Plattform {

namespace {

// How often a waiting clean-up tries again; a stop ends the wait at once.
constexpr std::chrono::milliseconds kTakt{50};

// Whether the folder exists as a folder of this user.
bool EigenerOrdner(const std::string& pfad) {
    struct stat st {};
    return ::stat(pfad.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Makes the folder and its missing parents (mode 0700).
void OrdnerAnlegen(const std::string& pfad) {
    for (size_t i = 1; i <= pfad.size(); ++i) {
        if (i < pfad.size() && pfad[i] != '/') continue;
        const std::string teil = pfad.substr(0, i);
        if (::mkdir(teil.c_str(), 0700) != 0 && errno != EEXIST) WirfErrno(errno, teil);
    }
}

std::string Gezeigt(const std::string& pfad) { return "«" + Text::GueltigesUtf8(pfad) + "»"; }

} // namespace

std::string Aufraeumsperre::Sperrdatei(const std::string& name) {
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && x[0] == '/')
        if (auto n = Kern::Pfad::Normalisieren(x); n && EigenerOrdner(*n))
            return Kern::Pfad::Verbinden(*n, "FlinkwerkSortello-" + name + ".lock");
    return Kern::Pfad::Verbinden(Kern::Pfad::Verbinden(DatenHeim(), "FlinkwerkSortello"), name + ".lock");
}

std::string Aufraeumsperre::StandardPfad() { return Sperrdatei("Aufraeumen"); }

Aufraeumsperre::Aufraeumsperre(std::string pfad) : pfad_(std::move(pfad)) {}

Aufraeumsperre::~Aufraeumsperre() { Freigeben(); }

void Aufraeumsperre::Freigeben() {
    if (fd_ < 0) return;
    // Closing the last descriptor of the open file drops the flock.
    ::close(fd_);
    fd_ = -1;
}

bool Aufraeumsperre::Nehmen(std::stop_token stop, const std::function<void(bool)>& wartet) {
    if (fd_ >= 0) return true;
    if (auto ordner = Kern::Pfad::Eltern(pfad_)) OrdnerAnlegen(*ordner);
    // Never through a link, never blocking on a FIFO planted at the name.
    Deskriptor fd(::open(pfad_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd) {
        if (errno == ELOOP) throw ZugriffVerweigert("Die Sperrdatei " + Gezeigt(pfad_) + " ist eine Verknüpfung.");
        WirfErrno(errno, pfad_);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) WirfErrno(errno, pfad_);
    if (!S_ISREG(st.st_mode)) throw IoFehler("Die Sperrdatei " + Gezeigt(pfad_) + " ist keine gewöhnliche Datei.");
    if (st.st_uid != ::geteuid())
        throw ZugriffVerweigert("Die Sperrdatei " + Gezeigt(pfad_) + " gehört einem anderen Benutzer.");
    // Nobody else may hold it open (and so keep our clean-ups waiting).
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd.Get(), 0600) != 0) WirfErrno(errno, pfad_);

    auto versuchen = [&] {
        int r;
        do r = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
        while (r != 0 && errno == EINTR);
        if (r == 0) return true;
        if (errno != EWOULDBLOCK) WirfErrno(errno, pfad_);
        return false;
    };
    if (!versuchen()) {
        if (wartet) wartet(true);
        std::mutex m;
        std::condition_variable_any cv;
        bool gehabt = false;
        try {
            while (!stop.stop_requested()) {
                if ((gehabt = versuchen())) break;
                std::unique_lock halt(m);
                cv.wait_for(halt, stop, kTakt, [] { return false; });
            }
        } catch (...) {
            if (wartet) wartet(false);
            throw;
        }
        if (wartet) wartet(false);
        if (!gehabt) return false;
    }
    fd_ = fd.Freigeben();
    return true;
}

} // namespace Sortello::Kern::Plattform
