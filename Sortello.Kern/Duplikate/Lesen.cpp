#include "Sortello.Kern/Duplikate/Lesen.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/Pfadkette.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Sortello::Kern::Duplikate::Lesen {

int OrdnerGriff::Fuer(std::string_view ordner) {
    if (fd_ && ordner == pfad_) return fd_.Get();
    fd_ = Deskriptor();
    pfad_.assign(ordner);
    int fd;
    do fd = ::open(pfad_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    fd_ = Deskriptor(fd);
    return fd;
}

bool DarfLesen(const Fund& fund, const Plattform::IDateiSystem& ds) {
    Plattform::DateiInfo info;
    if (!ds.Info(fund.Pfad, info)) return false;
    return info.Art == Plattform::DateiArt::Datei && !info.NurOnline && info.Groesse == fund.Groesse;
}

namespace {

int OeffneOhneLink(const Fund& fund, OrdnerGriff* ordner) {
    constexpr int kArt = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const std::string_view pfad = fund.Pfad;
    const auto schnitt = pfad.rfind('/');
    int fd = -1;
    if (ordner && schnitt != std::string_view::npos && schnitt + 1 < pfad.size()) {
        // The same lookup as for the whole path: the folder part as the kernel resolves it,
        // then the name without following a link.
        const int o = ordner->Fuer(schnitt == 0 ? std::string_view("/") : pfad.substr(0, schnitt));
        if (o >= 0) {
            do fd = ::openat(o, fund.Pfad.c_str() + schnitt + 1, kArt);
            while (fd < 0 && errno == EINTR);
            return fd;
        }
    }
    do fd = ::open(fund.Pfad.c_str(), kArt);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

Deskriptor Oeffnen(const Fund& fund, const Plattform::IDateiSystem& ds, OrdnerGriff* ordner,
                   bool* ohneDeskriptor) {
    if (ohneDeskriptor) *ohneDeskriptor = false;
    // This machine's own view answers Info with exactly what the fstat below checks again (and
    // no file is ever online-only here): only another view is asked first.
    if (!ds.Kann().InfoWieOffeneDatei && !DarfLesen(fund, ds)) return Deskriptor();
    int fd = OeffneOhneLink(fund, ordner);
    int fehler = fd < 0 ? errno : 0;
    if (fehler == ENAMETOOLONG) {
        // Too long for one call: opened from its parent, reached one folder at a time.
        fd = Plattform::Pfadkette::Oeffnen(fund.Pfad, O_RDONLY | O_NONBLOCK | O_NOCTTY, fehler).Freigeben();
    }
    Deskriptor datei(fd);
    if (!datei) {
        if (ohneDeskriptor) *ohneDeskriptor = KeinDeskriptorFrei(fehler);
        return datei;
    }
    struct stat st {};
    const bool gleich = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == fund.Groesse &&
                        (fund.Inode == 0 || (static_cast<int64_t>(st.st_ino) == fund.Inode &&
                                             static_cast<int64_t>(st.st_dev) == fund.Geraet));
    if (!gleich) return Deskriptor();
    return datei;
}

Fenster FensterVon(int64_t groesse) {
    if (groesse <= kTeilGrenze) return {{{{0, groesse}}}, 1};
    return {{{{0, kFenster}, {groesse / 2 - kFenster / 2, kFenster}, {groesse - kFenster, kFenster}}}, 3};
}

int64_t Leser::Lies(int fd, unsigned char* ziel, std::size_t anzahl, int64_t offset) {
    if (beobachten_ && !ohneBlick_) {
        iovec v{ziel, anzahl};
        ssize_t n = ::preadv2(fd, &v, 1, offset, RWF_NOWAIT);
        if (n >= 0 && (static_cast<std::size_t>(n) == anzahl || n == 0)) return n;
        if (n > 0) {
            // Part of it is in memory: the rest may still come from the drive, or be the end.
            int64_t rest = Lies(fd, ziel + n, anzahl - static_cast<std::size_t>(n), offset + n);
            return rest < 0 ? -1 : n + rest;
        }
        if (errno == EAGAIN) {
            gewartet_ = true;
        } else if (errno == EOPNOTSUPP || errno == EINVAL) {
            // The file system cannot tell: every read counts as one that waited.
            ohneBlick_ = true;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    for (;;) {
        ssize_t n = ::pread(fd, ziel, anzahl, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && beobachten_) gewartet_ = true;
        return n;
    }
}

bool Leser::LiesGanz(int fd, unsigned char* ziel, std::size_t anzahl, int64_t offset) {
    while (anzahl > 0) {
        int64_t n = Lies(fd, ziel, anzahl, offset);
        if (n <= 0) return false;
        ziel += n;
        offset += n;
        anzahl -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<Digest> TeilDigest(int fd, int64_t groesse, Sha256& sha, unsigned char* puffer, Leser& leser) {
    // One read per window, and one for a small file as a whole; the digest is the same as
    // for 16 KiB pieces.
    sha.Neu();
    const Fenster fenster = FensterVon(groesse);
    for (int i = 0; i < fenster.anzahl; ++i) {
        const auto laenge = static_cast<std::size_t>(fenster.stuecke[i].laenge);
        if (!leser.LiesGanz(fd, puffer, laenge, fenster.stuecke[i].anfang)) return std::nullopt;
        sha.Dazu(puffer, laenge);
    }
    return sha.Fertig();
}

std::optional<Digest> VollerDigest(int fd, int64_t groesse, Sha256& sha, unsigned char* puffer, Leser& leser,
                                   const std::stop_token& stop, Freigabe* freigabe) {
    // Read as fast as it comes: the kernel may read further ahead.
    if (!freigabe && groesse > static_cast<int64_t>(4 * kBlock)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    sha.Neu();
    int64_t laenge = 0;
    for (;;) {
        // Past the size only to learn that the file ends there.
        int64_t bis = laenge < groesse && freigabe ? freigabe->Bis(laenge) : laenge + static_cast<int64_t>(kBlock);
        const auto anzahl = static_cast<std::size_t>(std::clamp<int64_t>(bis - laenge, 1, kBlock));
        const int64_t n = leser.Lies(fd, puffer, anzahl, laenge);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        sha.Dazu(puffer, static_cast<std::size_t>(n));
        laenge += n;
        // A file still growing is already known to differ: no need to read it to its end.
        if (laenge > groesse) return std::nullopt;
        if (freigabe) freigabe->Gehasht(laenge, leser.Gewartet());
    }
    if (laenge != groesse) return std::nullopt;
    return sha.Fertig();
}

} // namespace Sortello::Kern::Duplikate::Lesen
