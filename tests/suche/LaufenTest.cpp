// A whole search: its phases, progress, counters and cancellation.
#include "suche/SucheHilfen.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace Sortello::Kern;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;
using SortelloTest::Gemeinsam::FakeDateiSystem;

// Files made of one repeated character: equal size and equal character give byte-equal contents,
// so these two arguments decide which files count as duplicates.
std::string Inhalt(std::size_t groesse, char zeichen) { return std::string(groesse, zeichen); }

// The time this thread last read from a Schrittuhr: the time a report right after it was
// judged by, even while other threads read the clock on.
thread_local int64_t tZuletztGelesen = 0;

// A clock that moves on by one step each time it is read, from any thread.
struct Schrittuhr {
    // How far the clock moves on at each read.
    std::chrono::milliseconds schritt;
    // Atomic, so reads from concurrent workers each move the clock and each get their own value.
    std::atomic<int64_t> stand{0}; // ms
    std::chrono::steady_clock::time_point Lesen() {
        // The atomic += returns the new value, so each read gets a distinct time. With a step of 7
        // ms the reads return 7, 14, 21 and so on, in whatever order the threads arrive.
        tZuletztGelesen = stand += schritt.count();
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(tZuletztGelesen));
    }
};

// Collects every report, from any thread, with the time of the clock given.
struct Sammler {
    // Guards berichte, because the reporter may be called from several worker threads at once.
    std::mutex sperre;
    std::vector<std::pair<Fortschritt, int64_t>> berichte;
    // Optional hook, run under the lock after the report is stored. Tests use it to act at the
    // first report of a phase.
    std::function<void(const Fortschritt&)> beiBericht;
    FortschrittsMelder Melder() {
        return [this](const Fortschritt& f) {
            std::lock_guard lock(sperre);
            // Stamps the report with the clock value this thread read last. Without a Schrittuhr
            // it stays 0.
            berichte.emplace_back(f, tZuletztGelesen);
            if (beiBericht) beiBericht(f);
        };
    }
    // The clock times of the reports of one phase, in order of time (workers may call the
    // receiver in another order than they took their turn).
    std::vector<int64_t> Zeiten(std::string_view phase) const {
        std::vector<int64_t> aus;
        for (const auto& [f, zeit] : berichte)
            if (f.Phase == phase) aus.push_back(zeit);
        // Sorted because arrival order in berichte can differ from clock order.
        std::sort(aus.begin(), aus.end());
        return aus;
    }
};

// Consecutive times lie at least takt apart.
void PruefeAbstaende(const std::vector<int64_t>& zeiten, std::chrono::milliseconds takt) {
    // Starts at the second time, so lists of zero or one time always pass. For times 120 and 240
    // the gap is 120, which meets a takt of 120. The index names the failing pair.
    for (std::size_t i = 1; i < zeiten.size(); ++i) EXPECT_GE(zeiten[i] - zeiten[i - 1], takt.count()) << i;
}

// Real Linux files under a temp folder, with HOME and XDG_DATA_HOME pointed into it. Members are
// initialized in declaration order, so temp must stay first for heim and the variables to use it.
class Laufen : public ::testing::Test {
protected:
    TempOrdner temp;
    std::string heim = temp / "heim";
    SortelloTest::UmgebungsVariable home{"HOME", temp / "heim"};
    SortelloTest::UmgebungsVariable daten{"XDG_DATA_HOME", temp / "daten"};
    SortelloTest::Testumgebung umgebung{std::make_shared<Plattform::LinuxDateiSystem>()};
    Einstellungen einstellungen;

    // Creates the home folder, so it exists even in a test that writes no file into it.
    void SetUp() override { SortelloTest::MachOrdner(heim); }
    std::string H(const std::string& rel) const { return heim + "/" + rel; }
    // Builds the search from the current einstellungen, so a test must change einstellungen before
    // calling Neu.
    Suche Neu() { return Suche(umgebung.Umgebung(heim), einstellungen); }
};

