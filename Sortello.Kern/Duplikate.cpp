/*
 * Finds groups of identical files among the candidates by narrowing them step by step: each file
 * is taken once, files are grouped into sets by size, and the sets go through NachTeilHash and
 * then NachVollemHash, sharing one Hashwerk and one progress plan. Clone findings for the
 * remaining sets feed GruppenBilden, and MitVorschlag attaches the proposal and counts clone
 * groups. TeilHash and VollerHash hash one file on the calling thread, with the same reading
 * routines as the workers.
 */
#include "Sortello.Kern/Duplikate.h"

#include "Sortello.Kern/Duplikate/Hashwerk.h"
#include "Sortello.Kern/Duplikate/Lesen.h"
#include "Sortello.Kern/Duplikate/Stufen.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"

#include <algorithm>
#include <memory>

namespace Sortello::Kern::Duplikate {

std::vector<DuplikatGruppePtr> Finden(const std::vector<FundPtr>& kandidaten,
                                      const Plattform::IDateiSystem& dateiSystem,
                                      const std::string& heim, const HashFortschritt& fortschritt,
                                      std::stop_token stop, int32_t& klonGruppen, const Leseplan& leseplan,
                                      int64_t* nichtVerglichen) {
    // Both outputs are reset first, so an early return leaves them at zero.
    klonGruppen = 0;
    if (nichtVerglichen) *nichtVerglichen = 0;
    Saetze saetze = NachGroesse(kandidaten, JedeDateiEinmal(kandidaten));
    if (saetze.empty()) return {};
    // Cancellation is checked once the sizes are known and before any file is read.
    if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");

    int64_t geplant = 0;
    // The progress total counts each file with at most kTeilGrenze bytes, so a set of three files
    // larger than that limit adds three times kTeilGrenze.
    for (const Satz& s : saetze) geplant += static_cast<int64_t>(s.dateien.size()) * std::min(s.groesse, Lesen::kTeilGrenze);
    Fortschrittsplan plan(fortschritt, geplant);
    Hashwerk werk(kandidaten, dateiSystem, leseplan, stop);
    saetze = NachTeilHash(werk, plan, std::move(saetze));
    saetze = NachVollemHash(werk, plan, std::move(saetze));
    const KlonBefunde klone = KloneFragen(werk, dateiSystem, kandidaten, saetze);
    auto gruppen = GruppenBilden(werk, kandidaten, std::move(saetze), klone);
    // Files the Hashwerk could not open, reported through the optional counter.
    if (nichtVerglichen) *nichtVerglichen = werk.NichtGeoeffnet();
    return MitVorschlag(werk, std::move(gruppen), heim, klonGruppen);
}

std::string NichtVerglichenText(int64_t anzahl) {
    // Only exactly one file takes the singular; zero reads "0 Dateien wurden".
    return (anzahl == 1 ? std::string("1 Datei wurde") : Format::Zahl(anzahl) + " Dateien wurden") +
           " nicht auf Duplikate verglichen (zu viele offene Dateien).";
}

bool DarfLesen(const Fund& fund, const Plattform::IDateiSystem& dateiSystem) {
    return Lesen::DarfLesen(fund, dateiSystem);
}

namespace {

// One file read on the calling thread, as a hashing worker would.
template <typename Lies>
std::optional<std::string> EinzelnGehasht(const Fund& fund, const Plattform::IDateiSystem& ds, Lies lies) {
    Deskriptor datei = Lesen::Oeffnen(fund, ds, nullptr);
    // A file that cannot be opened gives no hash rather than an error.
    if (!datei) return std::nullopt;
    Sha256 sha;
    Lesen::Leser leser(false);
    auto puffer = std::make_unique_for_overwrite<unsigned char[]>(Lesen::kBlock);
    const auto digest = lies(datei.Get(), sha, puffer.get(), leser);
    // A failed read also yields no hash.
    if (!digest) return std::nullopt;
    return Sha256::Hex(*digest);
}

} // namespace

std::optional<std::string> TeilHash(const Fund& fund, const Plattform::IDateiSystem& dateiSystem) {
    return EinzelnGehasht(fund, dateiSystem, [&](int fd, Sha256& sha, unsigned char* puffer, Lesen::Leser& leser) {
        return Lesen::TeilDigest(fd, fund.Groesse, sha, puffer, leser);
    });
}

std::optional<std::string> VollerHash(const Fund& fund, const Plattform::IDateiSystem& dateiSystem,
                                      std::stop_token stop) {
    return EinzelnGehasht(fund, dateiSystem, [&](int fd, Sha256& sha, unsigned char* puffer, Lesen::Leser& leser) {
        return Lesen::VollerDigest(fd, fund.Groesse, sha, puffer, leser, stop, nullptr);
    });
}

} // namespace Sortello::Kern::Duplikate
