#pragma once
// The rules that keep the program away from what it must never touch: the system, drive
// roots, media libraries, packages and apps, development projects, hidden items, the
// locked parts of the user's Library, excluded folders and Time Machine data.
//
// Every comparison of paths, path parts and table entries ignores case (simple case
// folding) unless a comment says "exactly": erring there only protects more. Paths are
// split at "/" only; on Linux "\" is an ordinary character of a name.
//
// A reason is a fixed German text; none means allowed. An instance never changes after
// construction and may be used from several threads at once.
#include "Sortello.Kern/Plattform/Mounts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Sortello::Kern {

namespace Plattform {
class Ordnergedaechtnis;
}

class Schutzregeln {
public:
    // What the check before a move may take from the clean-up job it belongs to.
    struct Zugabe {
        // Answers the project check from what the job already listed; none: lists anew.
        Plattform::Ordnergedaechtnis* Ordner = nullptr;
        // The item's folder was just reached from "/" without any link on the way, so its
        // path is already its real one.
        bool ElternOhneLink = false;
    };

    // Top-level folder names of a system drive. "Volumes", "home" and "net" are listed so
    // that the walk does not enter them on another system drive, but they are no system
    // paths themselves.
    static constexpr std::array<std::string_view, 28> SystemOrdner{
        "System", "Library", "Applications", "usr", "bin", "sbin", "private", "etc", "var", "tmp",
        "opt", "cores", "dev", "Volumes", "Network", "home", "net",
        "boot", "lib", "lib32", "lib64", "libx32", "proc", "sys", "run", "srv", "snap", "root"};

    // Folders that hold the mount points of drives; they and the drives below them are no
    // system paths, and neither they nor a drive root are ever offered.
    static constexpr std::array<std::string_view, 4> LaufwerksEltern{"/Volumes", "/media", "/mnt",
                                                                     "/run/media"};

    // Folder names never entered and never moved.
    static constexpr std::array<std::string_view, 9> GeschuetzteNamen{
        "node_modules", "Backups.backupdb", "$RECYCLE.BIN", "System Volume Information", "iTunes Media",
        "Media.localized", "Photos Library.photoslibrary", "Photo Booth Library", "lost+found"};

    // Home-relative media libraries and the user's own app folder.
    static constexpr std::array<std::string_view, 12> Mediatheken{
        "Applications", "Music/Music", "Music/iTunes", "Music/GarageBand", "Music/Audio Music Apps",
        "Music/Logic", "Movies/TV", "Movies/iMovie Library.imovielibrary", "Movies/iMovie Theater.theater",
        "Movies/Motion Templates.localized", "Pictures/Photo Booth Library",
        "Pictures/Photos Library.photoslibrary"};

    // Home-relative folders whose children may be offered as caches or leftovers.
    static constexpr std::array<std::string_view, 7> CacheOrte{
        "Library/Caches", "Library/Logs", "Library/Containers", "Library/Application Support",
        "Library/HTTPStorages", "Library/WebKit", "Library/Application Support/MobileSync/Backup"};

    // Names of browser-engine cache folders.
    static constexpr std::array<std::string_view, 6> WebCacheNamen{
        "Cache", "Code Cache", "GPUCache", "DawnGraphiteCache", "DawnWebGPUCache", "GraphiteDawnCache"};

    // Home-relative developer cache folders.
    static constexpr std::array<std::string_view, 5> EntwicklerCaches{
        "Library/Developer/Xcode/DerivedData", "Library/Developer/Xcode/iOS DeviceSupport",
        "Library/Developer/Xcode/watchOS DeviceSupport", "Library/Developer/Xcode/macOS DeviceSupport",
        "Library/Developer/CoreSimulator/Caches"};

    // Entry names that mark a development project.
    static constexpr std::array<std::string_view, 24> ProjektMerkmale{
        ".git", ".hg", ".svn", "package.json", "composer.json", "Cargo.toml", "go.mod", "pyproject.toml",
        "setup.py", "Gemfile", "pom.xml", "build.gradle", "build.gradle.kts", "CMakeLists.txt",
        "Package.swift", "Podfile", "pubspec.yaml", "mix.exs", "global.json", "Directory.Build.props",
        "meson.build", "pyvenv.cfg", "conda-meta", "sdk.info"};

    // Endings of project files; a name marks a project when it is longer than the ending.
    static constexpr std::array<std::string_view, 7> ProjektEndungen{
        ".sln", ".slnx", ".csproj", ".fsproj", ".vbproj", ".xcodeproj", ".xcworkspace"};

