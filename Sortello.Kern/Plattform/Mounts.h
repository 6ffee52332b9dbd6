#pragma once
// The mount table of this machine, read from /proc/self/mountinfo.
#include "Sortello.Kern/Datensatz.h"

#include <array>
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

    bool NurLesen() const { return Optionen.count("ro") > 0; }
    bool operator==(const Mount&) const = default;
};

// Names whose presence in a folder marks a Time Machine backup.
inline constexpr std::array<std::string_view, 5> TimeMachineMarker{
    "Backups.backupdb", ".timemachine", ".com.apple.timemachine.donotpresent", ".com.apple.TMCheckpoint",
    ".com.apple.timemachine.supported"};

// Parses the text of a mountinfo file. Malformed lines are skipped; when a mount point
// occurs more than once (over-mounts), the last entry wins and keeps its place of first
// appearance removed: the list holds each mount point once, in the order of its last line.
std::vector<Mount> Lesen(std::string_view mountinfo);

// The mounts of this process (empty when /proc/self/mountinfo cannot be read).
std::vector<Mount> Aktuelle();

// Every mount point of this process; each is the root of a drive.
std::vector<std::string> Mountpunkte();

// Whether the folder holds one of the Time Machine marker names. Any error gives false.
bool HatTimeMachineMerkmal(const std::string& ordner);

} // namespace Sortello::Kern::Plattform::Mounts
