#pragma once
// Plain functions over the Linux system calls the services use. Every function may be
// called from any thread at the same time.
#include "Sortello.Kern/Plattform/DateiInfo.h"
#include "Sortello.Kern/Plattform/PapierkorbErgebnis.h"
#include "Sortello.Kern/Zeit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sortello::Kern::Plattform::Nativ {

// Facts of the item itself (a final link is not followed) through one statx call, without
// heap allocation. False and an all-zero DateiInfo on failure.
bool Info(const std::string& pfad, DateiInfo& info);
// The same for an entry of an open folder (ordnerFd may be AT_FDCWD).
bool InfoBei(int ordnerFd, const char* name, DateiInfo& info);

// Adds to the facts of a regular file (as Info gave them) what FIEMAP tells on a file system
// that shares blocks between files: IstKlon when some extent is shared, Privat the bytes of
// the extents no other file shares. False, info unchanged, on any other file system, when
// the item at pfad is no longer that file (another kind, another device or inode, a link
// anywhere on the way), or when the file cannot be opened or mapped. The file is opened with
// one descriptor, without waiting (a FIFO in its place answers nothing).
bool Klon(const std::string& pfad, DateiInfo& info);
// The same, a file that could not be opened for want of a descriptor told apart.
Klonantwort KlonNachPfad(const std::string& pfad, DateiInfo& info);
// The same for the entry name of an open folder, reached without following a link.
Klonantwort KlonBei(int ordnerFd, const char* name, DateiInfo& info);
// The same for the found file already open (checked again here to be that regular file; only
// Art, Geraet and Inode of info are needed, and Belegt where known, else the file's own
// allocation bounds Privat); with bild also where its shared blocks lie.
bool KlonOffen(int fd, DateiInfo& info, Teilbild* bild = nullptr);

// Whether a folder the walk met, with the device and inode it saw, is the root of a btrfs
// subvolume made read-only (a read-only snapshot), where nothing can ever be moved. Opened
// with one descriptor and asked only when it is the folder seen; Nein for every other folder
// and file system; OhneDeskriptor when none was free to ask, which says nothing about the
// folder.
enum class Schreibschutz { Nein, Ja, OhneDeskriptor };
Schreibschutz NurLesbaresUntervolumen(const std::string& pfad, int64_t geraet, int64_t inode);

// The absolute path with every link in it resolved (realpath), or none when some part is
// missing or cannot be read.
std::optional<std::string> EchterPfad(const std::string& pfad);

// A file time as a stored time: seconds outside 1 to 253402300799 (the end of the year
// 9999 UTC) give the epoch; nanoseconds are dropped.
Zeitpunkt Zeit(int64_t sekunden, int64_t nanosekunden);

// Linux file systems keep no "date added": setting it is not possible and reports false.
bool SetzeHinzugefuegt(const std::string& pfad, Zeitpunkt zeit);

// Whether the item itself carries the named extended attribute. A name without a Linux
// namespace prefix ("user.", "trusted." ...) is never present. Any error gives false.
bool HatAttribut(const std::string& pfad, const std::string& name);

// No translation layer on Linux: always false.
bool UeberRosetta();

// Moves the item into the real user's Trash (FreedesktopPapierkorb); never raises.
PapierkorbErgebnis InDenPapierkorb(const std::string& pfad);

// Whether the folder counts as a package: its name ends in a package extension.
bool IstPaket(const std::string& pfad);

// Space reserved for important use is not reported on Linux: always -1.
int64_t FreierPlatz(const std::string& pfad);

// One application bundle found by the scan.
struct Programm {
    std::string Pfad;
    std::string Kennung; // CFBundleIdentifier
    bool operator==(const Programm&) const = default;
};

// The application folders in scan order: /Applications, /Applications/Utilities, the real
// home's Applications, /System/Applications, /System/Applications/Utilities,
// /System/Library/CoreServices.
std::vector<std::string> ProgrammOrdner();

// Every "*.app" bundle in the folders (directly, or one level down in a subfolder whose name
// does not begin with ".") that names an identifier in Contents/Info.plist, in scan order.
// A folder of the list that does not exist is skipped; any other error listing one of them
// is raised (Fehler family); an error inside a subfolder skips that subfolder.
std::vector<Programm> Programme(const std::vector<std::string>& ordner);

// The identifiers of Programme(ordner), in that order, repeats included.
std::vector<std::string> InstallierteKennungen(const std::vector<std::string>& ordner);
std::vector<std::string> InstallierteKennungen();

// Paths of the bundles registered for the identifier (compared ignoring case), in scan
// order. Errors are raised as by Programme.
std::vector<std::string> ProgrammPfade(const std::string& kennung, const std::vector<std::string>& ordner);
std::vector<std::string> ProgrammPfade(const std::string& kennung);

// CFBundleIdentifier of a bundle folder's Contents/Info.plist (XML form); none when the file
// is missing, is no XML property list or names no identifier.
std::optional<std::string> BundleKennung(const std::string& bundle);
// The same from the bytes of an Info.plist.
std::optional<std::string> BundleKennungAus(std::string_view inhalt);

} // namespace Sortello::Kern::Plattform::Nativ
