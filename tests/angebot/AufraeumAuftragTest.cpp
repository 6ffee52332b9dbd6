/*
 * Checks the clean-up job built from items (find, area, optional group). Bestaetigen checks in a
 * fixed order: nothing chosen, the summary matching the job's count and bytes, the cloud warning
 * confirmed, and one copy of each group kept. Only then does it return a confirmation, and that
 * confirmation can be used once, even when threads race for it. Also checked are the totals, the
 * cloud providers in Swiss collation, and bytes that copies sharing blocks free together.
 */
#include "angebot/Fakes.h"

#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Fehler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace SortelloTest;
using namespace Sortello::Kern;

namespace {

// The refusal texts are compared verbatim, so changing a message in the job breaks these tests.
const std::string kEineKopie = "Eine Kopie bleibt immer. Nimm zuerst bei einer anderen Kopie das Häkchen weg.";
const std::string kUebersicht = "Die Übersicht stimmt nicht mit der Auswahl überein.";
const std::string kCloud = "Die Warnung zu den Cloud-Ordnern ist nicht bestätigt.";

FundPtr InCloud(FundPtr f, std::string anbieter) {
    return Mit(std::move(f), [&](Fund& x) { x.Cloud = anbieter; });
}

// Every item made here is in the Duplikate area. The group is set only when passed.
Posten P(FundPtr f, DuplikatGruppePtr g = nullptr) { return Posten{std::move(f), Bereich::Duplikate, std::move(g)}; }

// The message of the refusal, or "ok" when a confirmation came back.
std::string Antwort(const AufraeumAuftrag& auftrag, int32_t anzahl, int64_t bytes, bool cloud) {
    // Returns "ok" only for a fresh, unused confirmation that points back at this very job; a
    // refusal yields the message of the UngueltigeOperation.
    try {
        auto b = auftrag.Bestaetigen(anzahl, bytes, cloud);
        if (!b || b->Verwendet() || b->Auftrag().get() != &auftrag) return "falsche Bestätigung";
        return "ok";
    } catch (const UngueltigeOperation& e) {
        return e.what();
    }
}

} // namespace

// An empty job is refused even with everything confirmed. The summary must match exactly (2999 vs
// 3000 bytes, 3 vs 2 entries) and is checked before cloud, and cloud before the group rule.
// halbeGruppe passes because b, outside the job, stays.
TEST(AufraeumAuftrag, BestaetigenPrueftInDieserReihenfolge) {
    auto a = Datei("/h/a", 1000), b = Datei("/h/b", 2000);
    auto gruppe = Gruppe({a, b});
    auto leer = AufraeumAuftrag::Neu({});
    auto zwei = AufraeumAuftrag::Neu({P(a), P(b)});
    auto mitCloud = AufraeumAuftrag::Neu({P(a), P(InCloud(b, "OneDrive"))});
    auto ganzeGruppe = AufraeumAuftrag::Neu({P(a, gruppe), P(InCloud(b, "OneDrive"), gruppe)});
    auto halbeGruppe = AufraeumAuftrag::Neu({P(a, gruppe), P(Datei("/h/c", 2000))});

    struct Fall {
        const char* name;
        const AufraeumAuftrag& auftrag;
        int32_t anzahl;
        int64_t bytes;
        bool cloud;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"leer", *leer, 0, 0, false, "Nichts ausgewählt."},
        {"leer, alles bestätigt", *leer, 0, 0, true, "Nichts ausgewählt."},
        {"ein Byte zu wenig", *zwei, 2, 2999, false, kUebersicht},
        {"ein Eintrag zu viel", *zwei, 3, 3000, false, kUebersicht},
        {"passt", *zwei, 2, 3000, false, "ok"},
        {"Cloud nicht bestätigt", *mitCloud, 2, 3000, false, kCloud},
        {"Cloud bestätigt", *mitCloud, 2, 3000, true, "ok"},
        {"Übersicht vor Cloud", *mitCloud, 2, 2999, false, kUebersicht},
        {"Cloud vor Kopie", *ganzeGruppe, 2, 3000, false, kCloud},
        {"ganze Gruppe", *ganzeGruppe, 2, 3000, true, kEineKopie},
        {"halbe Gruppe", *halbeGruppe, 2, 3000, false, "ok"},
    };
    for (const auto& f : faelle) EXPECT_EQ(Antwort(f.auftrag, f.anzahl, f.bytes, f.cloud), f.erwartet) << f.name;

    // Pruefen applies only the group rule, without counts or cloud.
    EXPECT_EQ(ganzeGruppe->Pruefen(), kEineKopie);
    EXPECT_EQ(halbeGruppe->Pruefen(), std::nullopt);
}

