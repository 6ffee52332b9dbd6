/*
 * Holds a set of items chosen for cleanup and derives the figures shown to the user: their count,
 * the bytes freed including blocks shared within duplicate groups, and the cloud items with their
 * sorted provider names. Neu rejects items without a find, so every other method dereferences
 * p.Fund freely. Bestaetigen checks that the count and bytes the caller shows equal the current
 * figures, that a cloud warning was acknowledged, and that no duplicate group is selected in full,
 * and only then issues a Bestaetigung tied to this job.
 */
#include "Sortello.Kern/AufraeumAuftrag.h"

#include "Sortello.Kern/Fehler.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace Sortello::Kern {

namespace {

// Swiss German collation, whatever locale the machine runs in; byte order when ICU has
// no collator or calls two names equal, so the order never depends on chance.
void SortiereSchweizerisch(std::vector<std::string>& namen) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> kollator(icu::Collator::createInstance(icu::Locale("de", "CH"), status));
    // Without a collator every comparison falls back to byte order.
    if (U_FAILURE(status)) kollator.reset();
    std::stable_sort(namen.begin(), namen.end(), [&](const std::string& a, const std::string& b) {
        if (kollator) {
            UErrorCode s = U_ZERO_ERROR;
            UCollationResult r = kollator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), s);
            // A failed or equal comparison falls through to byte order, so equal-looking names
            // still get a fixed order.
            if (U_SUCCESS(s) && r != UCOL_EQUAL) return r == UCOL_LESS;
        }
        return a < b;
    });
}

} // namespace

std::shared_ptr<AufraeumAuftrag> AufraeumAuftrag::Neu(std::vector<Kern::Posten> posten) {
    for (const auto& p : posten)
        if (!p.Fund) throw ArgumentFehler("Posten ohne Fund");
    return std::make_shared<AufraeumAuftrag>(Schluessel{}, std::move(posten));
}

int32_t AufraeumAuftrag::Anzahl() const {
    // Clamped to the int32 maximum so a huge selection cannot wrap negative.
    return static_cast<int32_t>(std::min<size_t>(posten_.size(), std::numeric_limits<int32_t>::max()));
}

int64_t AufraeumAuftrag::Bytes() const {
    int64_t summe = 0;
    for (const auto& p : posten_) summe += p.Fund->Frei;
    for (const auto& [erster, mehr] : Gemeinsam()) summe += mehr;
    return summe;
}

std::vector<std::pair<const Kern::Posten*, int64_t>> AufraeumAuftrag::Gemeinsam() const {
    std::vector<std::pair<const Kern::Posten*, int64_t>> aus;
    // The views point into the items' own paths, which live as long as this call.
    std::unordered_set<std::string_view> pfade;
    std::unordered_set<const DuplikatGruppe*> gesehen;
    for (const auto& p : posten_) pfade.insert(p.Fund->Pfad);
    // Copies of one group that share blocks among themselves free those once they all go.
    for (const auto& p : posten_) {
        // Only groups with shared blocks can add anything, and each group is counted once, at its
        // first item.
        if (!p.Gruppe || p.Gruppe->Teilung.empty() || !gesehen.insert(p.Gruppe.get()).second) continue;
        const int64_t mehr = p.Gruppe->Gemeinsam([&](const Fund& f) { return pfade.contains(f.Pfad); });
        // The pair names the first item of the group, for showing the extra amount next to it.
        if (mehr > 0) aus.emplace_back(&p, mehr);
    }
    return aus;
}

std::vector<Kern::Posten> AufraeumAuftrag::InCloud() const {
    std::vector<Kern::Posten> liste;
    for (const auto& p : posten_)
        if (p.Fund->Cloud) liste.push_back(p);
    return liste;
}

std::vector<std::string> AufraeumAuftrag::CloudAnbieter() const {
    std::vector<std::string> namen;
    std::unordered_set<std::string> gesehen;
    for (const auto& p : posten_)
        if (p.Fund->Cloud && gesehen.insert(*p.Fund->Cloud).second) namen.push_back(*p.Fund->Cloud);
    SortiereSchweizerisch(namen);
    return namen;
}

std::optional<std::string> AufraeumAuftrag::Pruefen() const {
    std::unordered_set<std::string> pfade;
    for (const auto& p : posten_) pfade.insert(p.Fund->Pfad);
    std::unordered_set<const DuplikatGruppe*> gesehen;
    for (const auto& p : posten_) {
        if (!p.Gruppe || !gesehen.insert(p.Gruppe.get()).second) continue;
        bool alle = std::all_of(p.Gruppe->Dateien.begin(), p.Gruppe->Dateien.end(),
                                [&](const FundPtr& f) { return f && pfade.contains(f->Pfad); });
        if (alle) return std::string(kEineKopieBleibt);
    }
    return std::nullopt;
}

BestaetigungPtr AufraeumAuftrag::Bestaetigen(int32_t anzahl, int64_t bytes, bool cloudBestaetigt) const {
    if (posten_.empty()) throw UngueltigeOperation("Nichts ausgewählt.");
    // The figures are recomputed here, so a selection changed after the user saw the summary is
    // refused.
    if (anzahl != Anzahl() || bytes != Bytes())
        throw UngueltigeOperation("Die Übersicht stimmt nicht mit der Auswahl überein.");
    if (!cloudBestaetigt && !InCloud().empty())
        throw UngueltigeOperation("Die Warnung zu den Cloud-Ordnern ist nicht bestätigt.");
    if (auto text = Pruefen()) throw UngueltigeOperation(*text);
    return BestaetigungPtr(new Bestaetigung(shared_from_this()));
}

} // namespace Sortello::Kern
