#pragma once
// The mount table of this machine, read from /proc/self/mountinfo.
#include "Sortello.Kern/Datensatz.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Sortello::Kern::Plattform::Mounts {

// One mounted file system.
struct Mount {
    std::string Geraet;                 // mount source ("/dev/sda1", "server:/export")
    std::string Pfad;                   // mount point, octal escapes decoded
    std::string Dateisystem;            // file-system type ("ext4", "fuse.sshfs")
    std::set<std::string> Optionen;     // per-mount and super options ("ro", "nosuid" ...)
    std::string Nummer{};               // major:minor of the file system ("8:1")
    std::string Wurzel{};               // the folder of the file system shown here ("/" for all of it)
    int64_t Id = 0;                     // the mount's id, as statx reports it in stx_mnt_id

    bool NurLesen() const { return Optionen.count("ro") > 0; }
    // Shown as a drive: "/" always; otherwise a mount point below /media/, /run/media/ or
    // /mnt/ with a known disk or network file system. Pseudo, virtual and unknown file
    // systems stay hidden.
    bool Sichtbar() const;
    // The file system is a network or remote one.
    bool IstNetz() const;
    // A look at it can block for as long as a server or a user-space driver does not
    // answer: network file systems and every FUSE type ("fuse", "fuseblk", "fuse.*").
    bool KannHaengen() const;
    bool operator==(const Mount&) const = default;
};

// Names whose presence in a folder marks a Time Machine backup.
inline constexpr std::array<std::string_view, 5> TimeMachineMarker{
    "Backups.backupdb", ".timemachine", ".com.apple.timemachine.donotpresent", ".com.apple.TMCheckpoint",
    ".com.apple.timemachine.supported"};

// File-system types of network and remote drives (compared ignoring case).
inline constexpr std::array<std::string_view, 13> NetzDateisysteme{
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "fuse.rclone", "davfs", "9p", "ceph", "glusterfs", "afs"};
// File-system types of local disks that can be shown as drives.
inline constexpr std::array<std::string_view, 16> LokaleDateisysteme{
    "ext2", "ext3",  "ext4",  "xfs",     "btrfs", "vfat",    "exfat", "ntfs",
    "ntfs3", "fuseblk", "f2fs", "hfsplus", "apfs", "iso9660", "udf",  "zfs"};

// Parses the text of a mountinfo file in one linear pass. Fields are split at every single
// blank, as the kernel writes them, so an empty field (a mount without a source) keeps its
// place. Malformed lines are skipped; when a mount point occurs more than once (over-mounts),
// the last entry wins: the list holds each mount point once, in the order of its last line.
std::vector<Mount> Lesen(std::string_view mountinfo);

// The mount that holds pfad: the deepest mount point pfad is or lies below (exactly, by
// whole components). None when no mount point holds it.
const Mount* Haelt(const std::vector<Mount>& alle, std::string_view pfad);

// The mount that stands for the file system holding pfad: of all mounts of that file system
// (same major:minor), a visible one first, else one of the whole file system, else the one
// showing the shortest part of it; the first in table order among equals. The mount that
// holds pfad when its file system is not known; none when no mount point holds pfad.
const Mount* Vertreter(const std::vector<Mount>& alle, std::string_view pfad);

// pfad (absolute, normal form) as another mount shows the same place. A bind mount of a
// folder shows it under a second spelling; the mount of the same file system whose root
// holds that folder gives its real one (root "/" first, else the longest root). None when
// pfad lies in a mount of the whole file system, or no other mount shows the folder.
std::optional<std::string> AndereSchreibweise(const std::vector<Mount>& alle, std::string_view pfad);

// The text of /proc/self/mountinfo (empty when it cannot be read).
std::string TabellenText();

// The mounts of this process (empty when /proc/self/mountinfo cannot be read).
std::vector<Mount> Aktuelle();

// Every mount point of this process; each is the root of a drive.
std::vector<std::string> Mountpunkte();

// The mount table of this process, read again only when the kernel reports a change: the
// table file stays open, and poll on it answers POLLPRI once a mount or unmount happened
// since the last reading. Not for use from several threads at once.
class Wache {
public:
    // quelle: the table file (tests may name another file, which then never reports a change).
    explicit Wache(std::string quelle = "/proc/self/mountinfo");
    ~Wache();
    Wache(const Wache&) = delete;
    Wache& operator=(const Wache&) = delete;

    // The mounts as they are now. Empty when the table cannot be read.
    const std::vector<Mount>& Aktuelle();
    // The mounts as last read by Aktuelle, without asking the kernel (within one use).
    const std::vector<Mount>& Zuletzt() { return gelesen_ ? mounts_ : Aktuelle(); }
    // How often the table was read (the first reading included).
    uint64_t Lesungen() const { return lesungen_; }

private:
    bool Veraendert();
    void Lesen();

    std::string quelle_;
    int fd_ = -1;
    bool gelesen_ = false;
    uint64_t lesungen_ = 0;
    std::vector<Mount> mounts_;
};

// Whether the folder holds one of the Time Machine marker names. Any error gives false.
bool HatTimeMachineMerkmal(const std::string& ordner);

} // namespace Sortello::Kern::Plattform::Mounts
