/*
 * Thin Linux wrappers for file facts, block sharing and bundle lookup. Info and InfoBei fill a
 * DateiInfo from one statx call; Info retries from the opened parent when the path is too long.
 * The clone questions (Klon, KlonNachPfad, KlonBei) each open the file with one descriptor and
 * pass it through Befragen to KlonOffen. KlonOffen checks that descriptor against the Geraet and
 * Inode Info recorded, so Info must run first. Programme walks the folders and reads each bundle's
 * Info.plist through BundleKennung and BundleKennungAus; the remaining functions give fixed
 * answers.
 */
#include "Sortello.Kern/Plattform/Nativ.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plist.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Plattform/Pakete.h"
#include "Sortello.Kern/Plattform/Pfadkette.h"
#include "Sortello.Kern/Plattform/Teilung.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Text.h"

#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>


namespace Sortello::Kern::Plattform::Nativ {

namespace {

constexpr int64_t kLetzteSekunde = 253402300799; // 9999-12-31 23:59:59 UTC
// The fields asked of statx; each one read below is still checked in stx_mask, since a file system
// may not supply it.
constexpr unsigned kMaske = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME |
                           STATX_CTIME | STATX_BTIME;

// Clamps an unsigned kernel count into int64_t: any value above the signed maximum becomes that
// maximum, so 2^63 gives 2^63-1.
int64_t Begrenzt(uint64_t v) {
    return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                          : static_cast<int64_t>(v);
}

} // namespace

bool InfoBei(int ordnerFd, const char* name, DateiInfo& info) {
    // Reset first, so a failed call leaves an all-zero DateiInfo.
    info = DateiInfo{};
    struct statx sx;
    // No automount either: looking at an automount point must not mount it.
    if (::statx(ordnerFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kMaske, &sx) != 0) return false;

    // Without STATX_TYPE, and for devices, FIFOs and sockets, the kind stays Anderes.
    DateiArt art = DateiArt::Anderes;
    if (sx.stx_mask & STATX_TYPE) {
        if (S_ISREG(sx.stx_mode))
            art = DateiArt::Datei;
        else if (S_ISDIR(sx.stx_mode))
            art = DateiArt::Ordner;
        else if (S_ISLNK(sx.stx_mode))
            art = DateiArt::Verknuepfung;
    }
    info.Art = art;
    // Links defaults to 1; only regular files get the real count, capped at the int32_t maximum.
    info.Links = 1;
    if (art == DateiArt::Datei) {
        if (sx.stx_mask & STATX_SIZE) info.Groesse = Begrenzt(sx.stx_size);
        // stx_blocks counts 512-byte units whatever the file system's block size, so 8 blocks give
        // 4096 bytes; a product that overflows 64 bits saturates to the int64_t maximum.
        if (sx.stx_mask & STATX_BLOCKS) {
            info.BelegtBekannt = true;
            uint64_t bytes;
            info.Belegt = __builtin_mul_overflow(sx.stx_blocks, uint64_t{512}, &bytes) ? std::numeric_limits<int64_t>::max()
                                                                                       : Begrenzt(bytes);
        }
        if (sx.stx_mask & STATX_NLINK)
            info.Links = sx.stx_nlink > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
                             ? std::numeric_limits<int32_t>::max()
                             : static_cast<int32_t>(sx.stx_nlink);
    }
    if (sx.stx_mask & STATX_MTIME) {
        info.Geaendert = Zeit(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        // Zeit keeps only whole seconds within its range, so the exact seconds and nanoseconds are
        // stored beside it.
        info.GeaendertGenau = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    }
    if (sx.stx_mask & STATX_CTIME) info.StatusGeaendert = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    if (sx.stx_mask & STATX_BTIME) info.Geboren = GenaueZeit{sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
    // The device number is rebuilt with makedev and stored bit for bit, so it compares equal to
    // st_dev converted the same way in IstDie and NurLesbaresUntervolumen.
    info.Geraet = static_cast<int64_t>(static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)));
    if (sx.stx_mask & STATX_INO) info.Inode = static_cast<int64_t>(sx.stx_ino);
    // -1 means the private bytes are not known yet; only KlonOffen sets them.
    info.Privat = -1;
    // When the kernel does not report the mount-root attribute, MountWurzelBekannt is false and
    // IstMountWurzel stays false too.
    info.MountWurzelBekannt = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    info.IstMountWurzel = info.MountWurzelBekannt && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

bool Info(const std::string& pfad, DateiInfo& info) {
    if (InfoBei(AT_FDCWD, pfad.c_str(), info)) return true;
    // A failed InfoBei leaves statx's errno; any failure other than a too-long path is final.
    if (errno != ENAMETOOLONG) return false;
    // Too long to hand over in one piece: look at it from its opened parent.
    Pfadkette::Eltern eltern;
    // Eltern holds the opened parent folder and the last name; a nonzero result means the parent
    // could not be opened.
    if (Pfadkette::ElternOeffnen(pfad, eltern) != 0) return false;
    return InfoBei(eltern.Ordner.Get(), eltern.Name.c_str(), info);
}

namespace {

// Fills st and confirms fd is a regular file with the device and inode recorded in info, so a file
// swapped in after Info is rejected.
bool IstDie(int fd, const DateiInfo& info, struct stat& st) {
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<int64_t>(static_cast<uint64_t>(st.st_dev)) == info.Geraet &&
           static_cast<int64_t>(st.st_ino) == info.Inode;
}

// How the file opened for the question (or the errno that stopped it) answers it. Opened as the
// hashing opens a found file: one descriptor, never through a final link, never waiting on a
// FIFO or becoming a terminal; only the file found is asked.
Klonantwort Befragen(int roh, int fehler, DateiInfo& info) {
    // For a failed open, fehler holds its errno; running out of descriptors is reported apart, and
    // any other failure gives Unbekannt.
    if (roh < 0) return KeinDeskriptorFrei(fehler) ? Klonantwort::OhneDeskriptor : Klonantwort::Unbekannt;
    // Deskriptor takes ownership of roh and closes it on return.
    Deskriptor fd(roh);
    return KlonOffen(fd.Get(), info) ? Klonantwort::Beantwortet : Klonantwort::Unbekannt;
}

// O_NONBLOCK keeps an open of a FIFO from waiting; O_NOCTTY keeps a terminal from becoming the
// controlling one.
constexpr int kFrage = O_RDONLY | O_NONBLOCK | O_NOCTTY;

} // namespace

bool KlonOffen(int fd, DateiInfo& info, Teilbild* bild) {
    // Checked before fstat, so items other than regular files cost no system call.
    if (info.Art != DateiArt::Datei) return false;
    struct stat st {};
    if (!IstDie(fd, info, st)) return false;
    struct statfs fs;
    int r;
    do r = ::fstatfs(fd, &fs);
    while (r != 0 && errno == EINTR);
    // f_type is narrowed to 32 bits before widening, so the type handed to Teilung is never
    // negative.
    const auto typ = static_cast<int64_t>(static_cast<uint32_t>(fs.f_type));
    if (r != 0 || !Teilung::KannTeilen(typ)) return false;
    Teilung::Bilanz bilanz;
    if (!Teilung::Abbilden(fd, bilanz, bild)) return false;
    // When a picture is asked for, Dateisystem is filled where Teilung can name the file system;
    // where it cannot and shared extents exist, the picture is marked Unklar.
    if (bild) {
        if (auto dateisystem = Teilung::Dateisystem(fd, typ))
            bild->Dateisystem = *dateisystem;
        else if (!bild->Geteilt.empty())
            bild->Unklar = true;
    }
    int64_t privat = Begrenzt(bilanz.Privat);
    // Extents are whole blocks and may reach past the end: never more than the file holds.
    uint64_t belegt;
    // Worked case: extents holding 8192 private bytes in a file that occupies 4096 give 4096.
    // Belegt from Info is used when known; otherwise the fstat block count, which is skipped if it
    // overflows.
    if (info.BelegtBekannt)
        privat = std::min(privat, info.Belegt);
    else if (!__builtin_mul_overflow(static_cast<uint64_t>(st.st_blocks), uint64_t{512}, &belegt))
        privat = std::min(privat, Begrenzt(belegt));
    // info is written only here, after every check passed, so each false return leaves it as it
    // was.
    info.IstKlon = bilanz.Geteilt;
    info.Privat = privat;
    return true;
}

Klonantwort KlonNachPfad(const std::string& pfad, DateiInfo& info) {
    if (info.Art != DateiArt::Datei) return Klonantwort::Unbekannt;
    // Reached without following a link anywhere on the way.
    int fehler = 0;
    // Freigeben hands the raw descriptor on, so Befragen becomes its only owner.
    Deskriptor fd = Pfadkette::Oeffnen(pfad, kFrage, fehler);
    return Befragen(fd.Freigeben(), fehler, info);
}

bool Klon(const std::string& pfad, DateiInfo& info) { return KlonNachPfad(pfad, info) == Klonantwort::Beantwortet; }

Klonantwort KlonBei(int ordnerFd, const char* name, DateiInfo& info) {
    if (info.Art != DateiArt::Datei) return Klonantwort::Unbekannt;
    int roh;
    // O_NOFOLLOW makes a link at name fail rather than be followed; the open is retried while a
    // signal interrupts it.
    do roh = ::openat(ordnerFd, name, kFrage | O_NOFOLLOW | O_CLOEXEC);
    while (roh < 0 && errno == EINTR);
    return Befragen(roh, roh < 0 ? errno : 0, info);
}

Schreibschutz NurLesbaresUntervolumen(const std::string& pfad, int64_t geraet, int64_t inode) {
    // One descriptor, as the walk may have no second one: a link on the way may lead
    // elsewhere, but only the folder seen passes the check of its identity below.
    int roh;
    do roh = ::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (roh < 0 && errno == EINTR);
    int fehler = roh < 0 ? errno : 0;
    Deskriptor fd(roh);
    // Too long for one call: the folder is opened through the path chain, which sets fehler anew.
    if (fehler == ENAMETOOLONG) fd = Pfadkette::OrdnerOeffnen(pfad, fehler);
    // Any other failure to open (missing, not a folder, a link) reads as Nein.
    if (!fd) return KeinDeskriptorFrei(fehler) ? Schreibschutz::OhneDeskriptor : Schreibschutz::Nein;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || static_cast<int64_t>(static_cast<uint64_t>(st.st_dev)) != geraet ||
        static_cast<int64_t>(st.st_ino) != inode)
        return Schreibschutz::Nein;
    // The question's number may mean something else to another file system.
    struct statfs fs {};
    if (::fstatfs(fd.Get(), &fs) != 0 || static_cast<uint32_t>(fs.f_type) != BTRFS_SUPER_MAGIC)
        return Schreibschutz::Nein;
    __u64 flags = 0;
    // A failed ioctl says nothing about the subvolume and reads as Nein.
    if (::ioctl(fd.Get(), BTRFS_IOC_SUBVOL_GETFLAGS, &flags) != 0) return Schreibschutz::Nein;
    return (flags & BTRFS_SUBVOL_RDONLY) ? Schreibschutz::Ja : Schreibschutz::Nein;
}

std::optional<std::string> EchterPfad(const std::string& pfad) {
    if (pfad.empty() || pfad.front() != '/') return std::nullopt;
    // With a null buffer realpath allocates the result with malloc, so it is copied and then
    // released with free.
    char* echt = ::realpath(pfad.c_str(), nullptr);
    if (!echt) return std::nullopt;
    std::string aus(echt);
    std::free(echt);
    return aus;
}

Zeitpunkt Zeit(int64_t sekunden, int64_t) {
    // Seconds below 1 cover the epoch itself and every earlier time; both map to Epoche.
    if (sekunden < 1 || sekunden > kLetzteSekunde) return Kern::Zeit::Epoche();
    return Kern::Zeit::AusSekunden(sekunden);
}

bool SetzeHinzugefuegt(const std::string&, Zeitpunkt) { return false; }

bool HatAttribut(const std::string& pfad, const std::string& name) {
    // A size query with a null buffer: any non-negative length, zero included, means the attribute
    // exists; lgetxattr does not follow a final link.
    return ::lgetxattr(pfad.c_str(), name.c_str(), nullptr, 0) >= 0;
}

bool UeberRosetta() { return false; }

PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) { return FreedesktopPapierkorb().InDenPapierkorb(pfad); }

