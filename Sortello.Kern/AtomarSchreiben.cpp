/*
 * Writes one file of ours through a Schreibziel that classifies the target when constructed: a
 * regular or missing file goes through a temporary file beside it, a FIFO or character device is
 * opened and written in place, anything else throws at once. Text is added with Anhaengen, then
 * Bereitstellen flushes and closes the temporary file, and either Abschliessen renames it over the
 * target or Tauschen swaps it in atomically. The flags bereit_ and getauscht_ together with
 * vorlage_ and neu_ track that progress so the destructor removes what is left behind.
 */
#include "Sortello.Kern/AtomarSchreiben.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sortello::Kern {

namespace {

// Puts the path in guillemets, made valid UTF-8, for error messages.
std::string Genannt(const std::string& pfad) { return "«" + Text::GueltigesUtf8(pfad) + "»"; }

[[noreturn]] void Ablehnen(const std::string& pfad, const std::string& warum) {
    throw IoFehler(Genannt(pfad) + " " + warum);
}

bool Ersetzbar(const struct stat& st) { return S_ISREG(st.st_mode); }

} // namespace

Schreibziel::Schreibziel(const std::string& pfad, bool folgen) : pfad_(pfad), ziel_(pfad) {
    struct stat st {};
    // lstat, not stat, so a link is seen as a link and only followed when folgen allows it.
    if (::lstat(pfad.c_str(), &st) != 0) {
        if (errno != ENOENT) WirfErrno(errno, pfad);
        // A new file: its folder must be there.
        auto ordner = Kern::Pfad::Eltern(pfad);
        struct stat o {};
        // A path without a parent counts as ENOENT.
        if (!ordner || ::stat(ordner->c_str(), &o) != 0) WirfErrno(ordner ? errno : ENOENT, pfad);
        if (!S_ISDIR(o.st_mode)) WirfErrno(ENOTDIR, pfad);
        return;
    }
    if (Ersetzbar(st)) return;
    if (S_ISLNK(st.st_mode)) {
        if (!folgen) Ablehnen(pfad, "ist eine Verknüpfung; sie bleibt, wie sie ist.");
        // stat follows the link to classify what it leads to.
        if (::stat(pfad.c_str(), &st) != 0) {
            if (errno == ENOENT) Ablehnen(pfad, "ist eine Verknüpfung ins Leere; sie bleibt, wie sie ist.");
            WirfErrno(errno, pfad);
        }
        if (Ersetzbar(st)) {
            // Replaced is the file the link leads to, in its own folder.
            char* echt = ::realpath(pfad.c_str(), nullptr);
            if (!echt) WirfErrno(errno, pfad);
            ziel_ = echt;
            std::free(echt);
            return;
        }
    }
    if (S_ISDIR(st.st_mode)) Ablehnen(pfad, "ist ein Ordner.");
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        Ablehnen(pfad, "ist weder eine Datei noch eine Pipe oder ein Zeichengerät; dorthin wird nichts geschrieben.");
    // Opened now and kept open: a FIFO's reader would see the end of its input if we closed
    // it before writing.
    vorOrt_ = Deskriptor(::open(pfad.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!vorOrt_) {
        if (errno == ENXIO) Ablehnen(pfad, "ist eine Pipe, die niemand liest.");
        WirfErrno(errno, pfad);
    }
    struct stat offen {};
    if (::fstat(vorOrt_.Get(), &offen) != 0) WirfErrno(errno, pfad);
    // Checks the opened object itself, since the path may have changed between lstat and open.
    if (!S_ISFIFO(offen.st_mode) && !S_ISCHR(offen.st_mode)) Ablehnen(pfad, "hat sich eben geändert.");
    int flags = ::fcntl(vorOrt_.Get(), F_GETFL);
    // Clears O_NONBLOCK again so later writes block normally instead of failing when the pipe is
    // full.
    if (flags < 0 || ::fcntl(vorOrt_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) WirfErrno(errno, pfad);
}

// Accepts anything but a folder now; Abschliessen and Tauschen make the real check right before
// the rename.
Schreibziel::Schreibziel(const std::string& pfad, Daneben) : pfad_(pfad), ziel_(pfad) {
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) Ablehnen(pfad, "ist ein Ordner.");
        return;
    }
    if (errno != ENOENT) WirfErrno(errno, pfad);
    auto ordner = Kern::Pfad::Eltern(pfad);
    struct stat o {};
    if (!ordner || ::stat(ordner->c_str(), &o) != 0) WirfErrno(ordner ? errno : ENOENT, pfad);
    if (!S_ISDIR(o.st_mode)) WirfErrno(ENOTDIR, pfad);
}

