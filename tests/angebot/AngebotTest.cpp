/*
 * Checks how the offer lists pick finds from a search result for each area: size and age limits at
 * their exact edges, the age taken from the later date, and the lists as live views. Also checked
 * are the duplicate proposals and what is pre-ticked, refusal of null arguments, and age
 * arithmetic at the limits of the time type. The last tests cover how much can be freed at most
 * when copies of a group are offered across areas or share blocks. Every age is measured against
 * the fixed kJetzt, never the clock.
 */
#include "angebot/Fakes.h"

#include "Sortello.Kern/Angebot.h"
#include "Sortello.Kern/Auswahl.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Fehler.h"

#include <gtest/gtest.h>

#include <limits>
#include <ranges>

using namespace SortelloTest;
using namespace Sortello::Kern;

// Folge must be iterable as a const forward range, which is what the range-for in Pfade relies on.
static_assert(std::ranges::forward_range<const Angebot::Folge>);

namespace {

// A fixed "now", so every age in these tests is exact to the second.
const Zeitpunkt kJetzt = Zeit::AusUtc(2024, 6, 1, 12, 0, 0);
constexpr int64_t kTag = 86400;

// A find last changed so many days (plus extra seconds) before kJetzt.
FundPtr Alt(std::string pfad, int64_t groesse, int64_t tage, int64_t extraSekunden = 0) {
    // For example tage=366 with no extra gives a time 366*86400 seconds before kJetzt. A negative
    // extraSekunden moves the time after that point, and negative tage moves it into the future.
    return Datei(std::move(pfad), groesse, Zeit::Sekunden(kJetzt) - tage * kTag - extraSekunden);
}

// Keeps iteration order, so the comparisons check order as well as membership.
std::vector<std::string> Pfade(const Angebot::Folge& folge) {
    std::vector<std::string> p;
    for (const auto& f : folge) p.push_back(f->Pfad);
    return p;
}

// Each test starts from an empty result and default settings. Angebot keeps the shared pointers,
// so later changes to them are seen (see ErneuterDurchlauf).
struct AngebotTest : ::testing::Test {
    std::shared_ptr<Suchergebnis> ergebnis = std::make_shared<Suchergebnis>();
    std::shared_ptr<Einstellungen> einstellungen = std::make_shared<Einstellungen>();
};

} // namespace

// GrossAb is inclusive: 100,000,000 bytes passes, 99,999,999 does not. Age must be strictly more
// than 365 days, so exactly 365 days and 364 days fail, while 365 days plus 1 second passes.
TEST_F(AngebotTest, GrossPrueftGroesseUndAlterAnDenGrenzen) {
    einstellungen->GrossAb = 100'000'000;
    einstellungen->GrossAlterTage = 365;
    ergebnis->Gross = {
        Alt("/h/genau-366", 100'000'000, 366),
        Alt("/h/ein-byte-zu-klein", 99'999'999, 366),
        Alt("/h/364-tage", 100'000'000, 364),
        Alt("/h/genau-365-tage", 100'000'000, 365),           // not strictly older
        Alt("/h/365-tage-und-1s", 200'000'000, 365, 1),
    };
    EXPECT_EQ(Pfade(Angebot::Gross(ergebnis, einstellungen, kJetzt)),
              (std::vector<std::string>{"/h/genau-366", "/h/365-tage-und-1s"}));
}

// With GrossAlterTage 0 there is no age limit at all, so a date 5 days in the future also passes.
// Downloads with age 0 behave differently (see below).
TEST_F(AngebotTest, GrossOhneAltersgrenzeNimmtJedesAlter) {
    einstellungen->GrossAb = 100'000'000;
    einstellungen->GrossAlterTage = 0;
    ergebnis->Gross = {Alt("/h/heute", 100'000'000, 0), Alt("/h/zukunft", 100'000'000, -5),
                       Alt("/h/alt", 100'000'000, 4000), Alt("/h/klein", 99'999'999, 4000)};
    EXPECT_EQ(Pfade(Angebot::Gross(ergebnis, einstellungen, kJetzt)),
              (std::vector<std::string>{"/h/heute", "/h/zukunft", "/h/alt"}));
}

// The file changed 900 days ago but was added 10 days ago, so its age is 10 days and it is left
// out. Added 800 days ago is still over 365, so "/h/alt" stays.
TEST_F(AngebotTest, AlterZaehltAbDemSpaeterenDatum) {
    einstellungen->GrossAb = 1;
    einstellungen->GrossAlterTage = 365;
    ergebnis->Gross = {Mit(Alt("/h/neu-hinzugefuegt", 10, 900),
                           [](Fund& f) { f.Hinzugefuegt = Zeit::MinusTage(kJetzt, 10); }),
                       Mit(Alt("/h/alt", 10, 900), [](Fund& f) { f.Hinzugefuegt = Zeit::MinusTage(kJetzt, 800); })};
    EXPECT_EQ(Pfade(Angebot::Gross(ergebnis, einstellungen, kJetzt)), (std::vector<std::string>{"/h/alt"}));
}

