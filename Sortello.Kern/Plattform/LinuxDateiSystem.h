#pragma once
#include "Sortello.Kern/Plattform/Dienste.h"

namespace Sortello::Kern::Plattform {

// The file-system view of this machine. Stateless; every call stands alone.
class LinuxDateiSystem final : public IDateiSystem {
public:
    // Raises ZugriffVerweigert, DateiFehlt or IoFehler; a symbolic link to a folder is not
    // followed (DateiFehlt: no folder).
    std::vector<std::string> Namen(const std::string& ordner) const override;
    bool Info(const std::string& pfad, DateiInfo& info) const override;
    bool IstPaket(const std::string& pfad, const std::string& name) const override;
    bool HatAttribut(const std::string& pfad, const std::string& attribut) const override;
    // Folders are held as open descriptors; entries are looked at with statx relative to
    // them, and subfolders opened with openat and O_NOFOLLOW.
    GriffPtr OrdnerOeffnen(const Griff* eltern, const std::string& name, const std::string& pfad) const override;
    std::vector<std::string> NamenIn(const Griff& ordner, const std::string& pfad) const override;
    bool InfoIn(const Griff& ordner, const std::string& name, const std::string& pfad, DateiInfo& info) const override;
    std::optional<std::string> EchterPfad(const std::string& pfad) const override;
    // Through Pfadkette: the parent opened without following links, the item looked at from it.
    Weg Erreichen(const std::string& pfad, DateiInfo& info, DateiInfo& eltern) const override;
    // By the statfs type of the file system that holds pfad: btrfs, XFS, bcachefs.
    bool KannTeilen(const std::string& pfad) const override;
    // Through FIEMAP on the file opened without following a link (Nativ::Klon).
    bool Klon(const std::string& pfad, DateiInfo& info) const override;
    // Opened relative to the held folder (by its path where none is held).
    Klonantwort KlonIn(const Griff& ordner, const std::string& name, const std::string& pfad,
                       DateiInfo& info) const override;
    bool KlonOffen(const std::string& pfad, int fd, DateiInfo& info, Teilbild& bild) const override;
    Faehigkeiten Kann() const override { return {.Vorauslesen = true, .InfoWieOffeneDatei = true}; }
};

} // namespace Sortello::Kern::Plattform
