#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"

#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Plattform/Pfadkette.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Text.h"
#include "Sortello.Kern/Zeit.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Sortello::Kern::Plattform {

namespace {

constexpr int kMaxVersuche = 100000;
constexpr size_t kInfoEndung = sizeof(".trashinfo") - 1;
constexpr size_t kNameMax = 255;

std::string Grund(const std::string& text) { return "konnte nicht in den Papierkorb: " + text; }
std::string GrundErrno(int e) { return Grund(ErrnoText(e)); }

PapierkorbErgebnis Fehlschlag(const std::string& text) { return PapierkorbErgebnis::Misserfolg(text); }

// A folder below an open folder, made with mode 0700 when missing (and anlegen is set),
// never through a link. With besitzer set, the folder must belong to that user.
Deskriptor Unterordner(int basis, const char* name, std::optional<uid_t> besitzer = std::nullopt,
                       bool anlegen = true) {
    if (anlegen && ::mkdirat(basis, name, 0700) != 0 && errno != EEXIST) return Deskriptor();
    Deskriptor fd(::openat(basis, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return fd;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) return Deskriptor();
    if (besitzer && st.st_uid != *besitzer) {
        errno = EPERM;
        return Deskriptor();
    }
    return fd;
}

// Whether the name in the open folder is free (nothing there, not even a dangling link).
int Frei(int ordner, const char* name) {
    struct stat st;
    if (::fstatat(ordner, name, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

struct statx MountFakten(int fd, const char* name, int flags) {
    struct statx sx {};
    if (::statx(fd, name, flags | AT_NO_AUTOMOUNT, STATX_MNT_ID | STATX_INO, &sx) != 0) sx.stx_mask = 0;
    return sx;
}

// The nearest folder of the path (itself or above) that exists, opened O_PATH; links followed.
std::pair<Deskriptor, std::string> NaechsterOrdner(std::string pfad) {
    for (;;) {
        Deskriptor fd(::open(pfad.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd || errno != ENOENT) return {std::move(fd), pfad};
        auto e = Pfad::Eltern(pfad);
        if (!e) return {Deskriptor(), pfad};
        pfad = std::move(*e);
    }
}

std::string OhneUmweg(int fehler) {
    if (fehler == ELOOP) return "der Weg führt über eine Verknüpfung";
    return ErrnoText(fehler);
}

// Makes the folder and its missing parents (mode 0700) and opens it.
Deskriptor OrdnerKette(const std::string& pfad) {
    for (size_t i = 1; i <= pfad.size(); ++i) {
        if (i < pfad.size() && pfad[i] != '/') continue;
        std::string teil = pfad.substr(0, i);
        if (::mkdir(teil.c_str(), 0700) != 0 && errno != EEXIST) return Deskriptor();
    }
    return Deskriptor(::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

constexpr const char* kVeraendert = "hat sich seit der Suche verändert";
constexpr const char* kUnpruefbar = "lässt sich hier nicht sicher prüfen (Overlay-Dateisystem)";
constexpr const char* kUntereSchicht =
    "das Overlay-Dateisystem verschiebt diesen Ordner nicht, er liegt in seiner unteren Schicht";
constexpr int64_t kOverlayfs = 0x794c7630;  // the overlay file system's type in statfs

bool Ueberlagert(int ordner) {
    struct statfs fs {};
    return ::fstatfs(ordner, &fs) == 0 && static_cast<int64_t>(static_cast<uint32_t>(fs.f_type)) == kOverlayfs;
}

// Whether the entry is the item expected. Device and inode alone would not do: a file
// system may give a freed inode number to the next item made at once.
Erwartung::Befund Erwartet(int ordner, const char* name, const Erwartung& erwartet) {
    if (erwartet.Beliebig()) return Erwartung::Befund::Gleich;
    DateiInfo jetzt;
    if (!Nativ::InfoBei(ordner, name, jetzt)) return Erwartung::Befund::Anders;
    return erwartet.Vergleichen(jetzt, Ueberlagert(ordner));
}

// No mount holds the folder, yet it has a device of its own: a subvolume (btrfs), out of which
// nothing is renamed into another one. A Trash at its own top no desktop would list, so the
// item could not be put back from there.
std::string InUntervolumen(int ordner) {
    struct statfs fs {};
    const bool btrfs = ::fstatfs(ordner, &fs) == 0 && static_cast<uint32_t>(fs.f_type) == BTRFS_SUPER_MAGIC;
    return std::string("liegt in einem ") + (btrfs ? "btrfs-Subvolume" : "Subvolume") +
           ", aus dem der Papierkorb nichts aufnehmen kann";
}

bool IstHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexWert(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

} // namespace

struct FreedesktopPapierkorb::Ergebnis {
    PapierkorbErgebnis Antwort;
    bool AnderesLaufwerk = false; // the rename met another file system: try the next Trash
};

struct FreedesktopPapierkorb::Merker {
    Mounts::Wache Tabelle;
    // The home Trash and its two folders, with the identities they had when opened.
    Deskriptor Korb, Dateien, Infos;
    Kennung KorbId, DateienId, InfosId;
    // The mount point holding the home Trash, as found with this reading of the table.
    std::optional<std::string> KorbMount;
    uint64_t KorbMountLesung = 0;
};

namespace {

std::optional<std::pair<int64_t, int64_t>> KennungVon(int fd, const char* name, int flags) {
    struct stat st;
    if (::fstatat(fd, name, &st, flags) != 0) return std::nullopt;
    return std::make_pair(static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino));
}

} // namespace

FreedesktopPapierkorb::FreedesktopPapierkorb() : FreedesktopPapierkorb(Optionen{}) {}

FreedesktopPapierkorb::FreedesktopPapierkorb(Optionen optionen)
    : heim_(optionen.HeimPapierkorb ? *optionen.HeimPapierkorb : HeimPapierkorbAusUmgebung()),
      mountpunkt_(std::move(optionen.Mountpunkt)), umbenennen_(std::move(optionen.Umbenenner)) {
    // Asked only inside a move, after the move has brought the kept table up to date.
    if (!mountpunkt_)
        mountpunkt_ = [this](int ordnerFd, const std::string& pfad) {
            return MountpunktIn(merker_->Tabelle.Zuletzt(), ordnerFd, pfad);
        };
    if (!umbenennen_) {
        umbenennen_ = [](int vonFd, const char* von, int nachFd, const char* nach, unsigned flags) {
            return ::renameat2(vonFd, von, nachFd, nach, flags) == 0 ? 0 : errno;
        };
    }
}

FreedesktopPapierkorb::~FreedesktopPapierkorb() = default;

uint64_t FreedesktopPapierkorb::MountTabellenLesungen() const {
    std::lock_guard halt(sperre_);
    return merker_ ? merker_->Tabelle.Lesungen() : 0;
}

std::optional<std::string> FreedesktopPapierkorb::MountpunktAusTabelle(int ordnerFd, const std::string& pfad) {
    return MountpunktIn(Mounts::Aktuelle(), ordnerFd, pfad);
}

std::optional<std::string> FreedesktopPapierkorb::MountpunktIn(const std::vector<Mounts::Mount>& mounts, int ordnerFd,
                                                               const std::string& pfad) {
    const struct statx ordner = MountFakten(ordnerFd, "", AT_EMPTY_PATH);
    if (!(ordner.stx_mask & STATX_INO)) return std::nullopt;
    const bool mitId = ordner.stx_mask & STATX_MNT_ID;
    // The table names each mount by the id statx reports.
    if (mitId)
        for (const auto& m : mounts)
            if (m.Id != 0 && static_cast<uint64_t>(m.Id) == ordner.stx_mnt_id && Pfad::IstInnerhalb(pfad, m.Pfad))
                return m.Pfad;
    std::vector<std::string> kandidaten;
    for (const auto& m : mounts)
        if (Pfad::IstInnerhalb(pfad, m.Pfad)) kandidaten.push_back(m.Pfad);
    std::sort(kandidaten.begin(), kandidaten.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& k : kandidaten) {
        const struct statx top = MountFakten(AT_FDCWD, k.c_str(), 0);
        if (!(top.stx_mask & STATX_INO)) continue;
        bool gleich = mitId && (top.stx_mask & STATX_MNT_ID)
                          ? top.stx_mnt_id == ordner.stx_mnt_id
                          : top.stx_dev_major == ordner.stx_dev_major && top.stx_dev_minor == ordner.stx_dev_minor;
        if (gleich) return k;
    }
    return std::nullopt;
}

std::optional<std::string> FreedesktopPapierkorb::MountVonPfad(const std::string& pfad) const {
    auto [fd, ordner] = NaechsterOrdner(pfad);
    if (!fd) return std::nullopt;
    return mountpunkt_(fd.Get(), ordner);
}

int FreedesktopPapierkorb::Verschieben(int vonFd, const char* von, int nachFd, const char* nach) const {
    int e = umbenennen_(vonFd, von, nachFd, nach, RENAME_NOREPLACE);
    if (e != EINVAL) return e;
    // The file system refuses the flag (NFS): a plain rename, once the name is seen free.
    if (int f = Frei(nachFd, nach)) return f;
    e = umbenennen_(vonFd, von, nachFd, nach, 0);
    return e;
}

std::string FreedesktopPapierkorb::HeimPapierkorbAusUmgebung() { return Pfad::Verbinden(DatenHeim(), "Trash"); }

std::string FreedesktopPapierkorb::PfadKodieren(std::string_view pfad) {
    static const char hex[] = "0123456789ABCDEF";
    std::string aus;
    aus.reserve(pfad.size());
    for (unsigned char c : pfad) {
        bool frei = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (frei) {
            aus.push_back(static_cast<char>(c));
        } else {
            aus.push_back('%');
            aus.push_back(hex[c >> 4]);
            aus.push_back(hex[c & 15]);
        }
    }
    return aus;
}

std::optional<std::string> FreedesktopPapierkorb::PfadDekodieren(std::string_view wert) {
    std::string aus;
    aus.reserve(wert.size());
    for (size_t i = 0; i < wert.size(); ++i) {
        if (wert[i] != '%') {
            aus.push_back(wert[i]);
            continue;
        }
        if (i + 2 >= wert.size() || !IstHex(wert[i + 1]) || !IstHex(wert[i + 2])) return std::nullopt;
        aus.push_back(static_cast<char>(HexWert(wert[i + 1]) * 16 + HexWert(wert[i + 2])));
        i += 2;
    }
    return aus;
}

std::optional<std::string> FreedesktopPapierkorb::PfadAusInfo(std::string_view text) {
    bool inGruppe = false;
    while (!text.empty()) {
        size_t ende = text.find('\n');
        std::string_view zeile = text.substr(0, ende);
        text.remove_prefix(ende == std::string_view::npos ? text.size() : ende + 1);
        if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
        if (zeile.starts_with('[')) {
            inGruppe = zeile == "[Trash Info]";
            continue;
        }
        if (inGruppe && zeile.starts_with("Path=")) return PfadDekodieren(zeile.substr(5));
    }
    return std::nullopt;
}

std::string FreedesktopPapierkorb::Kandidat(std::string_view name, int n) {
    std::string_view stamm = name, endung;
    size_t k = name.rfind('.');
    // A very long "extension" is treated as part of the name so the cut below has room.
    if (k != std::string_view::npos && k > 0 && name.size() - k <= 32) {
        stamm = name.substr(0, k);
        endung = name.substr(k);
    }
    std::string zahl = n > 1 ? "." + std::to_string(n) : std::string();
    size_t max = kNameMax - kInfoEndung;
    if (stamm.size() + zahl.size() + endung.size() > max) {
        size_t platz = max - zahl.size() - endung.size();
        // Cut between whole UTF-8 characters: back over at most three continuation bytes to
        // the lead byte they belong to. Bytes that are no UTF-8 are cut where they are.
        auto folge = [&](size_t i) { return (static_cast<unsigned char>(stamm[i]) & 0xC0) == 0x80; };
        size_t schnitt = platz;
        while (schnitt > 0 && platz - schnitt < 3 && folge(schnitt)) --schnitt;
        if (folge(schnitt) || (static_cast<unsigned char>(stamm[schnitt]) & 0xC0) != 0xC0) schnitt = platz;
        stamm = stamm.substr(0, schnitt);
    }
    std::string aus(stamm);
    aus += zahl;
    aus += endung;
    return aus;
}

FreedesktopPapierkorb::Ergebnis FreedesktopPapierkorb::Versuchen(int korbFd, const std::string& korb, int quelleFd,
                                                                const std::string& quelleName,
                                                                const std::string& pfadWert, bool anlegen,
                                                                const Erwartung& erwartet) const {
    Deskriptor dateien = Unterordner(korbFd, "files", std::nullopt, anlegen);
    if (!dateien) return {Fehlschlag(GrundErrno(errno))};
    Deskriptor infos = Unterordner(korbFd, "info", std::nullopt, anlegen);
    if (!infos) return {Fehlschlag(GrundErrno(errno))};
    return Ablegen(dateien.Get(), infos.Get(), korb, quelleFd, quelleName, pfadWert, erwartet);
}

FreedesktopPapierkorb::Ergebnis FreedesktopPapierkorb::Ablegen(int dateienFd, int infosFd, const std::string& korb,
                                                              int quelleFd, const std::string& quelleName,
                                                              const std::string& pfadWert,
                                                              const Erwartung& erwartet) const {
    const std::string inhaltAnfang = "[Trash Info]\nPath=" + PfadKodieren(pfadWert) + "\nDeletionDate=";
    for (int n = 1; n <= kMaxVersuche; ++n) {
        std::string kandidat = Kandidat(quelleName, n);
        std::string infoName = kandidat + ".trashinfo";
        // The info file reserves the name: whoever creates it first owns it.
        Deskriptor info(
            ::openat(infosFd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info) {
            if (errno == EEXIST) continue;
            return {Fehlschlag(GrundErrno(errno))};
        }
        std::string inhalt = inhaltAnfang + Zeit::LokalText(Zeit::Jetzt(), "%Y-%m-%dT%H:%M:%S") + "\n";
        int fehler = AllesSchreiben(info.Get(), inhalt);
        if (!fehler) fehler = info.Schliessen();
        if (fehler) {
            ::unlinkat(infosFd, infoName.c_str(), 0);
            return {Fehlschlag(GrundErrno(fehler))};
        }
        fehler = Verschieben(quelleFd, quelleName.c_str(), dateienFd, kandidat.c_str());
        const std::string ziel = Pfad::Verbinden(Pfad::Verbinden(korb, "files"), kandidat);
        const auto befund = fehler == 0 ? Erwartet(dateienFd, kandidat.c_str(), erwartet) : Erwartung::Befund::Gleich;
        if (befund != Erwartung::Befund::Gleich) {
            // Something else took the item's place after the last check, or what landed cannot
            // be told from such a thing: it goes back unseen.
            const char* warum = befund == Erwartung::Befund::Anders ? kVeraendert : kUnpruefbar;
            if (Verschieben(dateienFd, kandidat.c_str(), quelleFd, quelleName.c_str()) != 0) {
                // Appended, not a chain of operator+: GCC 12 at -O2 reports a false -Warray-bounds
                // inside the moved temporaries of such a chain.
                std::string grund = warum;
                grund += "; liegt jetzt im Papierkorb: «";
                grund += Text::GueltigesUtf8(ziel);
                grund += "»";
                return {Fehlschlag(grund)};
            }
            ::unlinkat(infosFd, infoName.c_str(), 0);
            return {Fehlschlag(warum)};
        }
        if (fehler == 0) return {PapierkorbErgebnis::Erfolg(ziel)};
        ::unlinkat(infosFd, infoName.c_str(), 0);
        if (fehler == EEXIST) continue; // a file without info file holds the name
        // An overlay file system renames a folder of its lower layer only where it may record
        // the new place (redirect_dir): no other Trash on it does better.
        if (fehler == EXDEV && Ueberlagert(quelleFd)) return {Fehlschlag(Grund(kUntereSchicht))};
        return {Fehlschlag(GrundErrno(fehler)), fehler == EXDEV};
    }
    return {Fehlschlag(Grund("kein freier Name im Papierkorb"))};
}

PapierkorbErgebnis FreedesktopPapierkorb::InDenPapierkorb(const std::string& pfad) { return Bewegen(pfad, {}); }

PapierkorbErgebnis FreedesktopPapierkorb::InDenPapierkorbFallsGleich(const std::string& pfad,
                                                                     const Erwartung& erwartet) {
    return Bewegen(pfad, erwartet);
}

bool FreedesktopPapierkorb::HeimKorbGilt() {
    Merker& m = *merker_;
    if (!m.Korb) return false;
    auto gleich = [](const std::optional<std::pair<int64_t, int64_t>>& jetzt, const Kennung& damals) {
        return jetzt && jetzt->first == damals.Geraet && jetzt->second == damals.Inode;
    };
    // The path as the first opening took it (links followed), the two folders never through one.
    if (gleich(KennungVon(AT_FDCWD, heim_.c_str(), 0), m.KorbId) &&
        gleich(KennungVon(m.Korb.Get(), "files", AT_SYMLINK_NOFOLLOW), m.DateienId) &&
        gleich(KennungVon(m.Korb.Get(), "info", AT_SYMLINK_NOFOLLOW), m.InfosId))
        return true;
    m.Korb = Deskriptor();
    m.Dateien = Deskriptor();
    m.Infos = Deskriptor();
    m.KorbMount.reset();
    m.KorbMountLesung = 0;
    return false;
}

std::optional<int64_t> FreedesktopPapierkorb::HeimKorbGeraet() const {
    const Merker& m = *merker_;
    if (m.Dateien) return m.DateienId.Geraet;
    // Not made yet: it will be made where its nearest folder lies.
    auto [fd, ordner] = NaechsterOrdner(heim_);
    if (!fd) return std::nullopt;
    auto k = KennungVon(fd.Get(), "", AT_EMPTY_PATH);
    if (!k) return std::nullopt;
    return k->first;
}

bool FreedesktopPapierkorb::HeimKorbOeffnen() {
    Merker& m = *merker_;
    Deskriptor korb = OrdnerKette(heim_);
    if (!korb) return false;
    Deskriptor dateien = Unterordner(korb.Get(), "files");
    if (!dateien) return false;
    Deskriptor infos = Unterordner(korb.Get(), "info");
    if (!infos) return false;
    auto k = KennungVon(korb.Get(), "", AT_EMPTY_PATH), d = KennungVon(dateien.Get(), "", AT_EMPTY_PATH),
         i = KennungVon(infos.Get(), "", AT_EMPTY_PATH);
    if (!k || !d || !i) return false;
    m.KorbId = {k->first, k->second};
    m.DateienId = {d->first, d->second};
    m.InfosId = {i->first, i->second};
    m.Korb = std::move(korb);
    m.Dateien = std::move(dateien);
    m.Infos = std::move(infos);
    m.KorbMount = mountpunkt_(m.Korb.Get(), heim_);
    m.KorbMountLesung = m.Tabelle.Lesungen();
    return true;
}

PapierkorbErgebnis FreedesktopPapierkorb::Bewegen(const std::string& pfad, const Erwartung& erwartet) {
    try {
        if (!Pfad::IstNormal(pfad) || pfad == "/") return Fehlschlag(Grund("ungültiger Pfad"));
        std::lock_guard halt(sperre_);
        if (!merker_) merker_ = std::make_unique<Merker>();
        // The item is reached from its opened parent folder: a link anywhere on its path is
        // refused, and a folder swapped in later cannot redirect the move.
        Pfadkette::Eltern quelle;
        if (int f = Pfadkette::ElternOeffnen(pfad, quelle)) return Fehlschlag(Grund(OhneUmweg(f)));
        if (int f = Frei(quelle.Ordner.Get(), quelle.Name.c_str()); f != EEXIST)
            return Fehlschlag(GrundErrno(f ? f : ENOENT));
        // A drive mounted somewhere inside would go along: emptying the Trash would then
        // delete the drive's files where they really are.
        for (const auto& m : merker_->Tabelle.Aktuelle())
            if (Pfad::IstUnterhalb(m.Pfad, pfad))
                return Fehlschlag(Grund("darin ist ein Laufwerk eingehängt («" + Text::GueltigesUtf8(m.Pfad) + "»)"));
        const std::string eltern = *Pfad::Eltern(pfad);
        const auto top = mountpunkt_(quelle.Ordner.Get(), eltern);
        if (!top || !Pfad::IstUnterhalb(pfad, *top))
            return Fehlschlag(Grund("das Laufwerk steht nicht in der Mount-Tabelle"));
        const auto quelleId = KennungVon(quelle.Ordner.Get(), "", AT_EMPTY_PATH);
        const auto topId = KennungVon(AT_FDCWD, top->c_str(), AT_NO_AUTOMOUNT);
        const bool untervolumen = quelleId && topId && quelleId->first != topId->first;

        // The home Trash as kept, while it is still what its path names; its mount is asked
        // again whenever the table was read again.
        std::optional<std::string> heimMount;
        if (HeimKorbGilt()) {
            const uint64_t lesung = merker_->Tabelle.Lesungen();
            if (merker_->KorbMountLesung != lesung) {
                merker_->KorbMount = mountpunkt_(merker_->Korb.Get(), heim_);
                merker_->KorbMountLesung = lesung;
            }
            heimMount = merker_->KorbMount;
        } else {
            heimMount = MountVonPfad(heim_);
        }
        // From a subvolume only a home Trash inside that same subvolume can take the item.
        if (heimMount == top && (!untervolumen || HeimKorbGeraet() == quelleId->first)) {
            if (!merker_->Korb && !HeimKorbOeffnen()) return Fehlschlag(GrundErrno(errno));
            auto e = Ablegen(merker_->Dateien.Get(), merker_->Infos.Get(), heim_, quelle.Ordner.Get(), quelle.Name,
                             pfad, erwartet);
            if (!e.AnderesLaufwerk) return e.Antwort;
        }
        if (untervolumen) return Fehlschlag(InUntervolumen(quelle.Ordner.Get()));

        // Another mount: its own Trash at its top, with paths relative to the top. At "/" only
        // a Trash that is already there is used: none is made on the system drive's root.
        const bool anlegen = *top != "/";
        const std::string relativ = *top == "/" ? pfad.substr(1) : pfad.substr(top->size() + 1);
        const uid_t uid = ::getuid();
        const std::string uidText = std::to_string(uid);
        Deskriptor topFd(::open(top->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!topFd) return Fehlschlag(GrundErrno(errno));
        int letzterFehler = 0;

        // The shared .Trash is checked on the folder we opened, not on its name: swapped for
        // another folder between a check and the open, it would pass unchecked.
        Deskriptor trash(::openat(topFd.Get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat gemeinsam;
        if (trash && ::fstat(trash.Get(), &gemeinsam) == 0 && S_ISDIR(gemeinsam.st_mode) &&
            (gemeinsam.st_mode & S_ISVTX)) {
            Deskriptor korb = Unterordner(trash.Get(), uidText.c_str(), uid, anlegen);
            if (korb) {
                auto e = Versuchen(korb.Get(), Pfad::Verbinden(*top, ".Trash/" + uidText), quelle.Ordner.Get(),
                                   quelle.Name, relativ, anlegen, erwartet);
                if (e.Antwort.Ok || !e.AnderesLaufwerk) return e.Antwort;
            }
            letzterFehler = errno;
        }
        std::string eigener = ".Trash-" + uidText;
        if (Deskriptor korb = Unterordner(topFd.Get(), eigener.c_str(), uid, anlegen)) {
            auto e = Versuchen(korb.Get(), Pfad::Verbinden(*top, eigener), quelle.Ordner.Get(), quelle.Name, relativ,
                               anlegen, erwartet);
            if (e.Antwort.Ok || !e.AnderesLaufwerk) return e.Antwort;
        } else {
            letzterFehler = errno;
        }
        std::string text = "auf diesem Laufwerk gibt es keinen Papierkorb";
        if (letzterFehler) text += " (" + ErrnoText(letzterFehler) + ")";
        return Fehlschlag(Grund(text));
    } catch (...) {
        return Fehlschlag(Grund("unerwarteter Fehler"));
    }
}

namespace {

// The parent folder of an absolute path, opened without following any link; folders that
// are missing on the way are made (mode 0777 less the umask, as a file manager makes them).
int ElternAnlegen(const std::string& pfad, Pfadkette::Eltern& aus) {
    int fehler = Pfadkette::ElternOeffnen(pfad, aus);
    if (fehler != ENOENT) return fehler;
    std::vector<std::string> fehlen;
    for (auto p = Pfad::Eltern(pfad); p && *p != "/"; p = Pfad::Eltern(*p)) {
        Pfadkette::Eltern e;
        int f = Pfadkette::ElternOeffnen(*p, e);
        if (f == ENOENT) {
            fehlen.push_back(*p);
            continue;
        }
        if (f) return f;
        f = Frei(e.Ordner.Get(), e.Name.c_str());
        if (f == 0) {
            fehlen.push_back(*p);
            continue;
        }
        if (f != EEXIST) return f;
        break;
    }
    for (auto it = fehlen.rbegin(); it != fehlen.rend(); ++it) {
        Pfadkette::Eltern e;
        if (int f = Pfadkette::ElternOeffnen(*it, e)) return f;
        if (::mkdirat(e.Ordner.Get(), e.Name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    return Pfadkette::ElternOeffnen(pfad, aus);
}

} // namespace

PapierkorbErgebnis FreedesktopPapierkorb::Zuruecklegen(const std::string& imPapierkorb) {
    auto nein = [](const std::string& text) { return Fehlschlag("konnte nicht zurückgelegt werden: " + text); };
    try {
        if (!Pfad::IstNormal(imPapierkorb)) return nein("ungültiger Pfad");
        auto dateien = Pfad::Eltern(imPapierkorb);
        if (!dateien || Pfad::Name(*dateien) != "files") return nein("liegt nicht im Papierkorb");
        const std::string korb = *Pfad::Eltern(*dateien);
        const std::string name(Pfad::Name(imPapierkorb));
        const std::string infoPfad = Pfad::Verbinden(korb, "info/" + name + ".trashinfo");

        auto inhalt = Ordner::KleineDatei(infoPfad, 65536);
        if (!inhalt) return nein("keine Angaben im Papierkorb");
        auto wert = PfadAusInfo(*inhalt);
        if (!wert || wert->empty()) return nein("die Angaben im Papierkorb nennen keinen Ort");
        // Only the home Trash may name absolute places; a drive's Trash names places below
        // the drive's top, and ".." would lead out of it.
        const bool heim = korb == heim_;
        if ((*wert)[0] == '/' && !heim) return nein("ungültiger Ort");
        for (auto teil : Pfad::Segmente(*wert))
            if (teil == "..") return nein("ungültiger Ort");
        std::string basis;
        if ((*wert)[0] != '/') {
            // Relative to the top of the mount: the folder that holds .Trash-$uid, or .Trash.
            auto ueber = Pfad::Eltern(korb);
            if (!ueber) return nein("liegt nicht im Papierkorb");
            basis = *ueber;
            if (Pfad::Name(basis) == ".Trash" && Pfad::Name(korb) == std::to_string(::getuid())) basis = *Pfad::Eltern(basis);
        }
        auto ziel = Pfad::Normalisieren(*wert, basis);
        if (!ziel || *ziel == "/" || (!basis.empty() && !Pfad::IstUnterhalb(*ziel, basis))) return nein("ungültiger Ort");

        // The Trash is ours (its path may pass a link, as a home reached through one does);
        // the way back to the item's place must not.
        Deskriptor von(::open(dateien->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!von) return nein(ErrnoText(errno));
        Pfadkette::Eltern nach;
        if (int f = ElternAnlegen(*ziel, nach)) return nein(OhneUmweg(f));
        if (int f = Verschieben(von.Get(), name.c_str(), nach.Ordner.Get(), nach.Name.c_str())) {
            if (f == EEXIST || f == ENOTEMPTY) return nein("«" + Text::GueltigesUtf8(*ziel) + "» gibt es schon");
            return nein(ErrnoText(f));
        }
        ::unlink(infoPfad.c_str());
        return PapierkorbErgebnis::Erfolg(*ziel);
    } catch (...) {
        return nein("unerwarteter Fehler");
    }
}

bool FreedesktopPapierkorb::Verfuegbar() const {
    auto schreibbar = [](int ordner, const char* name) {
        return ::faccessat(ordner, name, W_OK | X_OK, AT_EACCESS) == 0;
    };
    Deskriptor korb(::open(heim_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!korb) {
        if (errno != ENOENT) return false;
        // Not there yet: the nearest folder above must let us make it.
        auto [fd, ordner] = NaechsterOrdner(heim_);
        return fd && schreibbar(fd.Get(), ".");
    }
    // The move writes into files and info, and makes them when missing.
    for (const char* unter : {"files", "info"}) {
        struct stat st;
        if (::fstatat(korb.Get(), unter, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISDIR(st.st_mode) || !schreibbar(korb.Get(), unter)) return false;
        } else if (errno != ENOENT || !schreibbar(korb.Get(), ".")) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> FreedesktopPapierkorb::Hinweis() const {
    if (Verfuegbar()) return std::nullopt;
    return "Der Papierkorb «" + Text::GueltigesUtf8(heim_) +
           "» lässt sich nicht anlegen oder beschreiben. So kann nichts verschoben werden.";
}

} // namespace Sortello::Kern::Plattform