    // Standard folders directly in the home folder.
    static constexpr std::array<std::string_view, 9> StandardOrdner{
        "Desktop", "Documents", "Downloads", "Movies", "Music", "Pictures", "Public", "Library", "Applications"};

    // heim: the home folder. ausgeschlossen: the user's excluded folders (empty and blank
    // entries are dropped). laufwerksWurzeln: every mount point; each is a drive root that
    // is never offered itself. Without a list the mount table of this machine is read.
    // A home reached through a link is judged at its real path. The protected places that
    // exist (the home, its Library and the folders in it, the media libraries, the standard
    // folders, "/" and its system folders) are also known by device and inode, so another
    // spelling of one of them (a link, a bind mount) is judged as that place. An excluded
    // folder is known by its given spelling, its real path (a link in its spelling
    // followed), its path as a protected place, and by device and inode.
    // mountTabelle: the text of a mountinfo file; without one this machine's is read. A path
    // in a bind mount of a folder is judged where another mount shows that folder.
    explicit Schutzregeln(std::string heim, std::vector<std::string> ausgeschlossen = {},
                          std::optional<std::vector<std::string>> laufwerksWurzeln = std::nullopt,
                          std::optional<std::string> mountTabelle = std::nullopt);

    // The home folder in normal form (empty when the given one was not an absolute path:
    // then every path counts as outside the home folder).
    const std::string& Heim() const { return heim_; }
    const std::vector<std::string>& Ausgeschlossen() const { return ausgeschlossen_; }
    const std::vector<std::string>& LaufwerksWurzeln() const { return wurzeln_; }

    // The rest of pfad after the home folder: "" for the home folder itself, none outside
    // it or for a path that is not in normal form.
    std::optional<std::string> ImHeim(std::string_view pfad) const;
    // Whether pfad lies in an excluded folder, by its text: under the folder's given spelling
    // or its real path. A path that is not in normal form counts as excluded: no spelling may
    // get round an exclusion.
    bool IstAusgeschlossen(std::string_view pfad) const;
    // Whether the folder with this device and inode is an excluded folder.
    bool IstAusgeschlossenerOrt(int64_t geraet, int64_t inode) const;
    // Whether pfad is or lies in an excluded folder, by its text or by what it is: links on
    // its way resolved, the folder itself and every folder above it compared by device and
    // inode, so a bind mount or a link does not get round an exclusion. elternOhneLink: the
    // folders above were just reached without a link, so they need no resolving.
    bool ImAusgeschlossenenOrt(std::string_view pfad, bool elternOhneLink = false) const;
    // Whether an excluded folder is the folder or lies in it, by text; one that lies in it
    // under another spelling is met by identity when the folder is walked
    // (IstAusgeschlossenerOrt).
    bool HaeltAusgeschlossenes(std::string_view ordner) const;

    // Whether a folder the user chose may be searched at all.
    std::optional<std::string> WurzelSperre(std::string_view pfad) const;
    // Whether the walk may enter this subfolder.
    std::optional<std::string> OrdnerSperre(std::string_view pfad, std::string_view name, bool istPaket,
                                            bool elternIstSystemWurzel) const;
    // Whether files lying directly in this folder may become finds.
    bool DateienErlaubt(std::string_view ordner) const;
    // Whether this path may be moved to the Trash; cacheBereich is set for items of the
    // caches-and-leftovers area. Where the path exists under another spelling (a link or
    // bind mount on the way to it), that spelling is judged as well.
    std::optional<std::string> Verbot(std::string_view pfad, bool cacheBereich = false) const;
    // The same answer, with what the clean-up job has at hand.
    std::optional<std::string> Verbot(std::string_view pfad, bool cacheBereich, const Zugabe& zugabe) const;

    // The path of the protected place with this device and inode, or none.
    std::optional<std::string> BekannterOrt(int64_t geraet, int64_t inode) const;
    // The spelling of pfad as the place it is: links on the way resolved, and the part up to
    // the deepest known protected place replaced by that place's path. None when pfad
    // cannot be resolved.
    std::optional<std::string> EigentlicherPfad(std::string_view pfad) const;
    // A resolved path (links already followed) as the mount table shows its place: a path
    // in a bind mount of a folder spelled through the mount that shows that folder.
    // Unchanged when no other mount shows it.
    std::string MountSchreibweise(std::string_view echt) const;
    // Whether the folder is the root of a drive that holds a system of its own ("/", or a
    // mount point with the markers of LinuxLaufwerke::IstSystemLaufwerk).
    bool IstSystemLaufwerk(std::string_view ordner) const;