TEST_F(Laufen, GanzeSucheAufEchtenDateien) {
    // This file and the next are byte-equal at 1.5 MB and form the one expected duplicate group.
    // Anders.pdf has the same size but other content.
    SchreibeDatei(H("Documents/Bericht.pdf"), Inhalt(1'500'000, 'a'));
    SchreibeDatei(H("Downloads/Bericht.pdf"), Inhalt(1'500'000, 'a'));
    SchreibeDatei(H("Documents/Anders.pdf"), Inhalt(1'500'000, 'b'));
    SchreibeDatei(H("Library/Caches/ch.muster.app/Cache.db"), Inhalt(2'000'000, 'c'));
    // The trash file lies under XDG_DATA_HOME. It shows up in PapierkorbBytes but not in Dateien.
    SchreibeDatei(temp / "daten/Trash/files/alt.txt", Inhalt(10'000, 'd'));
    // A large file, its blocks reserved but not written.
    SortelloTest::BelegteDatei(H("Movies/Film.mov"), 60'000'000);

    Suche suche = Neu();
    suche.NurHeim = true;
    auto e = suche.Laufen({}, {});

    EXPECT_FALSE(e->Abgebrochen);
    EXPECT_EQ(e->Wurzeln, std::vector<std::string>{heim});
    // The four files are the three PDFs plus the film. The cache file and the trash file are not
    // counted.
    EXPECT_EQ(e->Dateien, 4);  // the Library is not walked
    // 3 × 1,500,000 + 60,000,000 = 64,500,000. The film counts at its full size even though its
    // blocks were only reserved.
    EXPECT_EQ(e->Bytes, 3 * 1'500'000 + 60'000'000);
    EXPECT_EQ(e->Dateien, suche.Dateien());
    EXPECT_GT(e->Dauer.count(), 0);
    ASSERT_EQ(e->Duplikate.size(), 1u);
    const auto& gruppe = *e->Duplikate[0];
    ASSERT_EQ(gruppe.Dateien.size(), 2u);
    EXPECT_EQ(gruppe.Vorschlag.Karte().at(H("Downloads/Bericht.pdf")), "liegt in Downloads");
    ASSERT_EQ(e->Gross.size(), 1u);
    EXPECT_EQ(e->Gross[0]->Pfad, H("Movies/Film.mov"));
    // "Filme" is the translated standard name of Movies.
    EXPECT_EQ(e->Gross[0]->Ort, "Filme");
    ASSERT_EQ(e->Downloads.size(), 1u);
    ASSERT_EQ(e->CachesUndReste.size(), 1u);
    EXPECT_EQ(e->CachesUndReste[0]->Grund, "Programm nicht mehr installiert");
    EXPECT_GE(e->PapierkorbBytes, 10'000);
    // After the run, Phase() still holds the name of the last phase.
    EXPECT_EQ(suche.Phase(), "Doppelte Dateien vergleichen");
}

TEST_F(Laufen, PhasenImFortschritt) {
    SchreibeDatei(H("Documents/a.bin"), Inhalt(1'000'000, 'a'));
    SchreibeDatei(H("Documents/b.bin"), Inhalt(1'000'000, 'a'));
    Sammler sammler;
    auto e = Neu().Laufen(sammler.Melder(), {});

    std::vector<Fortschritt> phasen;
    for (const auto& [f, zeit] : sammler.berichte)
        if (f.Phase != "Dateien anschauen" && (phasen.empty() || phasen.back().Phase != f.Phase)) phasen.push_back(f);
    ASSERT_GE(phasen.size(), 2u);
    EXPECT_EQ(phasen[0].Phase, "Caches und Reste anschauen");
    // The first caches report carries the walk's totals: both files and their 2,000,000 bytes,
    // with a place but no fraction.
    EXPECT_EQ(phasen[0].Dateien, 2);
    EXPECT_EQ(phasen[0].Bytes, 2'000'000);
    EXPECT_TRUE(phasen[0].Ort);
    EXPECT_FALSE(phasen[0].Anteil);
    EXPECT_EQ(phasen[1].Phase, "Doppelte Dateien vergleichen");
    // The compare phase opens at a fraction of exactly 0.0.
    EXPECT_EQ(phasen[1].Anteil, 0.0);
    EXPECT_EQ(e->Duplikate.size(), 1u);
}

TEST_F(Laufen, GewaehlteOrdnerOhneCachesUndReste) {
    SchreibeDatei(H("Library/Caches/ch.muster.app/Cache.db"), Inhalt(2'000'000, 'c'));
    SchreibeDatei(H("Documents/Setup.dmg"), "x");
    einstellungen.NurOrdner = {H("Documents"), H("Documents")};
    Sammler sammler;
    auto e = Neu().Laufen(sammler.Melder(), {});
    EXPECT_EQ(e->Wurzeln, std::vector<std::string>{H("Documents")});
    // A one-byte .dmg still counts as an installer.
    EXPECT_EQ(e->Installer.size(), 1u);
    EXPECT_TRUE(e->CachesUndReste.empty());
    // With chosen folders, the caches phase never reports.
    for (const auto& [f, zeit] : sammler.berichte) EXPECT_NE(f.Phase, "Caches und Reste anschauen");
}

TEST(LaufenGedrosselt, DurchgehenHoechstensAlle120Millisekunden) {
    auto fs = std::make_shared<FakeDateiSystem>();
    // 200 files of 10 bytes in one folder, on the in-memory file system.
    for (int i = 0; i < 200; ++i) fs->Datei("/Users/ana/Documents/d" + std::to_string(i), 10);
    SortelloTest::Testumgebung umgebung{fs};
    Suche suche(umgebung.Umgebung("/Users/ana"), Einstellungen{});
    suche.NurHeim = true;
    // Each read moves the clock 7 ms, so reports at least 120 ms apart need at least 18 reads
    // between them (17 × 7 = 119, 18 × 7 = 126).
    Schrittuhr uhr{std::chrono::milliseconds(7)};
    suche.Uhr = [&uhr] { return uhr.Lesen(); };
    Sammler sammler;
    suche.Laufen(sammler.Melder(), {});

    int64_t dateien = 0;
    for (const auto& [f, zeit] : sammler.berichte) {
        if (f.Phase != "Dateien anschauen") continue;
        // Every walk report names the folder being walked and has no fraction.
        EXPECT_EQ(f.Ort, "/Users/ana/Documents");
        EXPECT_FALSE(f.Anteil);
        // The file count in successive walk reports never goes down.
        EXPECT_GE(f.Dateien, dateien);
        dateien = f.Dateien;
    }
    const auto zeiten = sammler.Zeiten("Dateien anschauen");
    // At least two times, so at least one gap is checked.
    ASSERT_GE(zeiten.size(), 2u);
    PruefeAbstaende(zeiten, std::chrono::milliseconds(120));
}

TEST_F(Laufen, VergleichenHoechstensAlle150Millisekunden) {
    // Ten pairs of one size each: one report per size group and one per file read in full,
    // from four workers at once.
    einstellungen.DuplikateAb = 100'000;
    // Sizes 100,000 + i give ten size groups. Each group has a Documents file and a Downloads file
    // made of the same character, so each pair is byte-equal.
    for (int i = 0; i < 10; ++i)
        for (const char* ort : {"Documents", "Downloads"})
            SchreibeDatei(H(std::string(ort) + "/p" + std::to_string(i) + ".bin"),
                          Inhalt(100'000 + static_cast<std::size_t>(i), static_cast<char>('a' + i)));
    Suche suche = Neu();
    // A 40 ms step means reports at least 150 ms apart are at least four reads apart (3 × 40 =
    // 120, 4 × 40 = 160).
    Schrittuhr uhr{std::chrono::milliseconds(40)};
    suche.Uhr = [&uhr] { return uhr.Lesen(); };
    Sammler sammler;
    auto e = suche.Laufen(sammler.Melder(), {});
    EXPECT_EQ(e->Duplikate.size(), 10u);
    const auto zeiten = sammler.Zeiten("Doppelte Dateien vergleichen");
    // At least three times, so at least two gaps are checked.
    ASSERT_GE(zeiten.size(), 3u);
    PruefeAbstaende(zeiten, std::chrono::milliseconds(150));
}

// Requests a stop while it lists the n-th folder.
class AbbrechendesDateiSystem : public FakeDateiSystem {
public:
    // Mutable because Namen is const.
    mutable std::stop_source quelle;
    mutable int bis = 3;
    std::vector<std::string> Namen(const std::string& ordner) const override {
        // The stop is requested on the third listing, before that listing is returned, so the
        // third folder's entries still reach the walk.
        if (--bis == 0) quelle.request_stop();
        return FakeDateiSystem::Namen(ordner);
    }
};

TEST(LaufenAbgebrochen, TeilergebnisMitDauer) {
    auto fs = std::make_shared<AbbrechendesDateiSystem>();
    for (const char* ordner : {"A", "B", "C", "D"})
        fs->Datei(std::string("/Users/ana/") + ordner + "/setup.dmg", 10);
    SortelloTest::Testumgebung umgebung{fs};
    Suche suche(umgebung.Umgebung("/Users/ana"), Einstellungen{});
    suche.NurHeim = true;
    auto e = suche.Laufen({}, fs->quelle.get_token());

    EXPECT_TRUE(e->Abgebrochen);
    EXPECT_GT(e->Dauer.count(), 0);
    // Home, D and C were listed; C's file is kept, then the walk stops before B.
    EXPECT_EQ(e->Installer.size(), 2u);
    // Two files counted, matching the two installers that were kept.
    EXPECT_EQ(e->Dateien, 2);
    EXPECT_EQ(e->Wurzeln, std::vector<std::string>{"/Users/ana"});
    EXPECT_TRUE(e->Duplikate.empty());
}

TEST_F(Laufen, AbbruchBeimVergleichen) {
    SchreibeDatei(H("Documents/a.bin"), Inhalt(3'000'000, 'a'));
    SchreibeDatei(H("Documents/b.bin"), Inhalt(3'000'000, 'a'));
    std::stop_source quelle;
    Sammler sammler;
    // Requests a stop at the first compare report, after the walk has finished.
    sammler.beiBericht = [&](const Fortschritt& f) {
        if (f.Phase == "Doppelte Dateien vergleichen") quelle.request_stop();
    };
    auto e = Neu().Laufen(sammler.Melder(), quelle.get_token());
    EXPECT_TRUE(e->Abgebrochen);
    // No group is produced, but the walk's counters stay: 2 files and 2 × 3,000,000 bytes.
    EXPECT_TRUE(e->Duplikate.empty());
    EXPECT_EQ(e->Dateien, 2);
    EXPECT_EQ(e->Bytes, 6'000'000);
}

// No descriptor to be had while the duplicates are compared: the result has no group, and its
// notes say how many files were not compared instead of leaving them out unseen.
TEST_F(Laufen, OhneDeskriptorenSagtDieNotizWasFehlt) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    SchreibeDatei(H("Documents/a.bin"), Inhalt(1'500'000, 'a'));
    SchreibeDatei(H("Documents/b.bin"), Inhalt(1'500'000, 'a'));
    SchreibeDatei(H("Documents/c.bin"), Inhalt(1'500'000, 'a'));
    // The lambda runs in a child process, and only its exit code is checked here, so the
    // descriptor limit is lowered inside the child alone.
    const int code = SortelloTest::ImKindprozess(
        [&] {
            Sammler sammler;
            sammler.beiBericht = [&](const Fortschritt& f) {
                // As soon as comparing begins, no free descriptor is left, so none of the three
                // equal files can be opened. That is why the note counts 3.
                if (f.Phase == "Doppelte Dateien vergleichen") SortelloTest::NurNochFreieDeskriptoren(0);
            };
            Suche suche = Neu();
            suche.NurHeim = true;
            auto e = suche.Laufen(sammler.Melder(), {});
            EXPECT_FALSE(e->Abgebrochen);
            EXPECT_TRUE(e->Duplikate.empty());
            EXPECT_EQ(e->Hinweise, std::vector<std::string>{
                                       "3 Dateien wurden nicht auf Duplikate verglichen (zu viele offene Dateien)."});
        },
        false);
    EXPECT_EQ(code, 0);
}

class KaputteLaufwerke : public SortelloTest::FakeLaufwerke {
public:
    // Every call of Alle throws, so reading the drive list fails.
    std::vector<Plattform::Laufwerk> Alle() override { throw IoFehler("Laufwerke: Ein-/Ausgabefehler"); }
};

TEST_F(Laufen, AndereFehlerVerlassenDieSuche) {
    auto kaputt = std::make_shared<KaputteLaufwerke>();
    Plattform::Umgebung u = umgebung.Umgebung(heim);
    u.Laufwerke = kaputt;
    Suche suche(u, einstellungen);
    // An IoFehler is not turned into a partial result; it leaves Laufen unchanged.
    EXPECT_THROW(suche.Laufen({}, {}), IoFehler);
}

} // namespace