Schreibziel::~Schreibziel() {
    // Removes the temporary file while it is open, ready but not moved, or holding the old file
    // after a swap.
    if (neu_ || bereit_ || getauscht_) {
        neu_ = Deskriptor();
        ::unlink(vorlage_.c_str());
    }
}

void Schreibziel::Schreiben(std::string_view inhalt) {
    Anhaengen(inhalt);
    Abschliessen();
}

void Schreibziel::Anhaengen(std::string_view teil) {
    if (vorOrt_) {
        if (int e = AllesSchreiben(vorOrt_.Get(), teil)) WirfErrno(e, pfad_);
        return;
    }
    if (!neu_) {
        // A temporary file already made and no longer open means this target was already finished;
        // a second use is refused.
        if (!vorlage_.empty()) throw IoFehler(Genannt(pfad_) + " ist schon geschrieben.");
        // The temporary file sits beside the real target so the rename stays within one file
        // system.
        vorlage_ = ziel_ + ".tmp-XXXXXX";
        Deskriptor fd(mkostemp(vorlage_.data(), O_CLOEXEC));
        if (!fd) WirfErrno(errno, pfad_);
        neu_ = std::move(fd);
        // mkostemp makes 0600; keep the mode of the file we replace, else the usual 0644.
        mode_t modus = 0644;
        struct stat alt {};
        // Takes all permission bits, setuid and sticky included, from the regular file being
        // replaced.
        if (::stat(ziel_.c_str(), &alt) == 0 && S_ISREG(alt.st_mode)) modus = alt.st_mode & 07777;
        if (::fchmod(neu_.Get(), modus) != 0) Scheitern(errno);
    }
    if (int e = AllesSchreiben(neu_.Get(), teil)) Scheitern(e);
}

void Schreibziel::Bereitstellen() {
    if (vorOrt_ || bereit_) return;
    // An empty text still creates the temporary file, so the target ends up empty.
    if (!neu_) Anhaengen({});
    // fsync before close so the text is on disk before any rename makes it visible.
    if (::fsync(neu_.Get()) != 0) Scheitern(errno);
    if (int e = neu_.Schliessen()) Scheitern(e);
    bereit_ = true;
}

void Schreibziel::Abschliessen() {
    if (vorOrt_) return;
    Bereitstellen();
    bereit_ = false;
    // Checked again right before the rename: what came there since is never replaced.
    struct stat alt {};
    if (::lstat(ziel_.c_str(), &alt) == 0 && !Ersetzbar(alt)) {
        ::unlink(vorlage_.c_str());
        Ablehnen(pfad_, S_ISDIR(alt.st_mode) ? "ist ein Ordner." : "ist inzwischen keine Datei mehr; es bleibt, wie es ist.");
    }
    // On failure the temporary file is removed before throwing, so nothing is left beside the
    // target.
    if (::rename(vorlage_.c_str(), ziel_.c_str()) != 0) {
        const int e = errno;
        ::unlink(vorlage_.c_str());
        WirfErrno(e, pfad_);
    }
}

Schreibziel::Tausch Schreibziel::Tauschen() {
    if (vorOrt_ || !bereit_) throw IoFehler(Genannt(pfad_) + " ist nicht bereit.");
    struct stat alt {};
    const bool da = ::lstat(ziel_.c_str(), &alt) == 0;
    if (!da && errno != ENOENT) WirfErrno(errno, pfad_);
    if (da && !Ersetzbar(alt))
        Ablehnen(pfad_, S_ISDIR(alt.st_mode) ? "ist ein Ordner." : "ist inzwischen keine Datei mehr; es bleibt, wie es ist.");
    // RENAME_EXCHANGE swaps with the file that is there; RENAME_NOREPLACE refuses if something
    // arrived since the lstat.
    if (::renameat2(AT_FDCWD, vorlage_.c_str(), AT_FDCWD, ziel_.c_str(), da ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
        bereit_ = false;
        // After a swap the old file lies at vorlage_, and the destructor deletes it.
        getauscht_ = da;
        return da ? Tausch::Getauscht : Tausch::Neu;
    }
    const int e = errno;
    // The file system cannot do this; nothing moved and bereit_ is still set, so the caller can
    // fall back to Abschliessen.
    if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) return Tausch::Nie;
    // Gone since the look (a swap needs both), or come since (no-replace): look again.
    if ((da && e == ENOENT) || (!da && e == EEXIST)) return Tausch::Belegt;
    WirfErrno(e, pfad_);
}

// Closes the descriptor before unlinking so no open handle to the removed file remains, then
// throws.
void Schreibziel::Scheitern(int fehler) {
    neu_ = Deskriptor();
    ::unlink(vorlage_.c_str());
    WirfErrno(fehler, pfad_);
}

void AtomarSchreiben(const std::string& pfad, std::string_view inhalt) { Schreibziel(pfad).Schreiben(inhalt); }

} // namespace Sortello::Kern
