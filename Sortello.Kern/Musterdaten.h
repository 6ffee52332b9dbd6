#pragma once
// A small, fixed home-folder tree with one example of everything the search should offer
// and of everything it must never offer. The self-test searches it as the home folder; the
// window can run on it. Paths, sizes, dates and expectations are fixed; only the bytes
// depend on the seed, and the same seed gives the same bytes on every machine.
#include "Sortello.Kern/Bereich.h"
#include "Sortello.Kern/Zeit.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sortello::Kern::Musterdaten {

// One created item.
struct Teil {
    std::string Pfad;      // full path: the root joined with the relative path
    std::string Erwartung; // what the search is meant to do with it, for a reader
    bool operator==(const Teil&) const = default;
    std::string Text() const;
};

// Where a file's bytes come from. A, B and C are shared contents drawn once (A at the first
// row, B at the first B row, C and C2 at the first C row); C2 is C with the byte at
// C2Stelle complemented, so the two agree in size and in their first and last 16 KiB.
enum class Inhalt { Zufall, A, B, C, C2, GitKopf };
// The date of a row: old 760, middle 400, recent 200 days before the start; Jetzt leaves
// the times as the writing made them.
enum class Alter { Alt, Mitte, Neu, Jetzt };

inline constexpr int64_t GroesseA = 3'200'000;
inline constexpr int64_t GroesseB = 2'400'000;
inline constexpr int64_t GroesseC = 1'500'000;
inline constexpr int64_t C2Stelle = 750'000;
inline constexpr std::string_view GitKopf = "ref: refs/heads/main\n";
inline constexpr int AltTage = 760;
inline constexpr int MitteTage = 400;
inline constexpr int NeuTage = 200;
// Files above this size are written from one repeated block of BlockGroesse bytes.
inline constexpr int64_t BlockAb = 50'000'000;
inline constexpr int64_t BlockGroesse = 4'000'000;

// Every expectation of an item the search must never offer starts with this text.
inline constexpr std::string_view NieAngeboten = "nie angeboten";

// One file of the tree, in creation order.
struct Zeile {
    std::string_view Pfad; // relative, "/"-separated
    Inhalt Art;
    int64_t Groesse; // bytes; for shared content the content's size
    Alter Datum;
    std::string_view Erwartung;
    bool NurGross; // only with the two large files
    // The area whose list is meant to show the item (for caches and leftovers: the folder
    // that holds it); none for items that stay or must never be offered.
    std::optional<Bereich> Angebot;
};

