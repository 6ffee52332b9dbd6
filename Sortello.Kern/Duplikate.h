#pragma once
// Duplicate detection (size, then partial and full SHA-256) and the proposal which copies
// of a set of identical files can go.
#include "Sortello.Kern/DuplikatGruppe.h"
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Plattform/Dienste.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Sortello::Kern::Duplikate {

// (bytes done, bytes planned). Called from the threads of the phase, never from two at once.
using HashFortschritt = std::function<void(int64_t erledigt, int64_t geplant)>;

// How the files of one drive are read: how many at once (1 to 8), and whether in the order
// of their place on the disk.
struct Lesart {
    int Leser = 4;
    bool NachOrt = false;
};

// How the phase reads and hashes. Left empty, each drive's kind decides its Lesart (one
// reader taking the files in their order on the disk for a rotational disk, one for a network
// drive, four otherwise), and one worker per core hashes.
struct Leseplan {
    Leseplan(std::function<Lesart(int64_t geraet)> lesartVon = {}, int hashende = 0)
        : LesartVon(std::move(lesartVon)), Hashende(hashende) {}

    std::function<Lesart(int64_t geraet)> LesartVon;
    int Hashende = 0;  // 1: no threads, everything on the calling thread
    // For tests: told each new value of how many descriptors the phase may hold at once, and
    // called by a reader that found nothing to do right before it waits (under the phase's lock).
    std::function<void(int)> BeiSpielraum;
    std::function<void()> VorWarten;
};

// Proposal reasons; the last two only show a copy, they never tick it in advance.
inline constexpr std::string_view GrundDownloads = "liegt in Downloads";
inline constexpr std::string_view GrundKopieName = "«Kopie» im Namen";
inline constexpr std::string_view GrundCloud = "gleiche Datei liegt in ";
inline constexpr std::string_view GrundNeuer = "neuere Kopie";
inline constexpr std::string_view GrundGleichWie = "gleiche Datei wie in «";

// A copy-like file name, matched anywhere in the name without folder and last extension,
// ignoring case; \d is any Unicode decimal digit.
inline constexpr std::string_view KopieMusterText =
    R"((^(kopie|copy) (von|of) )|([ _-](kopie|copy|duplikat|duplicate)( ?\(?\d+\)?)?$)|( - kopie( \(\d+\))?$)|( \(\d+\)$))";

// Whether text (a name without folder and last extension) matches KopieMusterText.
bool KopieMuster(std::string_view text);
// Whether the file name of pfad, without its last extension, matches KopieMusterText.
bool HatKopieNamen(std::string_view pfad);

// The duplicate groups among the candidates, largest possible gain first. Files that
// cannot be read (any more) simply drop out. A stop request raises Abgebrochen.
// klonGruppen receives the number of groups dropped because removing their copies would
// free next to nothing; nichtVerglichen, when given, the number of files left out only
// because no file descriptor could be had for them (groups among them are missing).
std::vector<DuplikatGruppePtr> Finden(const std::vector<FundPtr>& kandidaten,
                                      const Plattform::IDateiSystem& dateiSystem,
                                      const std::string& heim, const HashFortschritt& fortschritt,
                                      std::stop_token stop, int32_t& klonGruppen, const Leseplan& plan = {},
                                      int64_t* nichtVerglichen = nullptr);

// The note on files left out of the comparison for want of file descriptors.
std::string NichtVerglichenText(int64_t anzahl);

// Whether the file is still a plain, local file of the size found.
bool DarfLesen(const Fund& fund, const Plattform::IDateiSystem& dateiSystem);
// SHA-256 over three 16 KiB windows (start, middle, end), or over the whole file up to
// 48 KiB; none when the file cannot be read.
std::optional<std::string> TeilHash(const Fund& fund, const Plattform::IDateiSystem& dateiSystem);
// SHA-256 of the whole content; none when it cannot be read or its length is no longer
// the one found. A stop request raises Abgebrochen.
std::optional<std::string> VollerHash(const Fund& fund, const Plattform::IDateiSystem& dateiSystem,
                                      std::stop_token stop);

// Path -> reason for every copy of one group that can go; per drive one copy stays.
Vorschlaege Vorschlagen(const std::vector<FundPtr>& dateien, const std::string& heim);
// Whether a proposal with this reason is only shown, never ticked in advance.
bool NurAnzeigen(std::string_view grund);
// Whether pfad lies in the home folder's "Downloads".
bool InDownloads(std::string_view pfad, std::string_view heim);

} // namespace Sortello::Kern::Duplikate
