#pragma once
// The Trash as freedesktop.org describes it (Trash specification 1.0), so file managers list
// and restore what we put there.
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Plattform/Mounts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Sortello::Kern::Plattform {

// Items on the mount that holds the home Trash go to the home Trash of the real user; items
// on another mount (a bind mount counts: rename cannot cross it) go to that mount's
// "$top/.Trash/$uid" (only below a real, sticky folder "$top/.Trash") or "$top/.Trash-$uid",
// where $top is the mount point from the mount table, never a folder above it. At "/" no
// Trash folder is ever made. An item in a subvolume that no mount holds (its folder's device
// is not its top's: btrfs) cannot be renamed out of it: it goes only into a home Trash in
// that same subvolume, else it stays, with a reason that says so, and nothing is made. The
// name is reserved by creating the info file exclusively, then the item is renamed from its
// opened parent folder (no link anywhere on its path is followed) without replacing anything;
// a taken name gets "NAME.2.ext", "NAME.3.ext" …
// Nothing is ever copied, deleted or overwritten, and no member raises: a failure removes
// our info file and answers Ok false with a reason.
//
// Between moves the object keeps the mount table (read again only when the kernel reports a
// change) and the opened home Trash with its "files" and "info" folders (checked before
// every move to be still the folders their paths name), so a clean-up of many items reads
// neither anew for each one. Moves run one at a time.
class FreedesktopPapierkorb final : public IPapierkorb {
public:
    // The mount point of the mount that holds a folder (opened as ordnerFd, at pfad); none
    // when unknown.
    using MountSuche = std::function<std::optional<std::string>(int ordnerFd, const std::string& pfad)>;
    // renameat2; answers 0 or the errno.
    using Umbenennen = std::function<int(int vonFd, const char* von, int nachFd, const char* nach, unsigned flags)>;

    struct Optionen {
        // The home Trash folder; none: from the environment when the object is made.
        std::optional<std::string> HeimPapierkorb;
        // Default: the mount table, matched by mount id.
        MountSuche Mountpunkt;
        // Default: the system call.
        Umbenennen Umbenenner;
    };

    // Reads $XDG_DATA_HOME (else $HOME/.local/share) once, here: the home Trash is
    // "$XDG_DATA_HOME/Trash" for the object's whole life.
    FreedesktopPapierkorb();
    explicit FreedesktopPapierkorb(Optionen optionen);
    ~FreedesktopPapierkorb() override;

    PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) override;
    // The item is checked where it landed in the Trash (identity, kind, size, modification
    // and birth time): another one swapped in at the path between the last check and the
    // rename goes straight back. On an overlay file system, where the move copies a file of a
    // lower layer up, the birth time is not compared; an item whose identity alone differs
    // there goes back as one that cannot be checked, not as a changed one.
    PapierkorbErgebnis InDenPapierkorbFallsGleich(const std::string& pfad, const Erwartung& erwartet) override;
    // Back to the place its info file names, never over an existing item and never through
    // a link; missing folders on the way are made again. From a drive's Trash only a path
    // relative to the drive's top and without ".." is accepted.
    PapierkorbErgebnis Zuruecklegen(const std::string& imPapierkorb) override;
    // Whether the home Trash and the folders a move writes to (files, info) are writable
    // folders or can be made as such; asked anew each time, with the effective user's rights.
    bool Verfuegbar() const override;
    std::optional<std::string> Hinweis() const override;

    const std::string& HeimPapierkorb() const { return heim_; }
    // "$XDG_DATA_HOME/Trash" when that variable holds an absolute path, else
    // "<real home>/.local/share/Trash".
    static std::string HeimPapierkorbAusUmgebung();

    // The Path= value of an info file: every byte outside A-Z a-z 0-9 - . _ ~ / as %XX.
    static std::string PfadKodieren(std::string_view pfad);
    // The reverse; none for a broken escape.
    static std::optional<std::string> PfadDekodieren(std::string_view wert);
    // The decoded Path= value of an info file's text (its "[Trash Info]" group); none when
    // there is none or its escapes are broken.
    static std::optional<std::string> PfadAusInfo(std::string_view text);
    // The mount point holding the folder, from /proc/self/mountinfo: the entry whose mount
    // id (else device) is the folder's, longest first. None when the table does not say.
    static std::optional<std::string> MountpunktAusTabelle(int ordnerFd, const std::string& pfad);
    // The same from a table already read.
    static std::optional<std::string> MountpunktIn(const std::vector<Mounts::Mount>& mounts, int ordnerFd,
                                                   const std::string& pfad);
    // How often the moves read the mount table so far.
    uint64_t MountTabellenLesungen() const;
    // The n-th name tried for an item (n = 1: the name itself), short enough that the info
    // file's name stays within 255 bytes, and never empty.
    static std::string Kandidat(std::string_view name, int n);

private:
    struct Ergebnis;
    struct Merker;
    struct Kennung {
        int64_t Geraet = 0, Inode = 0;
        bool operator==(const Kennung&) const = default;
    };
    Ergebnis Versuchen(int korbFd, const std::string& korb, int quelleFd, const std::string& quelleName,
                       const std::string& pfadWert, bool anlegen, const Erwartung& erwartet) const;
    Ergebnis Ablegen(int dateienFd, int infosFd, const std::string& korb, int quelleFd, const std::string& quelleName,
                     const std::string& pfadWert, const Erwartung& erwartet) const;
    PapierkorbErgebnis Bewegen(const std::string& pfad, const Erwartung& erwartet);
    int Verschieben(int vonFd, const char* von, int nachFd, const char* nach) const;
    std::optional<std::string> MountVonPfad(const std::string& pfad) const;
    // Whether the kept home Trash still is what its paths name; drops it when not.
    bool HeimKorbGilt();
    // The device of the home Trash's "files" folder, or of the folder it would be made in.
    std::optional<int64_t> HeimKorbGeraet() const;
    // Opens the home Trash, making it and its two folders where missing.
    bool HeimKorbOeffnen();

    std::string heim_;
    MountSuche mountpunkt_;
    Umbenennen umbenennen_;
    // What the moves keep between items; only touched under sperre_.
    mutable std::mutex sperre_;
    std::unique_ptr<Merker> merker_;
};

} // namespace Sortello::Kern::Plattform