// Paths that differ only in case are different files, so a group keeps a copy unless both exact
// paths are in the job.
TEST(AufraeumAuftrag, PruefenVergleichtPfadeExakt) {
    // On Linux these are two files; holding one leaves the other.
    auto gross = Datei("/h/Foto.jpg"), klein = Datei("/h/foto.jpg");
    auto gruppe = Gruppe({gross, klein});
    EXPECT_EQ(AufraeumAuftrag::Neu({P(gross, gruppe)})->Pruefen(), std::nullopt);
    EXPECT_EQ(AufraeumAuftrag::Neu({P(klein, gruppe), P(gross, gruppe)})->Pruefen(), kEineKopie);
}

// Bytes sum to 10+20+30+40=100. InCloud keeps the job order, and each provider appears once,
// sorted.
TEST(AufraeumAuftrag, ZahlenUndCloud) {
    auto a = InCloud(Datei("/h/a", 10), "OneDrive"), b = InCloud(Datei("/h/b", 20), "iCloud Drive");
    auto c = InCloud(Datei("/h/c", 30), "OneDrive"), d = Datei("/h/d", 40);
    auto auftrag = AufraeumAuftrag::Neu({P(a), P(b), P(c), P(d)});
    EXPECT_EQ(auftrag->Anzahl(), 4);
    EXPECT_EQ(auftrag->Bytes(), 100);
    EXPECT_EQ(auftrag->InCloud(), (std::vector<Posten>{P(a), P(b), P(c)}));
    EXPECT_EQ(auftrag->CloudAnbieter(), (std::vector<std::string>{"iCloud Drive", "OneDrive"}));
    EXPECT_TRUE(AufraeumAuftrag::Neu({P(d)})->CloudAnbieter().empty());
}

// Amazon comes before Ärzte, and "box" before "Box", where byte order would give a different
// order.
TEST(AufraeumAuftrag, AnbieterNachSchweizerAlphabet) {
    // Byte order would put the lower-case and accented names last.
    std::vector<Posten> posten;
    for (const char* n : {"OneDrive", "Box", "iCloud Drive", "Ärzte-Cloud", "Google Drive", "Amazon Drive", "box"})
        posten.push_back(P(InCloud(Datei(std::string("/h/") + n), n)));
    EXPECT_EQ(AufraeumAuftrag::Neu(posten)->CloudAnbieter(),
              (std::vector<std::string>{"Amazon Drive", "Ärzte-Cloud", "box", "Box", "Google Drive", "iCloud Drive",
                                        "OneDrive"}));
}

// Each call returns a new confirmation, and using one does not mark another as used.
TEST(AufraeumAuftrag, JedeBestaetigungIstNeuUndEinmalig) {
    auto auftrag = AufraeumAuftrag::Neu({P(Datei("/h/a", 5))});
    auto erste = auftrag->Bestaetigen(1, 5, false);
    auto zweite = auftrag->Bestaetigen(1, 5, false);
    ASSERT_NE(erste, zweite);
    EXPECT_EQ(erste->Auftrag(), auftrag);
    EXPECT_FALSE(zweite->Verwendet());

    // Many threads at once: exactly one gets to use it.
    std::atomic<int> gewonnen{0};
    // los releases all threads together so they race on Verwenden, which must return true to
    // exactly one.
    std::atomic<bool> los{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            while (!los) std::this_thread::yield();
            if (erste->Verwenden()) ++gewonnen;
        });
    los = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(gewonnen, 1);
    EXPECT_TRUE(erste->Verwendet());
    EXPECT_FALSE(zweite->Verwendet());
}

// A default Posten has no find and is refused when the job is built.
TEST(AufraeumAuftrag, PostenOhneFundIstEinFehler) {
    EXPECT_THROW(AufraeumAuftrag::Neu({Posten{}}), ArgumentFehler);
}

// A job that holds copies of one group sharing blocks only among themselves frees them once;
// the more is told with the group's first item, for its area's line.
TEST(AufraeumAuftrag, KopienEinerGruppeGebenZusammenFrei) {
    // d alone frees nothing beyond einzeln's 40 bytes, since d2 still holds their shared blocks.
    // With d2 and d both in, 8000 are added for 8040 in all. Gemeinsam credits them to the first
    // item of the group in job order (erster, in Downloads), even though einzeln comes before it.
    const Teilende t;
    const FundPtr &d = t.download, &d2 = t.kopie;
    const DuplikatGruppePtr& gruppe = t.gruppe;
    auto einzeln = Datei("/h/brief.pdf", 40);
    EXPECT_EQ(AufraeumAuftrag::Neu({P(d, gruppe), P(einzeln)})->Bytes(), 40);
    EXPECT_TRUE(AufraeumAuftrag::Neu({P(d, gruppe), P(einzeln)})->Gemeinsam().empty());
    const Posten erster{d2, Bereich::Downloads, gruppe};
    auto auftrag = AufraeumAuftrag::Neu({P(einzeln), erster, P(d, gruppe)});
    EXPECT_EQ(auftrag->Bytes(), 8040);
    const auto mehr = auftrag->Gemeinsam();
    ASSERT_EQ(mehr.size(), 1u);
    EXPECT_EQ(*mehr[0].first, erster);
    EXPECT_EQ(mehr[0].second, 8000);
}