// A Folge is evaluated anew on each iteration. With 90 days only a (100 days old) passes. Lowering
// the limit to 30 adds b (40 days), and erasing a from the list leaves only b, all with the same
// folge object.
TEST_F(AngebotTest, ErneuterDurchlaufSiehtNeueEinstellungenUndListen) {
    einstellungen->DownloadsAlterTage = 90;
    ergebnis->Downloads = {Alt("/h/Downloads/a", 1, 100), Alt("/h/Downloads/b", 1, 40), Alt("/h/Downloads/c", 1, 10)};
    auto folge = Angebot::Downloads(ergebnis, einstellungen, kJetzt);
    EXPECT_EQ(Pfade(folge), (std::vector<std::string>{"/h/Downloads/a"}));
    einstellungen->DownloadsAlterTage = 30;
    EXPECT_EQ(Pfade(folge), (std::vector<std::string>{"/h/Downloads/a", "/h/Downloads/b"}));
    ergebnis->Downloads.erase(ergebnis->Downloads.begin());
    EXPECT_EQ(Pfade(folge), (std::vector<std::string>{"/h/Downloads/b"}));
}

// Age 0 means strictly before now: one second earlier passes, exactly kJetzt and one second later
// do not.
TEST_F(AngebotTest, DownloadsMitAlterNullNehmenAllesVorJetzt) {
    einstellungen->DownloadsAlterTage = 0;
    ergebnis->Downloads = {Alt("/h/Downloads/vorher", 1, 0, 1), Alt("/h/Downloads/jetzt", 1, 0),
                           Alt("/h/Downloads/spaeter", 1, 0, -1)};
    EXPECT_EQ(Pfade(Angebot::Downloads(ergebnis, einstellungen, kJetzt)),
              (std::vector<std::string>{"/h/Downloads/vorher"}));
}

// Installers use InstallerAlterTage (14), not the 90 of downloads. 15 days passes and exactly 14
// does not.
TEST_F(AngebotTest, InstallerFolgenIhremEigenenAlter) {
    einstellungen->DownloadsAlterTage = 90;
    einstellungen->InstallerAlterTage = 14;
    ergebnis->Installer = {Alt("/h/x.pkg", 1, 15), Alt("/h/y.dmg", 1, 14)};
    EXPECT_EQ(Pfade(Angebot::Installer(ergebnis, einstellungen, kJetzt)), (std::vector<std::string>{"/h/x.pkg"}));
}

