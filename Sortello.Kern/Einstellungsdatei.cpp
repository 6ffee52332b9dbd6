#include "Sortello.Kern/Einstellungsdatei.h"

#include "Sortello.Kern/AtomarSchreiben.h"
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace Sortello::Kern {

namespace {

// A save whose file keeps changing under it gives up after this many rounds rather than
// write over a change it has not read.
constexpr int kHoechstRunden = 10;

std::string Genannt(const std::string& pfad) { return "«" + Text::GueltigesUtf8(pfad) + "»"; }

// Takes the flock on fd, waiting until bis while another save holds it. False where the file
// system has no such lock for it.
bool Sperren(const Deskriptor& fd, std::chrono::steady_clock::time_point bis) {
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;
        if (std::chrono::steady_clock::now() >= bis)
            throw IoFehler("Ein anderes Sortello-Fenster speichert eben seine Einstellungen; diese Änderung "
                           "ist noch nicht gespeichert.");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The lock file, made where missing, as a regular file of this user with mode 0600, so
// nobody else can hold it. Anything else at its name (a link, a FIFO, a device, another
// user's file) is left as it is and not even opened: no descriptor.
Deskriptor SperrdateiOeffnen(const std::string& pfad) {
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) return Deskriptor();
    // Swapped in after the look: never through a link, never blocking on a FIFO.
    Deskriptor fd(::open(pfad.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd) return fd;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return Deskriptor();
    if ((st.st_mode & 07777) != 0600) (void)::fchmod(fd.Get(), 0600);
    return fd;
}

// Holds the save's lock while it lives. Windows of this program take it around reading,
// merging and writing; a hand edit does not, and is read before the file is replaced.
// The folder that holds the settings is locked first: every window of this folder locks
// that one, whatever lies at the lock file's name, so saves take turns also where the lock
// file cannot be used. The lock file is locked as well: network file systems lock only files
// opened for writing, and windows of earlier versions lock only the file. A save with
// neither is refused.
class Sperre {
public:
    Sperre(const std::string& datei, std::chrono::milliseconds wartezeit) {
        const auto bis = std::chrono::steady_clock::now() + wartezeit;
        if (auto ordner = Pfad::Eltern(datei)) {
            Deskriptor fd(::open(ordner->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (fd && Sperren(fd, bis)) ordner_ = std::move(fd);
        }
        const std::string sperrdatei = Einstellungsdatei::Sperrdatei(datei);
        Deskriptor fd = SperrdateiOeffnen(sperrdatei);
        if (fd && Sperren(fd, bis)) datei_ = std::move(fd);
        if (!ordner_ && !datei_)
            throw IoFehler("Die Einstellungen lassen sich nicht sicher speichern: weder ihr Ordner noch die "
                           "Sperrdatei " + Genannt(sperrdatei) + " lässt sich sperren. Diese Änderung ist noch "
                           "nicht gespeichert.");
    }

private:
    // Closing them lets go of the locks.
    Deskriptor ordner_;
    Deskriptor datei_;
};

} // namespace

Einstellungsdatei::Einstellungsdatei(std::string pfad) : pfad_(std::move(pfad)) {}

Einstellungen Einstellungsdatei::Laden(std::optional<std::string>* problem) {
    Einstellungsstand stand = Einstellungen::Lesen(pfad_);
    if (problem) {
        problem->reset();
        if (!stand.Problem.empty()) *problem = stand.Problem;
    }
    gesehen_ = stand.Was == Einstellungsstand::Art::Gueltig;
    basis_ = std::move(stand.Werte);
    return basis_;
}

bool Einstellungsdatei::SagtNichts(const Einstellungsstand& stand) const {
    return gesehen_ && (stand.Was == Einstellungsstand::Art::Fehlt || stand.Was == Einstellungsstand::Art::Leer);
}

bool Einstellungsdatei::Einfliessen(const Einstellungsstand& stand, Einstellungen& live) {
    using Art = Einstellungsstand::Art;
    if (SagtNichts(stand)) return false;
    if (stand.Was == Art::Gueltig) gesehen_ = true;
    else if (stand.Was != Art::Fehlt && stand.Was != Art::Leer) return false;
    const Einstellungen& ihre = stand.Werte;
    if (ihre == basis_) return false;
    Einstellungen neu = Einstellungen::Zusammenfuehren(basis_, ihre, live);
    basis_ = ihre;
    if (neu == live) return false;
    live = std::move(neu);
    return true;
}

bool Einstellungsdatei::Auffrischen(Einstellungen& live) { return Einfliessen(Einstellungen::Lesen(pfad_), live); }

std::optional<Einstellungsdatei::Beiseite> Einstellungsdatei::Speichern(Einstellungen& live) {
    using Art = Einstellungsstand::Art;
    Sperre sperre(pfad_, Wartezeit);
    Einstellungsstand stand = Einstellungen::Lesen(pfad_);
    std::optional<Beiseite> beiseite;
    // An editor that emptied the file or moved it away writes the new one a moment later.
    // Not when it was so before (vorher): then it waited already.
    auto abwarten = [&](const std::string& pfad, Einstellungsstand e, const Einstellungsstand* vorher) {
        const auto bis = std::chrono::steady_clock::now() + EditorWartezeit;
        while ((!vorher || e != *vorher) && SagtNichts(e) && std::chrono::steady_clock::now() < bis) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            e = Einstellungen::Lesen(pfad);
        }
        return e;
    };
    stand = abwarten(pfad_, stand, nullptr);
    for (int runde = 1;; ++runde) {
        if (runde > kHoechstRunden)
            throw IoFehler("Die Einstellungsdatei " + Genannt(pfad_) + " ändert sich laufend; diese Änderung "
                           "ist noch nicht gespeichert.");
        Einfliessen(stand, live);
        const std::string text = live.DateiText();
        Schreibziel ziel(stand.Ziel, Schreibziel::Daneben{});
        ziel.Anhaengen(text);
        ziel.Bereitstellen();
        if (Zwischenschritt) Zwischenschritt(Schritt::Geschrieben);
        // Another look right before the file is replaced: an edit since the first is merged
        // in, and the text made again (the temporary file goes with ziel).
        Einstellungsstand jetzt = Einstellungen::Lesen(pfad_);
        if (jetzt != stand) {
            stand = abwarten(pfad_, std::move(jetzt), &stand);
            continue;
        }
        if (Zwischenschritt) Zwischenschritt(Schritt::Nachgelesen);
        if (auto name = Einstellungen::Beiseitelegen(pfad_, stand); name && !beiseite)
            beiseite = Beiseite{stand.Problem, *name};
        const auto tausch = ziel.Tauschen();
        if (tausch == Schreibziel::Tausch::Nie) {
            ziel.Abschliessen();
        } else if (tausch == Schreibziel::Tausch::Belegt) {
            stand = abwarten(pfad_, Einstellungen::Lesen(pfad_), &stand);
            continue;
        } else if (tausch == Schreibziel::Tausch::Getauscht) {
            // What was replaced is still at hand: an edit that came after the last look is
            // merged in and written again, and one that holds no settings is kept aside.
            const Einstellungsstand ersetzt = abwarten(ziel.Vorlage(), Einstellungen::Lesen(ziel.Vorlage()), &stand);
            const bool anders = ersetzt.Was != stand.Was || ersetzt.Bytes != stand.Bytes;
            if (anders && ersetzt.Was == Art::Gueltig) {
                Einfliessen(ersetzt, live);
                // The file holds this text now; what comes next is told against it.
                stand = Einstellungsstand{Art::Gueltig, *Einstellungen::AusBytes(text), stand.Ziel, {}, text};
                basis_ = stand.Werte;
                continue;
            }
            if (anders && ersetzt.Was != Art::Leer && ersetzt.Was != Art::Fehlt) {
                std::string name = Einstellungen::Aufbewahren(ziel.Vorlage(), stand.Ziel);
                if (!beiseite) beiseite = Beiseite{ersetzt.Problem, std::move(name)};
            }
        }
        // From now on live and the base are what a load of the file gives.
        if (auto geschrieben = Einstellungen::AusBytes(text)) live = std::move(*geschrieben);
        basis_ = live;
        gesehen_ = true;
        return beiseite;
    }
}

} // namespace Sortello::Kern
