/*
 * Tests Auswahl, the set of ticked finds, where each item keeps the area it was ticked in and the
 * duplicate group it belongs to. Setzen and AlleSetzen change ticks, but refuse to tick the last
 * unticked copy of a group. Geaendert fires once per call that changes something. Bytes sums what
 * the ticked items would free, and Auftrag freezes the current ticks into a job. Zaehlen
 * subscribes a counter so tests can check how many events fired.
 */
#include "angebot/Fakes.h"

#include "Sortello.Kern/Auswahl.h"
#include "Sortello.Kern/Fehler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace SortelloTest;
using namespace Sortello::Kern;

namespace {

// The refusal text is compared word for word.
const std::string kEineKopie = "Eine Kopie bleibt immer. Nimm zuerst bei einer anderen Kopie das Häkchen weg.";

// A selection with an event counter.
struct AuswahlTest : ::testing::Test {
    // Sizes feed the byte checks: 207 = 7 + 100 + 100 for einzeln, a and b.
    FundPtr a = Datei("/h/a.jpg", 100), b = Datei("/h/b.jpg", 100), c = Datei("/h/c.jpg", 100);
    FundPtr einzeln = Datei("/h/einzeln.pdf", 7);
    DuplikatGruppePtr zwei = Gruppe({a, b});
    int ereignisse = 0;

    void Zaehlen(Auswahl& w) {
        w.Geaendert.Abonnieren([this] { ++ereignisse; });
    }
};

} // namespace

TEST_F(AuswahlTest, LetzteKopieWirdVerweigert) {
    Auswahl w({zwei});
    Zaehlen(w);
    // grund starts non-empty to show that a successful call clears it.
    std::optional<std::string> grund = "alt";
    EXPECT_TRUE(w.Setzen(a, Bereich::Duplikate, true, grund));
    EXPECT_FALSE(grund);
    EXPECT_EQ(ereignisse, 1);

    // With a ticked, b is the group's last unticked copy, so ticking it is refused with a reason
    // and without an event.
    EXPECT_FALSE(w.Setzen(b, Bereich::Duplikate, true, grund));
    EXPECT_EQ(grund, kEineKopie);
    EXPECT_EQ(ereignisse, 1);
    EXPECT_FALSE(w.IstGewaehlt(b->Pfad));
    // The rule holds in every area, not only among the duplicates.
    EXPECT_FALSE(w.Setzen(b, Bereich::GrossUndAlt, true));

    EXPECT_TRUE(w.Setzen(a, Bereich::Duplikate, false, grund));
    EXPECT_EQ(ereignisse, 2);
    EXPECT_TRUE(w.Setzen(b, Bereich::Duplikate, true, grund));
    EXPECT_FALSE(grund);
    EXPECT_EQ(w.Anzahl(), 1);
    EXPECT_TRUE(w.IstGewaehlt(b->Pfad));
}

// Ticking an already ticked item succeeds without an event, and unticking an item that was never
// ticked also succeeds silently.
TEST_F(AuswahlTest, WiederholtesSetzenAendertNichts) {
    Auswahl w;
    Zaehlen(w);
    EXPECT_TRUE(w.Setzen(einzeln, Bereich::Downloads, true));
    EXPECT_TRUE(w.Setzen(einzeln, Bereich::GrossUndAlt, true));
    EXPECT_EQ(ereignisse, 1);
    EXPECT_EQ(w.Auftrag()->Posten().at(0).Bereich, Bereich::Downloads);  // the first area stays

    EXPECT_TRUE(w.Setzen(a, Bereich::Downloads, false));  // never ticked
    EXPECT_EQ(ereignisse, 1);
    EXPECT_TRUE(w.Setzen(einzeln, Bereich::Downloads, false));
    EXPECT_TRUE(w.Setzen(einzeln, Bereich::Downloads, false));
    EXPECT_EQ(ereignisse, 2);
    EXPECT_EQ(w.Anzahl(), 0);
}

