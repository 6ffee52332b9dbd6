#pragma once
// The ten user settings that steer a search, and their file "Einstellungen.json".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sortello::Kern {

struct Einstellungen {
    // Declaration order is the order of the keys in the file.
    int64_t GrossAb = 100000000;
    int32_t GrossAlterTage = 365;
    int32_t DownloadsAlterTage = 90;
    int32_t InstallerAlterTage = 14;
    int64_t DuplikateAb = 1000000;
    int32_t IphoneBackupAlterTage = 180;
    // Folder and drive paths as raw bytes. An empty entry is an element without text (a JSON
    // null in the file): treat it like a blank entry.
    std::vector<std::string> Ausgeschlossen;
    std::vector<std::string> Netzlaufwerke;
    std::vector<std::string> LaufwerkeAus;
    std::vector<std::string> NurOrdner;

    // The largest file Speichern writes, and the largest Laden reads: far apart, so every
    // file the program wrote loads back, whatever its paths hold (an escaped character takes
    // up to six bytes).
    static constexpr std::size_t GroessteDatei = std::size_t{4} << 20;
    static constexpr std::size_t LeseGrenze = std::size_t{16} << 20;

    // Reads the settings file at pfad; a link is followed to a regular file of the same
    // owner (settings kept elsewhere and linked in). A missing file or a folder give the
    // defaults. So do a file that cannot be used: anything but a regular file, a link into
    // nothing or to another user's file or to no regular file, a file over LeseGrenze,
    // content that is no valid settings JSON, and any input or output error; then problem
    // (when given) receives why, as the rest of a sentence that names the file ("ist keine
    // gültige Einstellungsdatei"). Denied access raises ZugriffVerweigert. Entries of the
    // lists are made normal; an entry that is no absolute path is dropped.
    static Einstellungen Laden(const std::string& pfad, std::optional<std::string>* problem = nullptr);

    // The settings in a file's bytes (decoded as Laden does), or none when they are no
    // valid settings: anything but white space after the value makes them invalid.
    static std::optional<Einstellungen> AusBytes(std::string_view bytes);

    // Writes the settings to pfad (its folder must exist) through a temporary file renamed
    // over it; through a link Laden follows, the file it leads to is replaced that way and
    // the link stays. What Laden cannot use (a file holding something other than valid
    // settings, a FIFO, a link it does not follow) is first renamed to the first free name
    // of DefektName, never over another file, so nothing the user had is lost. A folder at
    // pfad is refused, and so are settings whose file would be larger than GroessteDatei
    // (IoFehler; nothing is written). Raises the Fehler family.
    void Speichern(const std::string& pfad) const;
    // Whether the settings fit into a file Speichern writes.
    bool PasstInDatei() const { return JsonText().size() <= GroessteDatei; }
    // The n-th name for a broken settings file: pfad + ".defekt", then ".defekt.2", ...
    static std::string DefektName(const std::string& pfad, int n);

    // The file's exact text. Paths that are no valid UTF-8 are written with U+FFFD.
    std::string JsonText() const;

    // An independent copy; paths keep their bytes even when they are no valid UTF-8.
    Einstellungen Kopie() const { return *this; }

    // What to store when this reader's settings (meine) went their own way since it last
    // read or wrote the file (basis), and the file now holds ihre: a value meine changed is
    // meine's, any other ihre's. A list meine left alone is ihre's; where both changed it,
    // ihre's entries in their order less those meine removed, then those meine added.
    static Einstellungen Zusammenfuehren(const Einstellungen& basis, const Einstellungen& ihre,
                                         const Einstellungen& meine);

    // The short text of an age threshold: "egal wie alt", "älter als 3 Monate" ...
    static std::string AlterText(int32_t tage);

    bool operator==(const Einstellungen&) const = default;
};

} // namespace Sortello::Kern