// Downloads lists old downloads first, then old installers. Caches and leftovers are taken at any
// age and include folders. An unknown area value (9) gives the same list as CachesUndReste.
TEST_F(AngebotTest, VonWaehltDieListeDesBereichs) {
    einstellungen->GrossAb = 10;
    einstellungen->GrossAlterTage = 0;
    einstellungen->DownloadsAlterTage = 30;
    einstellungen->InstallerAlterTage = 14;
    ergebnis->Gross = {Alt("/h/gross", 10, 1), Alt("/h/klein", 9, 1)};
    ergebnis->Downloads = {Alt("/h/Downloads/d1", 1, 31), Alt("/h/Downloads/jung", 1, 2), Alt("/h/Downloads/d2", 1, 60)};
    ergebnis->Installer = {Alt("/h/i1.pkg", 1, 20), Alt("/h/jung.pkg", 1, 2)};
    ergebnis->CachesUndReste = {Alt("/h/Library/Caches/jung", 1, 0), Ordner("/h/Library/Caches/x")};
    auto a = Datei("/h/a");
    auto b = Datei("/h/b");
    ergebnis->Duplikate = {Gruppe({a, b}, {{"/h/b", "neuere Kopie"}})};

    struct Fall {
        Bereich bereich;
        std::vector<std::string> erwartet;
    };
    // Each case runs Von for one area against the same result and settings.
    const Fall faelle[] = {
        {Bereich::Duplikate, {"/h/b"}},
        {Bereich::GrossUndAlt, {"/h/gross"}},
        {Bereich::Downloads, {"/h/Downloads/d1", "/h/Downloads/d2", "/h/i1.pkg"}},
        {Bereich::CachesUndReste, {"/h/Library/Caches/jung", "/h/Library/Caches/x"}},
        {static_cast<Bereich>(9), {"/h/Library/Caches/jung", "/h/Library/Caches/x"}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(static_cast<int>(fall.bereich));
        EXPECT_EQ(Pfade(Angebot::Von(fall.bereich, ergebnis, einstellungen, kJetzt)), fall.erwartet);
    }
}

// Only proposals whose key is the exact path of a member of their group count. Null groups are
// skipped, and the proposal list follows group order: b, c, e, g. The pre-ticked list here is only
// c ("liegt in Downloads") and g ("OneDrive"), not b or e.
TEST_F(AngebotTest, DuplikatVorschlagUndAnkreuzen) {
    auto a = Datei("/h/Dokumente/x.pdf"), b = Datei("/h/Dokumente/x neu.pdf");
    auto c = Datei("/h/Downloads/y.pdf"), d = Datei("/h/Dokumente/y.pdf"), e = Datei("/h/Archiv/y.pdf");
    auto f = Datei("/h/A.txt"), g = Datei("/h/b.txt");
    ergebnis->Duplikate = {
        Gruppe({a, b}, {{b->Pfad, "neuere Kopie"}}),
        Gruppe({c, d, e}, {{c->Pfad, "liegt in Downloads"}, {e->Pfad, "gleiche Datei wie in «Dokumente»"}}),
        // Proposal keys are exact paths: "/h/a.txt" names no file of this group.
        Gruppe({f, g}, {{"/h/a.txt", "«Kopie» im Namen"}, {g->Pfad, "gleiche Datei liegt in OneDrive"}}),
        nullptr,
    };
    EXPECT_EQ(Pfade(Angebot::DuplikatVorschlag(ergebnis)),
              (std::vector<std::string>{b->Pfad, c->Pfad, e->Pfad, g->Pfad}));
    EXPECT_EQ(Pfade(Angebot::DuplikatAnkreuzen(ergebnis)), (std::vector<std::string>{c->Pfad, g->Pfad}));
}

// An empty result gives empty lists rather than an error. A null result or null settings throws
// ArgumentFehler, and the same holds through Von.
TEST_F(AngebotTest, LeereFolgeUndFehlendeArgumente) {
    EXPECT_TRUE(Angebot::Gross(ergebnis, einstellungen, kJetzt).Leer());
    EXPECT_TRUE(Angebot::DuplikatVorschlag(ergebnis).Liste().empty());
    EXPECT_THROW(Angebot::Gross(nullptr, einstellungen, kJetzt), ArgumentFehler);
    EXPECT_THROW(Angebot::Downloads(ergebnis, nullptr, kJetzt), ArgumentFehler);
    EXPECT_THROW(Angebot::Von(Bereich::Downloads, ergebnis, nullptr, kJetzt), ArgumentFehler);
}

// The first call ticks b and reports 1. The second is given b and c with b already ticked, and
// again reports 1, now with c ticked.
TEST_F(AngebotTest, AuswahlNimmtEinAngebot) {
    auto a = Datei("/h/a.jpg"), b = Datei("/h/b.jpg"), c = Datei("/h/c.jpg"), einzeln = Datei("/h/e.pdf");
    ergebnis->Duplikate = {Gruppe({a, b}, {{b->Pfad, "liegt in Downloads"}}),
                           Gruppe({c, einzeln}, {{c->Pfad, "neuere Kopie"}})};
    Auswahl w(ergebnis->Duplikate);
    EXPECT_EQ(w.AlleSetzen(Angebot::DuplikatAnkreuzen(ergebnis), Bereich::Duplikate, true), 1);
    EXPECT_TRUE(w.IstGewaehlt(b->Pfad));
    EXPECT_EQ(w.AlleSetzen(Angebot::DuplikatVorschlag(ergebnis), Bereich::Duplikate, true), 1);
    EXPECT_TRUE(w.IstGewaehlt(c->Pfad));
}

// AelterAls(time, days, now) must clamp rather than overflow at the limits of int64 seconds.
TEST(AngebotAlter, RechnetBisAnDieGrenzenDerZeitOhneUeberlauf) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const Zeitpunkt fruehest = Zeit::AusSekunden(kMin);
    const Zeitpunkt spaetest = Zeit::AusSekunden(kMax);
    // An absurd age finds nothing old enough, not even the earliest time.
    EXPECT_FALSE(Angebot::AelterAls(fruehest, kMax, kJetzt));
    // int32 max days before the earliest time clamps below it, so nothing is older. From kJetzt
    // the cut-off lies after the earliest time, which is therefore older.
    EXPECT_FALSE(Angebot::AelterAls(fruehest, std::numeric_limits<int32_t>::max(), fruehest));
    EXPECT_TRUE(Angebot::AelterAls(fruehest, std::numeric_limits<int32_t>::max(), kJetzt));
    // A hugely negative age puts the cut-off at the end of time.
    EXPECT_TRUE(Angebot::AelterAls(kJetzt, kMin, kJetzt));
    // A hugely negative age clamps the cut-off to the latest time: kJetzt lies before it, but the
    // latest time itself is not strictly older.
    EXPECT_FALSE(Angebot::AelterAls(spaetest, kMin, kJetzt));
    // Age 0 at equal times is not strictly older.
    EXPECT_FALSE(Angebot::AelterAls(fruehest, 0, fruehest));
}

