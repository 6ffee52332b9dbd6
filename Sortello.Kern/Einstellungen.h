#pragma once
// The ten user settings that steer a search, and their file "Einstellungen.json".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sortello::Kern {

struct Einstellungsstand;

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

    // Looks at the settings path as Laden does (Laden gives Werte, and Problem when the file
    // cannot be used). Denied access raises ZugriffVerweigert.
    static Einstellungsstand Lesen(const std::string& pfad);
    // Renames what Lesen found at pfad to the first free name of DefektName, never over
    // another file, when Laden cannot use it (Kaputt: the file; Fremd: what lies at pfad);
    // answers that name, or none when nothing was set aside. Raises the Fehler family.
    static std::optional<std::string> Beiseitelegen(const std::string& pfad, const Einstellungsstand& stand);
    // Renames the file datei to the first free name of DefektName(pfad), never over another
    // file, and answers that name.
    static std::string Aufbewahren(const std::string& datei, const std::string& pfad);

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
    // JsonText, or IoFehler when it is larger than GroessteDatei.
    std::string DateiText() const;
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

// What one look at the settings path found.
struct Einstellungsstand {
    enum class Art {
        Fehlt,       // nothing there (a folder counts as nothing; saving refuses it)
        Leer,        // a file of no bytes or only white space
        Gueltig,     // valid settings
        Kaputt,      // a file of ours holding something else, or more than LeseGrenze
        Fremd,       // no file Laden reads: a FIFO, a device, a link it does not follow
        Lesefehler,  // an input or output error while reading
    };
    Art Was = Art::Fehlt;
    Einstellungen Werte;  // Gueltig: what the file holds; else the defaults
    // Where a save writes: the path, or the regular file a link there leads to.
    std::string Ziel;
    // Kaputt, Fremd, Lesefehler: why, as the rest of a sentence that names the file.
    std::string Problem;
    // The bytes read, so two looks tell apart any two contents.
    std::string Bytes;
    bool operator==(const Einstellungsstand&) const = default;
};

} // namespace Sortello::Kern
