#pragma once
// One read-only search over the home folder and the chosen drives: the walk of every root,
// the look at caches and leftovers, and the duplicate comparison.
#include "Sortello.Kern/Datensatz.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Fortschritt.h"
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Kennungen.h"
#include "Sortello.Kern/Messung.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Suchergebnis.h"
#include "Sortello.Kern/Zeit.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Sortello::Kern {

class Suche {
public:
    // One search root.
    struct Wurzel {
        std::string Pfad;
        std::string Laufwerk;      // mount path of its drive, copied into every find below it
        std::string Anzeige;       // put in front of location texts; empty for the home folder
        bool SystemLaufwerk = false;

        bool operator==(const Wurzel&) const = default;
        std::string Text() const {
            return Datensatz::Bauer("Wurzel")
                .Feld("Pfad", Pfad)
                .Feld("Laufwerk", Laufwerk)
                .Feld("Anzeige", Anzeige)
                .Feld("SystemLaufwerk", SystemLaufwerk)
                .Ende();
        }
    };

    // What an iPhone backup's Info.plist tells.
    struct BackupAngaben {
        std::optional<std::string> Geraet;
        std::optional<Zeitpunkt> Datum;
        bool operator==(const BackupAngaben&) const = default;
    };

    Suche(Plattform::Umgebung umgebung, Einstellungen einstellungen);
    ~Suche();

    // Only the home folder is a root (sample-data mode, self-test). Set before Laufen.
    bool NurHeim = false;
    // How long a chosen folder or a drive may take to answer its first look before it is
    // left out: a stalled network or user-space drive must not hang the search.
    std::chrono::milliseconds WurzelFrist{2000};
    // The clock the progress reports are spaced by; tests step their own. Set before Laufen.
    std::function<std::chrono::steady_clock::time_point()> Uhr = std::chrono::steady_clock::now;

    const std::shared_ptr<const Schutzregeln>& Regeln() const { return regeln_; }
    const std::string& Phase() const { return phase_; }
    const std::optional<std::string>& Ort() const { return ort_; }
    int64_t Dateien() const { return dateien_; }
    int64_t Bytes() const { return bytes_; }

    // Runs the whole search once. A stop request ends it early with the partial result,
    // marked Abgebrochen; every other error leaves it. The receiver may be empty.
    SuchergebnisPtr Laufen(const FortschrittsMelder& melder, std::stop_token stop);

    // The roots a search walks, in walk order; notes on left-out folders and drives go to
    // the result's Hinweise when one is given.
    std::vector<Wurzel> Wurzeln(Suchergebnis* ergebnis = nullptr) const;

    // The location text of a folder below a root ("Dokumente › Projekte").
    std::string OrtText(const Wurzel& wurzel, const std::string& ordner) const;
    static std::string StandardName(const std::string& name);
    std::optional<std::string> BekannterCloudOrt(const std::string& pfad) const;
    std::optional<std::string> CloudVon(const std::string& wurzelPfad) const;
    std::string CloudName(const std::string& pfad) const;

    // The second phase: caches, logs, leftovers and old iPhone backups in the user's Library,
    // and the bytes already in the Trash.
    void CachesUndReste(Suchergebnis& ergebnis, std::stop_token stop) const;
    bool VonApple(const std::string& name) const;
    std::vector<std::string> NamenOderLeer(const std::string& ordner, Suchergebnis& ergebnis) const;
    bool Installiert(const std::string& kennung) const;
    FundPtr Ordnerfund(const std::string& pfad, const std::string& kategorie, const std::string& name,
                       const std::optional<std::string>& grund, const Messung& messung) const;
    Messung Messen(const std::string& pfad, std::stop_token stop) const;
    static BackupAngaben BackupInfo(const std::string& ordner);

    // The mark of folders a cloud storage client manages.
    static constexpr const char* DateiAnbieterAttribut = "com.apple.file-provider-domain-id";

    // Installer file extensions, dot included (compared ignoring case).
    static bool IstInstallerEndung(std::string_view endung);

    // Where the real user's Trash keeps its items ($XDG_DATA_HOME/Trash/files).
    static std::string PapierkorbDateien();
    // The folders where this user's Trash keeps its items: the home Trash's, and on each drive
    // with its mount point in laufwerke (but "/") those of "$top/.Trash/$uid" (below a real,
    // sticky ".Trash") and "$top/.Trash-$uid", each a real folder of this user, never a link.
    static std::vector<std::string> PapierkorbOrdner(const std::vector<std::string>& laufwerke);
    // The freeable bytes of everything in this user's Trash on the home's drive and on the
    // drives this search walks; a folder reached twice and a file with several names count once.
    int64_t PapierkorbBytes(std::stop_token stop) const;

    // The walk of one root: counts every file, keeps the files that may become finds in the
    // result's lists and the duplicate candidates in kandidaten. A file already kept by an
    // earlier walk of this search is not kept again.
    void Durchgehen(const Wurzel& wurzel, Suchergebnis& ergebnis, std::vector<FundPtr>& kandidaten,
                    const FortschrittsMelder& melder, std::stop_token stop);

private:
    // What the walk decides for each entry.
    class Entscheider;
    // What the walks of this search have met.
    struct Gesehen {
        // Every file kept: a file reached again, under any name, is not kept twice.
        Kennungen paare;
        // Every folder entered: each is walked once, whatever spelling reaches it.
        Kennungen ordner;
    };
    std::string LaufwerkVon(const std::vector<Plattform::Laufwerk>& laufwerke, const std::string& pfad) const;
    // A root as the place it is: links resolved, a bind mount of a folder spelled where
    // another mount shows that folder (unless mitMounts is false), a protected place under
    // its own path.
    std::string EigentlicherOrt(const std::string& pfad, bool mitMounts = true) const;
    // The roots without those that another one already walks.
    std::vector<Wurzel> EinmalJeOrdner(const std::vector<Wurzel>& wurzeln) const;
    // Whether a drive root holds a system of its own.
    bool HatSystemMerkmale(const std::string& wurzel) const;
    bool IstOrdner(const std::string& pfad) const;
    // The caches, logs, leftovers and backups of the second phase, in an existing Library:
    // one step per kind.
    class CachesLauf;
    // Messen, where a file with several links counts once across all calls sharing gezaehlt.
    Messung Messen(const std::string& pfad, std::stop_token stop,
                   std::set<std::pair<int64_t, int64_t>>& gezaehlt) const;
    bool Antwortet(const std::string& pfad) const;
    std::string AppName(const std::string& name) const;
    void Melden(const FortschrittsMelder& melder, std::optional<double> anteil, bool mitOrt);
    // A progress report of the walk, when one is due.
    void Schritt(const FortschrittsMelder& melder);
    void HashFortschritt(const FortschrittsMelder& melder, int64_t erledigt, int64_t geplant);
    int64_t JetztNs() const;

    Plattform::Umgebung umgebung_;
    Einstellungen einstellungen_;
    std::shared_ptr<const Schutzregeln> regeln_;
    std::string phase_;
    std::optional<std::string> ort_;
    int64_t dateien_ = 0;
    int64_t bytes_ = 0;
    // Time of the last progress report (Uhr, ns); shared with the hashing workers.
    std::atomic<int64_t> letzteMeldung_;
    Gesehen gesehen_;
    // The mount points of the drives of the roots walked (for the Trash folders on them).
    std::vector<std::string> laufwerke_;
};

} // namespace Sortello::Kern