// What can be freed at most: every path once, and of every group whose copies are all
// offered somewhere (in any areas) the smallest copy stays.
TEST(AngebotFreiwerden, JederPfadEinmalUndEineKopieJederGruppeBleibt) {
    // In group drei, klein frees only 100 of its 300 bytes. With all three copies offered, klein
    // stays and c plus c2 count: 600 bytes, 2 entries. With both groups whole, a or b stays (4000
    // freed, 1 entry) and drei adds 600 and 2 entries: 4600 bytes, 3 entries.
    auto a = Datei("/h/Movies/a.mov", 4000), b = Datei("/h/Backup/a.mov", 4000);
    auto klein = Mit(Datei("/h/Documents/c.pdf", 300), [](Fund& f) { f.Frei = 100; });
    auto c = Datei("/h/Downloads/c.pdf", 300), c2 = Datei("/h/Desktop/c.pdf", 300);
    auto einzeln = Datei("/h/Documents/brief.pdf", 50);
    const auto paar = Gruppe({a, b}), drei = Gruppe({klein, c, c2});
    struct Fall {
        const char* was;
        std::vector<std::vector<FundPtr>> angebote;
        int64_t bytes, eintraege;
    } faelle[] = {
        {"nichts", {}, 0, 0},
        {"ein Pfad in zwei Bereichen zählt einmal", {{einzeln}, {einzeln}}, 50, 1},
        {"eine Kopie nicht angeboten: alles zählt", {{a}, {einzeln}}, 4050, 2},
        {"beide Kopien in zwei Bereichen: eine bleibt", {{a}, {b, einzeln}}, 4050, 2},
        {"drei Kopien: nur die kleinste bleibt", {{c, c2}, {klein}}, 600, 2},
        {"zwei von drei Kopien: beide zählen", {{c, c2}}, 600, 2},
        {"beide Gruppen ganz", {{a, b, c}, {c2, klein}}, 4600, 3},
    };
    // KannFreiWerden takes pointers to the area lists, so one pointer is built per offered list.
    for (const auto& f : faelle) {
        std::vector<const std::vector<FundPtr>*> listen;
        for (const auto& l : f.angebote) listen.push_back(&l);
        const auto frei = Angebot::KannFreiWerden(listen, {paar, drei});
        EXPECT_EQ(frei.Bytes, f.bytes) << f.was;
        EXPECT_EQ(frei.Eintraege, f.eintraege) << f.was;
    }
}

// Copies that share blocks only among themselves free them once when all of them go: counted
// where every such copy is offered, and where one copy of the group must stay, it is the one
// whose staying leaves the most.
TEST(AngebotFreiwerden, KopienDieNurUntereinanderTeilenZaehlenZusammen) {
    // The Teilende fixture supplies an original, a download and a copy in one group, the latter
    // two sharing blocks.
    const Teilende t;
    const FundPtr &original = t.original, &d = t.download, &d2 = t.kopie;
    const DuplikatGruppePtr& gruppe = t.gruppe;
    // The copy that stays shares blocks with something outside the group (a snapshot).
    auto klonOriginal = Klon("/h/Music/lied.bin", 8000);
    auto schnappschuss = Gruppe({d2, d, klonOriginal});
    TeilenPlatz(*schnappschuss, {d, d2}, 500, 8000);
    TeilenPlatz(*schnappschuss, {klonOriginal}, 90'000, 8000);
    struct Fall {
        const char* was;
        DuplikatGruppePtr gruppe;
        std::vector<std::vector<FundPtr>> angebote;
        int64_t bytes, eintraege;
    } faelle[] = {
        {"beide Kopien angeboten", gruppe, {{d, d2}}, 8000, 2},
        {"nur eine angeboten", gruppe, {{d}}, 0, 1},
        {"in zwei Bereichen", gruppe, {{d}, {d2}}, 8000, 2},
        {"alle angeboten: eine bleibt", gruppe, {{d, d2}, {original}}, 8000, 2},
        {"etwas ausserhalb der Gruppe hält mit", schnappschuss, {{d, d2}}, 0, 2},
    };
    // Each case passes only its own group. In the snapshot case, offering d and d2 frees 0 bytes
    // but still counts 2 entries.
    for (const auto& f : faelle) {
        std::vector<const std::vector<FundPtr>*> listen;
        for (const auto& l : f.angebote) listen.push_back(&l);
        const auto frei = Angebot::KannFreiWerden(listen, {f.gruppe});
        EXPECT_EQ(frei.Bytes, f.bytes) << f.was;
        EXPECT_EQ(frei.Eintraege, f.eintraege) << f.was;
    }
}