bool IstPaket(const std::string& pfad) { return Pakete::IstPaketEndung(Pfad::Name(pfad)); }

int64_t FreierPlatz(const std::string&) { return -1; }

std::vector<std::string> ProgrammOrdner() {
    return {"/Applications",
            "/Applications/Utilities",
            Pfad::Verbinden(EchtesHeim(), "Applications"),
            "/System/Applications",
            "/System/Applications/Utilities",
            "/System/Library/CoreServices"};
}

std::optional<std::string> BundleKennung(const std::string& bundle) {
    auto inhalt = Ordner::KleineDatei(Pfad::Verbinden(bundle, "Contents/Info.plist"), 4 << 20);
    if (!inhalt) return std::nullopt;
    return BundleKennungAus(*inhalt);
}

std::optional<std::string> BundleKennungAus(std::string_view inhalt) {
    pugi::xml_document dok;
    if (!Plist::Laden(dok, inhalt)) return std::nullopt;
    auto dict = dok.child("plist").child("dict");
    // Looks through the top-level dict for a key element whose text is CFBundleIdentifier; the
    // first such key decides, and its next sibling must be a string element, else none.
    for (auto e = dict.first_child(); e; e = e.next_sibling()) {
        if (std::string_view(e.name()) != "key" || std::string_view(e.child_value()) != "CFBundleIdentifier") continue;
        auto wert = e.next_sibling();
        if (std::string_view(wert.name()) != "string") return std::nullopt;
        std::string k = wert.child_value();
        // An empty identifier counts as none.
        if (k.empty()) return std::nullopt;
        return k;
    }
    return std::nullopt;
}