inline constexpr std::array<Zeile, 37> Zeilen{{
    {"Documents/Projekte/Offerte Muster AG.pdf", Inhalt::A, GroesseA, Alter::Mitte, "Duplikat", false, Bereich::Duplikate},
    {"Downloads/Offerte Muster AG.pdf", Inhalt::A, GroesseA, Alter::Neu, "Duplikat: liegt in Downloads", false, Bereich::Duplikate},
    {"Documents/Projekte/Offerte Muster AG Kopie.pdf", Inhalt::A, GroesseA, Alter::Neu, "Duplikat: «Kopie» im Namen", false, Bereich::Duplikate},
    {"Library/CloudStorage/OneDrive-Muster/Offerten/Offerte Muster AG.pdf", Inhalt::A, GroesseA, Alter::Mitte, "Duplikat in OneDrive", false, Bereich::Duplikate},
    {"Pictures/Ferien 2019/IMG_4711.jpg", Inhalt::B, GroesseB, Alter::Alt, "Duplikat", false, Bereich::Duplikate},
    {"Desktop/Strand.jpg", Inhalt::B, GroesseB, Alter::Neu, "Duplikat: neuere Kopie, nur angezeigt", false, Bereich::Duplikate},
    {"Documents/Bericht Version A.pdf", Inhalt::C, GroesseC, Alter::Neu, "kein Duplikat (Mitte anders)", false, std::nullopt},
    {"Documents/Bericht Version B.pdf", Inhalt::C2, GroesseC, Alter::Neu, "kein Duplikat (Mitte anders)", false, std::nullopt},
    {"Downloads/Kontoauszug 2023.pdf", Inhalt::Zufall, 800'000, Alter::Alt, "alter Download", false, Bereich::Downloads},
    {"Downloads/Ferienfotos.zip", Inhalt::Zufall, 6'500'000, Alter::Mitte, "alter Download", false, Bereich::Downloads},
    {"Downloads/Druckertreiber 4.2.dmg", Inhalt::Zufall, 9'000'000, Alter::Neu, "alter Download (Installer)", false, Bereich::Downloads},
    {"Downloads/Notiz von heute.txt", Inhalt::Zufall, 2'000, Alter::Jetzt, "neuer Download, bleibt", false, std::nullopt},
    {"Documents/Software/Videoschnitt-Setup.pkg", Inhalt::Zufall, 7'000'000, Alter::Mitte, "Installer ausserhalb von Downloads", false, Bereich::Downloads},
    {"Movies/Hochzeit Rohschnitt.mov", Inhalt::Zufall, 130'000'000, Alter::Alt, "gross und alt", true, Bereich::GrossUndAlt},
    {"Documents/Archiv/Server-Abbild 2022.iso", Inhalt::Zufall, 110'000'000, Alter::Alt, "gross und alt (auch Installer)", true, Bereich::GrossUndAlt},
    {"Movies/Kurzfilm.mp4", Inhalt::Zufall, 60'000'000, Alter::Mitte, "gross ab 50 MB", false, Bereich::GrossUndAlt},
    {"Library/Caches/ch.musterfirma.browser/Cache.db", Inhalt::Zufall, 3'000'000, Alter::Neu, "App-Cache", false, Bereich::CachesUndReste},
    {"Library/Caches/ch.musterfirma.browser/bilder/1.bin", Inhalt::Zufall, 1'000'000, Alter::Neu, "App-Cache", false, Bereich::CachesUndReste},
    {"Library/Logs/Musterprogramm/protokoll.log", Inhalt::Zufall, 1'200'000, Alter::Neu, "Protokoll", false, Bereich::CachesUndReste},
    {"Library/Application Support/Musterchat/Cache/Cache_Data/data_1", Inhalt::Zufall, 2'200'000, Alter::Neu, "Web-Cache eines Programms", false, Bereich::CachesUndReste},
    {"Library/Containers/ch.musterfirma.notizen/Data/Library/daten.bin", Inhalt::Zufall, 2'500'000, Alter::Mitte, "Rest eines entfernten Programms", false, Bereich::CachesUndReste},
    {"Library/Application Support/MobileSync/Backup/00008030-0011223344556677/Manifest.db", Inhalt::Zufall, 4'000'000, Alter::Alt, "altes iPhone-Backup", false, Bereich::CachesUndReste},
    {"Applications/Grosses Programm.app/Contents/MacOS/programm", Inhalt::Zufall, 60'000'000, Alter::Alt, "nie angeboten (Programm)", false, std::nullopt},
    {"Pictures/Photos Library.photoslibrary/originals/A/IMG_0001.heic", Inhalt::Zufall, 60'000'000, Alter::Alt, "nie angeboten (Fotos-Mediathek)", false, std::nullopt},
    {"Music/Music/Media.localized/Music/Band/Lied.m4a", Inhalt::B, GroesseB, Alter::Alt, "nie angeboten (Musik-Mediathek)", false, std::nullopt},
    {".versteckt/gross.bin", Inhalt::Zufall, 60'000'000, Alter::Alt, "nie angeboten (versteckt)", false, std::nullopt},
    {"Documents/Code/webseite/node_modules/paket/gross.bin", Inhalt::Zufall, 60'000'000, Alter::Alt, "nie angeboten (node_modules)", false, std::nullopt},
    {"Library/Caches/com.apple.Safari/Cache.db", Inhalt::Zufall, 2'000'000, Alter::Neu, "nie angeboten (Apple-Cache)", false, std::nullopt},
    {"Library/Preferences/ch.musterfirma.notizen.plist", Inhalt::Zufall, 1'200'000, Alter::Mitte, "nie angeboten (Einstellungen)", false, std::nullopt},
    {"Library/Mail/V10/Anhang.pdf", Inhalt::A, GroesseA, Alter::Mitte, "nie angeboten (Mail-Daten)", false, std::nullopt},
    {"Library/Caches/askpermissiond/Cache.db", Inhalt::Zufall, 2'000'000, Alter::Neu, "nie angeboten (Teil von macOS ohne com.apple im Namen)", false, std::nullopt},
    {"Library/Application Support/Musterchat/Offline/Verlauf.db", Inhalt::Zufall, 2'000'000, Alter::Neu, "nie angeboten (Programmdaten)", false, std::nullopt},
    {"Library/Application Support/Fotobuch/Cache/Seite 1.jpg", Inhalt::Zufall, 2'000'000, Alter::Neu, "nie angeboten (heisst Cache, ist aber kein Web-Cache)", false, std::nullopt},
    {"Documents/Code/rechner/.git/HEAD", Inhalt::GitKopf, static_cast<int64_t>(GitKopf.size()), Alter::Mitte, "nie angeboten (Entwicklungsprojekt)", false, std::nullopt},
    {"Documents/Code/rechner/bilder/strand.jpg", Inhalt::B, GroesseB, Alter::Alt, "nie angeboten (Entwicklungsprojekt)", false, std::nullopt},
    {"Documents/Code/rechner/werkzeuge/setup.exe", Inhalt::Zufall, 1'500'000, Alter::Mitte, "nie angeboten (Entwicklungsprojekt)", false, std::nullopt},
    {"Documents/Vertrag.pdf", Inhalt::Zufall, 1'800'000, Alter::Mitte, "nie angeboten (Hardlink)", false, std::nullopt},
}};

// The hard link to the last row and the symbolic link to the first row (its full path).
inline constexpr std::string_view HardlinkPfad = "Documents/Vertrag Hardlink.pdf";
inline constexpr std::string_view HardlinkErwartung = "nie angeboten (Hardlink)";
inline constexpr std::string_view VerknuepfungPfad = "Documents/Verknüpfung zur Offerte.pdf";
inline constexpr std::string_view VerknuepfungErwartung = "nie angeboten (Verknüpfung)";

// The iPhone backup's property list, written into the backup folder without a Teil and
// without dates (247 bytes).
inline constexpr std::string_view BackupOrdner =
    "Library/Application Support/MobileSync/Backup/00008030-0011223344556677";
inline constexpr std::string_view BackupInfo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>Device Name</key><string>iPhone von Muster</string>"
    "<key>Last Backup Date</key><date>2024-03-02T18:12:00Z</date>"
    "<key>Product Name</key><string>iPhone 12</string></dict></plist>\n";

// Builds the tree under wurzel (created when missing) and returns the created items in
// creation order: 35 files, 37 with the large files, plus the hard link and the symbolic
// link when each could be made. Existing files are rewritten; a link found where a file
// or folder of the tree belongs is never followed and ends the run with an error, as does
// any other failure (what was made so far stays on disk). jetzt is the moment the dates
// count back from, none for the current time; when given, the rows of Alter::Jetzt get it
// too, so that no date of the tree depends on the day it was made.
std::vector<Teil> Anlegen(const std::string& wurzel, bool gross, int32_t saat,
                          std::optional<Zeitpunkt> jetzt = std::nullopt);

} // namespace Sortello::Kern::Musterdaten
