#pragma once
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Plattform/FristSonde.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Sortello::Kern::Plattform {

// The mounted drives of this machine, from /proc/self/mountinfo and statvfs. Every call
// reads the table anew; nothing is cached. Probes of network and FUSE drives, and every space
// measurement asked for through Platz, wait at most Frist: a hung mount gives neutral
// answers (no marker, 0 free and 0 total) instead of hanging the caller.
class LinuxLaufwerke final : public ILaufwerke {
public:
    using Platzpaar = std::pair<int64_t, int64_t>; // free bytes, total bytes

    // The machine's own sources; tests replace them.
    struct Quellen {
        std::function<std::string()> MountTabelle;                     // mountinfo text
        std::function<Platzpaar(const std::string&)> PlatzVon;         // default: LinuxLaufwerke::PlatzVon
        std::function<bool(const std::string&)> TimeMachineMerkmal;    // default: Mounts::HatTimeMachineMerkmal
        std::chrono::milliseconds Frist{2000};
    };

    // heim: where the start-up volume's space is measured.
    explicit LinuxLaufwerke(std::string heim);
    LinuxLaufwerke(std::string heim, Quellen quellen);

    // Every visible drive, "/" ("Dieser Mac") first, then the others in table order.
    std::vector<Laufwerk> Alle() override;
    // PlatzVon within the deadline, else (0, 0).
    Platzpaar Platz(const std::string& pfad) override;
    // The mount point of Mounts::Vertreter in the current mount table.
    std::optional<std::string> DateisystemVon(const std::string& pfad) override;

    // statvfs figures of the volume that holds the path: blocks available to unprivileged
    // users and all blocks, times the fragment size; (0, 0) on any error.
    static Platzpaar PlatzVon(const std::string& pfad);
    // The same arithmetic on raw figures, saturating instead of overflowing.
    static Platzpaar PlatzAus(uint64_t freieBloecke, uint64_t alleBloecke, uint64_t blockgroesse);

    const std::string& Heim() const { return heim_; }

    // Whether a drive root holds a system of its own: a macOS one
    // (System/Library/CoreServices) or a Linux one (etc/os-release, usr/lib/os-release, or
    // bin, usr and etc together). gibt tells whether an item exists at a path (any kind, a
    // link included: on merged systems bin and os-release are links).
    static bool IstSystemLaufwerk(const std::string& wurzel, const std::function<bool(const std::string&)>& gibt);
    // The same, asked of this machine's file system.
    static bool IstSystemLaufwerk(const std::string& wurzel);

private:
    FristSonde<Platzpaar>::Auftrag PlatzStarten(const std::string& pfad) const;
    static Platzpaar PlatzBis(const FristSonde<Platzpaar>::Auftrag& auftrag, const std::string& pfad,
                              std::chrono::steady_clock::time_point bis);

    std::string heim_;
    // Shared with probe threads, which may outlive this object.
    std::shared_ptr<const Quellen> quellen_;
};

} // namespace Sortello::Kern::Plattform