std::vector<Programm> Programme(const std::vector<std::string>& ordner) {
    std::vector<std::string> pfade;
    auto istApp = [](std::string_view name) { return Text::EndetOhneFall(name, ".app"); };
    for (const auto& o : ordner) {
        std::vector<Ordner::Eintrag> eintraege;
        try {
            // Only DateiFehlt skips a listed folder; any other error leaves Programme.
            eintraege = Ordner::Eintraege(o, true);
        } catch (const DateiFehlt&) {
            continue;
        }
        for (const auto& e : eintraege) {
            if (!e.IstOrdner) continue;
            std::string pfad = Pfad::Verbinden(o, e.Name);
            // A bundle lying directly in the folder is taken as is; other subfolders are searched
            // one level deeper.
            if (istApp(e.Name)) {
                pfade.push_back(std::move(pfad));
                continue;
            }
            // Subfolders whose name begins with a dot are not searched.
            if (e.Name.starts_with('.')) continue;
            try {
                for (const auto& u : Ordner::Eintraege(pfad))
                    if (u.IstOrdner && istApp(u.Name)) pfade.push_back(Pfad::Verbinden(pfad, u.Name));
            } catch (const Fehler&) {
                // A subfolder that cannot be listed is skipped.
            }
        }
    }
    std::vector<Programm> aus;
    // Bundles without an identifier are dropped here; the scan order of pfade is kept.
    for (auto& p : pfade)
        if (auto k = BundleKennung(p)) aus.push_back({std::move(p), std::move(*k)});
    return aus;
}

std::vector<std::string> InstallierteKennungen(const std::vector<std::string>& ordner) {
    std::vector<std::string> aus;
    for (auto& p : Programme(ordner)) aus.push_back(std::move(p.Kennung));
    return aus;
}

std::vector<std::string> InstallierteKennungen() { return InstallierteKennungen(ProgrammOrdner()); }

std::vector<std::string> ProgrammPfade(const std::string& kennung, const std::vector<std::string>& ordner) {
    std::vector<std::string> aus;
    // An empty identifier matches nothing, so no scan is made.
    if (kennung.empty()) return aus;
    for (auto& p : Programme(ordner))
        if (Text::GleichOhneFall(p.Kennung, kennung)) aus.push_back(std::move(p.Pfad));
    return aus;
}

std::vector<std::string> ProgrammPfade(const std::string& kennung) { return ProgrammPfade(kennung, ProgrammOrdner()); }

} // namespace Sortello::Kern::Plattform::Nativ