// AlleSetzen returns how many ticks it changed and fires at most one event per call, none when the
// count is zero.
TEST_F(AuswahlTest, AlleSetzenMeldetEinmal) {
    Auswahl w;
    Zaehlen(w);
    EXPECT_EQ(w.AlleSetzen(std::vector<FundPtr>{}, Bereich::Downloads, true), 0);
    EXPECT_EQ(ereignisse, 0);

    std::vector<FundPtr> fuenf;
    for (int i = 0; i < 5; ++i) fuenf.push_back(Datei("/h/f" + std::to_string(i), 10 + i));
    EXPECT_EQ(w.AlleSetzen(fuenf, Bereich::Downloads, true), 5);
    EXPECT_EQ(ereignisse, 1);
    EXPECT_EQ(w.AlleSetzen(fuenf, Bereich::Downloads, true), 0);
    EXPECT_EQ(ereignisse, 1);
    EXPECT_EQ(w.Bytes(), 10 + 11 + 12 + 13 + 14);

    EXPECT_TRUE(w.Setzen(fuenf[0], Bereich::Downloads, false));
    EXPECT_EQ(w.AlleSetzen(fuenf, Bereich::Downloads, false), 4);  // only ticked ones count
    // Three events: the first tick-all, the single untick, and this untick-all.
    EXPECT_EQ(ereignisse, 3);
    EXPECT_EQ(w.Bytes(), 0);
    EXPECT_EQ(w.AlleSetzen(fuenf, Bereich::Downloads, false), 0);
    EXPECT_EQ(ereignisse, 3);
}

// a and b are ticked, and c, now the last copy, is refused. einzeln has no group, so the count is
// 3 of 4.
TEST_F(AuswahlTest, AlleSetzenLaesstJeGruppeEineKopie) {
    Auswahl w({Gruppe({a, b, c})});
    Zaehlen(w);
    EXPECT_EQ(w.AlleSetzen(std::vector<FundPtr>{a, b, c, einzeln}, Bereich::Duplikate, true), 3);
    EXPECT_EQ(ereignisse, 1);
    EXPECT_TRUE(w.IstGewaehlt(a->Pfad));
    EXPECT_TRUE(w.IstGewaehlt(b->Pfad));
    EXPECT_FALSE(w.IstGewaehlt(c->Pfad));
    EXPECT_TRUE(w.IstGewaehlt(einzeln->Pfad));
}

TEST_F(AuswahlTest, PfadeSindExakt) {
    // Two different files on Linux: ticking one must not count as ticking the other.
    auto gross = Datei("/h/Foto.jpg"), klein = Datei("/h/foto.jpg"), drittes = Datei("/h/c/foto.jpg");
    Auswahl w({Gruppe({gross, klein, drittes})});
    EXPECT_TRUE(w.Setzen(gross, Bereich::Duplikate, true));
    EXPECT_FALSE(w.IstGewaehlt("/h/foto.jpg"));
    EXPECT_TRUE(w.Setzen(klein, Bereich::Duplikate, true));
    EXPECT_EQ(w.Anzahl(), 2);
    // Foto.jpg and foto.jpg are both ticked, so the third copy is the last one and is refused.
    EXPECT_FALSE(w.Setzen(drittes, Bereich::Duplikate, true));
    EXPECT_TRUE(w.Setzen(klein, Bereich::Duplikate, false));
    EXPECT_TRUE(w.IstGewaehlt("/h/Foto.jpg"));
    EXPECT_EQ(w.Anzahl(), 1);
}

TEST_F(AuswahlTest, AuftragInReihenfolgeMitGruppe) {
    auto d = Datei("/h/d.jpg");
    auto spaeter = Gruppe({b, d});  // takes b over from the first group
    // A null group entry is accepted. A file listed in two groups belongs to the later one.
    Auswahl w({zwei, nullptr, spaeter});
    EXPECT_EQ(w.Auftrag()->Anzahl(), 0);

    EXPECT_TRUE(w.Setzen(einzeln, Bereich::GrossUndAlt, true));
    EXPECT_TRUE(w.Setzen(a, Bereich::Downloads, true));
    // b is judged by the later group, where d stays unticked.
    EXPECT_TRUE(w.Setzen(b, Bereich::Duplikate, true));
    EXPECT_FALSE(w.Setzen(d, Bereich::Duplikate, true));
    auto auftrag = w.Auftrag();
    ASSERT_EQ(auftrag->Anzahl(), 3);
    EXPECT_EQ(auftrag->Posten()[0], (Posten{einzeln, Bereich::GrossUndAlt, nullptr}));
    EXPECT_EQ(auftrag->Posten()[1], (Posten{a, Bereich::Downloads, zwei}));
    EXPECT_EQ(auftrag->Posten()[2], (Posten{b, Bereich::Duplikate, spaeter}));
    EXPECT_EQ(w.Bytes(), 207);
    // The job is frozen: later changes of the selection do not reach it.
    EXPECT_TRUE(w.Setzen(a, Bereich::Downloads, false));
    EXPECT_EQ(auftrag->Anzahl(), 3);
}

