/*
 * Provides this machine's file-system view over POSIX calls. Path-based calls hand over to Nativ,
 * Ordner, Teilung and Pakete. OrdnerOeffnen returns an FdGriff holding an open folder descriptor;
 * NamenIn, InfoIn and KlonIn then work relative to that descriptor, and a handle of another type
 * falls back to the path. Erreichen opens the parent through Pfadkette and looks at the item from
 * there.
 */
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"

#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Plattform/Pakete.h"
#include "Sortello.Kern/Plattform/Pfadkette.h"
#include "Sortello.Kern/Plattform/Teilung.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Sortello::Kern::Plattform {

namespace {

// One open folder; the descriptor stays open while entries below it are still to be seen.
class FdGriff final : public IDateiSystem::Griff {
public:
    explicit FdGriff(Deskriptor fd) : fd_(std::move(fd)) {}
    int Fd() const { return fd_.Get(); }

private:
    Deskriptor fd_;
};

int FdVon(const IDateiSystem::Griff& g) {
    auto* f = dynamic_cast<const FdGriff*>(&g);
    // -1 marks a handle of another type; callers then fall back to the path.
    return f ? f->Fd() : -1;
}

} // namespace

std::vector<std::string> LinuxDateiSystem::Namen(const std::string& ordner) const { return Ordner::Namen(ordner); }

bool LinuxDateiSystem::Info(const std::string& pfad, DateiInfo& info) const { return Nativ::Info(pfad, info); }

bool LinuxDateiSystem::IstPaket(const std::string& pfad, const std::string& name) const {
    // A known package extension decides at once, without touching the disk.
    if (Pakete::IstPaketEndung(name)) return true;
    // "Readme" or ".config" cannot be a package, so Nativ is not asked.
    if (name.find('.') == std::string::npos || name.starts_with('.')) return false;
    try {
        return Nativ::IstPaket(pfad);
    } catch (...) {
        return false;
    }
}

bool LinuxDateiSystem::HatAttribut(const std::string& pfad, const std::string& attribut) const {
    return Nativ::HatAttribut(pfad, attribut);
}

IDateiSystem::GriffPtr LinuxDateiSystem::OrdnerOeffnen(const Griff* eltern, const std::string& name,
                                                       const std::string& pfad) const {
    int fehler = 0;
    Deskriptor fd;
    // With a held parent, the child is opened by name beside it; O_NOFOLLOW makes a symbolic link
    // fail instead of being entered.
    if (int e = eltern ? FdVon(*eltern) : -1; e >= 0) {
        int roh;
        do roh = ::openat(e, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        while (roh < 0 && errno == EINTR);
        fehler = roh < 0 ? errno : 0;
        fd = Deskriptor(roh);
    } else {
        // Without a usable parent the whole path goes through Pfadkette.
        fd = Pfadkette::OrdnerOeffnen(pfad, fehler);
    }
    // ELOOP here means the last part was a link, reported as ENOTDIR: no folder.
    if (!fd) WirfErrno(fehler == ELOOP ? ENOTDIR : fehler, pfad);
    return std::make_shared<const FdGriff>(std::move(fd));
}

std::vector<std::string> LinuxDateiSystem::NamenIn(const Griff& ordner, const std::string& pfad) const {
    int fd = FdVon(ordner);
    if (fd < 0) return Namen(pfad);
    // A stream of its own on a copy: the folder's descriptor stays for the entries' facts.
    Deskriptor kopie(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!kopie) WirfErrno(errno, pfad);
    ::lseek(kopie.Get(), 0, SEEK_SET);
    DIR* d = ::fdopendir(kopie.Get());
    if (!d) WirfErrno(errno, pfad);
    // From here the DIR stream owns the copy; without releasing it, closedir and Deskriptor would
    // both close it.
    kopie.Freigeben();
    std::vector<std::string> namen;
    for (;;) {
        // Cleared so a null from readdir can tell the end from an error.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            int fehler = errno;
            ::closedir(d);
            if (fehler != 0) WirfErrno(fehler, pfad);
            return namen;
        }
        // Only "." and ".." are skipped; ".hidden" is kept.
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        namen.emplace_back(e->d_name);
    }
}

bool LinuxDateiSystem::InfoIn(const Griff& ordner, const std::string& name, const std::string& pfad,
                              DateiInfo& info) const {
    int fd = FdVon(ordner);
    if (fd < 0) return Info(pfad, info);
    return Nativ::InfoBei(fd, name.c_str(), info);
}

bool LinuxDateiSystem::KannTeilen(const std::string& pfad) const { return Teilung::KannTeilen(pfad); }

bool LinuxDateiSystem::Klon(const std::string& pfad, DateiInfo& info) const { return Nativ::Klon(pfad, info); }

Klonantwort LinuxDateiSystem::KlonIn(const Griff& ordner, const std::string& name, const std::string& pfad,
                                     DateiInfo& info) const {
    int fd = FdVon(ordner);
    if (fd < 0) return Nativ::KlonNachPfad(pfad, info);
    return Nativ::KlonBei(fd, name.c_str(), info);
}

bool LinuxDateiSystem::KlonOffen(const std::string&, int fd, DateiInfo& info, Teilbild& bild) const {
    return Nativ::KlonOffen(fd, info, &bild);
}

std::optional<std::string> LinuxDateiSystem::EchterPfad(const std::string& pfad) const {
    return Nativ::EchterPfad(pfad);
}

IDateiSystem::Weg LinuxDateiSystem::Erreichen(const std::string& pfad, DateiInfo& info, DateiInfo& eltern) const {
    // Both are reset first, so no answer other than Erreicht leaves stale facts behind.
    info = DateiInfo{};
    eltern = DateiInfo{};
    Pfadkette::Eltern e;
    if (int fehler = Pfadkette::ElternOeffnen(pfad, e); fehler != 0)
        return fehler == ELOOP ? Weg::LinkUnterwegs : Weg::Fehlt;
    // "." gives the facts of the opened parent folder itself.
    if (!Nativ::InfoBei(e.Ordner.Get(), ".", eltern)) return Weg::Fehlt;
    return Nativ::InfoBei(e.Ordner.Get(), e.Name.c_str(), info) ? Weg::Erreicht : Weg::Fehlt;
}

} // namespace Sortello::Kern::Plattform