    // Whether a project marker in this folder makes it a project (not so in the top
    // folders of drives, the home folder, its standard and cloud folders).
    bool MerkmalZaehlt(std::string_view ordner) const;
    // Whether the folder is a development project; without names its entries are listed
    // (a folder that cannot be listed is none).
    bool ProjektOrdner(std::string_view ordner) const;
    bool ProjektOrdner(std::string_view ordner, std::nullopt_t) const { return ProjektOrdner(ordner); }
    bool ProjektOrdner(std::string_view ordner, const std::vector<std::string>& namen) const;
    // Whether an ancestor of pfad, below the home folder (up to "/" outside it), is a project.
    bool ImProjekt(std::string_view pfad) const;

    // pfad equals basis or lies below it; a basis ending in "/" holds every path starting with it.
    static bool IstUnter(std::string_view pfad, std::string_view basis);
    // Whether pfad lies in one of the system folders at the top of "/".
    static bool IstSystemPfad(std::string_view pfad);
    // Whether the home-relative path lies in a locked part of the user's Library.
    static bool LibraryGesperrt(std::string_view rel);
    // The first name that marks a project, or none.
    static std::optional<std::string> ProjektMerkmal(const std::vector<std::string>& namen);
    // Whether this one name marks a project.
    static bool IstProjektMerkmal(std::string_view name);
    // Whether caches and leftovers may be moved at this home-relative path.
    static bool IstErlaubterCacheOrt(std::string_view rel);
    // Whether rel is Library/Application Support/<app>/<web cache name> and pfad a real web cache.
    static bool IstWebCacheOrt(std::string_view rel, std::string_view pfad);
    // Whether the folder is a browser-engine cache, judged by what lies in it.
    static bool IstWebCache(std::string_view pfad);
    // Whether the name looks like a bundle identifier ("com.example.app").
    static bool SiehtAusWieKennung(std::string_view name);
    // A folder named like a bundle identifier that is no real bundle.
    static bool IstKennungsOrdner(std::string_view pfad, std::string_view name);
    // A flat installer file (".pkg", ".mpkg").
    static bool IstFlacherInstaller(std::string_view pfad);

private:
    // ausgeschlossenerOrt: the path is known to lie in an excluded folder by what it is.
    std::optional<std::string> VerbotNachText(std::string_view pfad, bool cacheBereich,
                                              bool ausgeschlossenerOrt = false,
                                              Plattform::Ordnergedaechtnis* ordner = nullptr) const;
    std::optional<std::string> EigentlicherPfad(std::string_view pfad, bool elternOhneLink) const;
    bool ImProjekt(std::string_view pfad, Plattform::Ordnergedaechtnis* ordner) const;
    // Whether the path lies in a system folder of another system drive, or (direktInWurzel)
    // directly in that drive's root.
    bool AufSystemLaufwerkGesperrt(std::string_view pfad, bool direktInWurzel) const;
    void OrteMerken(const std::string& pfad);
    bool IstLaufwerk(std::string_view pfad) const;
    // The system-folder test, applied inside the home folder too when the home folder is
    // "/" or a drive root.
    bool SystemGesperrt(std::string_view pfad, bool imHeim) const;

    std::string heim_;
    std::vector<std::string> ausgeschlossen_;
    std::vector<std::string> ausgeschlossenEcht_; // other spellings of excluded folders
    std::set<std::pair<int64_t, int64_t>> ausgeschlosseneOrte_; // excluded folders by identity
    std::vector<std::string> wurzeln_;
    std::unordered_set<std::string> wurzelSchluessel_; // folded mount points
    size_t heimTiefe_ = 0; // segments of the home folder
    bool heimIstLaufwerk_ = false;
    std::map<std::pair<int64_t, int64_t>, std::string> orte_; // protected places by identity
    std::vector<Plattform::Mounts::Mount> mounts_;
    // The marker test of each drive root asked so far (shared by copies, read from threads).
    struct SystemCache {
        std::mutex sperre;
        std::map<std::string, bool> laufwerke;
    };
    std::shared_ptr<SystemCache> systemCache_ = std::make_shared<SystemCache>();
};

} // namespace Sortello::Kern