TEST_F(AuswahlTest, FehlenderFundIstEinFehler) {
    Auswahl w;
    // A null find throws ArgumentFehler.
    EXPECT_THROW(w.Setzen(nullptr, Bereich::Duplikate, true), ArgumentFehler);
    // The valid einzeln before the null is not ticked either, as Anzahl 0 shows.
    EXPECT_THROW(w.AlleSetzen(std::vector<FundPtr>{einzeln, nullptr}, Bereich::Duplikate, true), ArgumentFehler);
    EXPECT_EQ(w.Anzahl(), 0);
}

TEST_F(AuswahlTest, AbonnementAusAnderenThreads) {
    Auswahl w;
    std::atomic<int> gerufen{0};
    // A subscriber that unsubscribes itself during the call must not deadlock.
    Auswahl::Ereignis::Abo selbst = 0;
    selbst = w.Geaendert.Abonnieren([&] { w.Geaendert.Abbestellen(selbst); });

    std::atomic<bool> fertig{false};
    std::vector<std::thread> threads;
    // Four threads keep subscribing and unsubscribing while the main thread fires events.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!fertig) {
                auto abo = w.Geaendert.Abonnieren([&] { ++gerufen; });
                w.Geaendert.Abbestellen(abo);
            }
        });
    auto bleibt = w.Geaendert.Abonnieren([&] { ++gerufen; });
    // Only seven paths, ticked on even i and unticked on odd i, so many calls change a tick and
    // fire the event.
    for (int i = 0; i < 2000; ++i) w.Setzen(Datei("/h/x" + std::to_string(i % 7)), Bereich::Downloads, i % 2 == 0);
    fertig = true;
    for (auto& t : threads) t.join();
    int vorher = gerufen;
    EXPECT_GE(vorher, 1);
    w.Geaendert.Abbestellen(bleibt);
    w.Setzen(Datei("/h/neu"), Bereich::Downloads, true);
    // After Abbestellen, the counter no longer moves.
    EXPECT_EQ(gerufen, vorher);
}

// What the ticked copies of a group free together: blocks they share only among themselves,
// once all of them are ticked, in whichever area.
TEST_F(AuswahlTest, BytesZaehlenWasAngekreuzteKopienZusammenFreigeben) {
    // original is a plain 8000-byte file, and download and kopie are clones with Frei 0 that share
    // 8000 bytes only with each other.
    const Teilende t;
    const FundPtr &original = t.original, &d = t.download, &d2 = t.kopie;
    const DuplikatGruppePtr& gruppe = t.gruppe;
    Auswahl w({gruppe, zwei});
    EXPECT_TRUE(w.Setzen(d, Bereich::Duplikate, true));
    // d alone frees nothing, because d2 still holds the shared blocks.
    EXPECT_EQ(w.Bytes(), 0);
    EXPECT_TRUE(w.Setzen(d2, Bereich::Downloads, true));
    // With both clones ticked, even in different areas, the shared 8000 bytes count.
    EXPECT_EQ(w.Bytes(), 8000);
    EXPECT_TRUE(w.Setzen(a, Bereich::Duplikate, true));
    EXPECT_EQ(w.Bytes(), 8100);
    EXPECT_TRUE(w.Setzen(d, Bereich::Duplikate, false));
    // d2 alone frees 0 again, which leaves only a's 100.
    EXPECT_EQ(w.Bytes(), 100);
    // The original instead: the copy still ticked shares with the download that stays.
    EXPECT_TRUE(w.Setzen(original, Bereich::GrossUndAlt, true));
    // The original's own 8000 plus a's 100.
    EXPECT_EQ(w.Bytes(), 8100);
}
