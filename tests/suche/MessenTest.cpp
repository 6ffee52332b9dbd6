// Measuring a file or a folder as a whole.
#include "suche/SucheHilfen.h"

#include "Sortello.Kern/Fehler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Sortello::Kern;
using Plattform::DateiArt;
using Plattform::DateiInfo;
using SortelloTest::Gemeinsam::FakeDateiSystem;

const std::string kHeim = "/Users/ana";
const std::string kOrdner = "/Users/ana/Library/Caches/com.foo.app";

// In-memory files. SetUp gives kOrdner a modification time of 500 s, which the empty-folder test
// expects back.
class Messen : public SortelloTest::MitFakeDateien {
protected:
    std::unique_ptr<Suche> suche;
    void SetUp() override {
        fs->Ordner(kOrdner).Geaendert = Zeit::AusSekunden(500);
        suche = std::make_unique<Suche>(umgebung.Umgebung(kHeim), Einstellungen{});
    }
    // Without a token, a measurement cannot be stopped.
    Messung M(const std::string& pfad, std::stop_token stop = {}) { return suche->Messen(pfad, stop); }
};

TEST_F(Messen, Datei) {
    auto& d = fs->Datei(kOrdner + "/a.db", 1'000, Zeit::AusSekunden(1'000));
    d.Belegt = 4'096;
    // Field order is Ok, Frei, Groesse, Anzahl, IstOrdner, Zuletzt. For a file, Frei takes the
    // 4,096 allocated bytes and Groesse the 1,000 logical bytes.
    EXPECT_EQ(M(kOrdner + "/a.db"), (Messung{true, 4'096, 1'000, 1, false, Zeit::AusSekunden(1'000)}));
}

TEST_F(Messen, OrdnerZaehltJedeDateiEinmal) {
    fs->Datei(kOrdner + "/a", 100, Zeit::AusSekunden(1'000));
    fs->Datei(kOrdner + "/unter/b", 200, Zeit::AusSekunden(3'000));
    fs->Datei(kOrdner + "/unter/tief/c", 300, Zeit::AusSekunden(2'000));
    // The second name of the same file is not counted again.
    fs->Hardlink(kOrdner + "/a", kOrdner + "/unter/a2");  // one file, two names
    auto& online = fs->Datei(kOrdner + "/online", 5'000, Zeit::AusSekunden(9'000));
    // An online-only file adds neither its 5,000 bytes nor its time 9,000.
    online.NurOnline = true;
    fs->Datei(kOrdner + "/fremd/x", 7'000);
    // A subfolder on another device is not entered.
    fs->Ordner(kOrdner + "/fremd").Geraet = 2;
    fs->Datei(kOrdner + "/eingehaengt/y", 7'000);
    fs->Ordner(kOrdner + "/eingehaengt").IstMountWurzel = true;
    fs->Datei(kOrdner + "/gesperrt/z", 7'000);
    // A subfolder whose listing is refused is skipped, and the measurement stays Ok.
    fs->ListeScheitert(kOrdner + "/gesperrt", FakeDateiSystem::Listenfehler::Zugriff);
    DateiInfo link;
    link.Art = DateiArt::Verknuepfung;
    // A link is not followed or counted.
    fs->Eintrag(kOrdner + "/zeiger", link);

    // 100 + 200 + 300 = 600 from three files. Zuletzt is the newest time of the counted files,
    // 3,000, because 9,000 belongs to the online file.
    Messung erwartet{true, 600, 600, 3, true, Zeit::AusSekunden(3'000)};
    erwartet.EnthaeltGeschuetztes = true;  // the other drives in it
    EXPECT_EQ(M(kOrdner), erwartet);
}

TEST_F(Messen, WasNieMitDarfWirdVermerkt) {
    fs->Datei(kOrdner + "/a", 100);
    // Baseline: with only a plain file inside, nothing is marked.
    EXPECT_FALSE(M(kOrdner).EnthaeltGeschuetztes);
    struct Fall {
        const char* wie;
        std::function<void()> machen;
    };
    const Fall faelle[] = {
        {"ein Laufwerk darin", [&] { fs->Ordner(kOrdner + "/usb").IstMountWurzel = true; }},
        {"ein anderes Gerät darin", [&] { fs->Ordner(kOrdner + "/fremd").Geraet = 9; }},
        {"eine darüber eingehängte Datei", [&] { fs->Datei(kOrdner + "/b", 1).IstMountWurzel = true; }},
        {"selbst ein Laufwerk", [&] { fs->Fakten(kOrdner).IstMountWurzel = true; }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wie);
        // Rebuilds the folder for each case, so no case carries its change into the next.
        fs->Entfernen(kOrdner);
        fs->Ordner(kOrdner);
        fs->Datei(kOrdner + "/a", 100);
        f.machen();
        const Messung m = M(kOrdner);
        EXPECT_TRUE(m.Ok);
        EXPECT_TRUE(m.EnthaeltGeschuetztes);
        // Only a is counted in each case; the marked entry adds nothing.
        EXPECT_EQ(m.Anzahl, 1);
    }
}

TEST_F(Messen, LeererOrdnerTraegtSeineEigeneZeit) {
    // With nothing inside, Zuletzt falls back to the folder's own time of 500 s.
    EXPECT_EQ(M(kOrdner), (Messung{true, 0, 0, 0, true, Zeit::AusSekunden(500)}));
}

TEST_F(Messen, NichtMessbar) {
    DateiInfo link;
    link.Art = DateiArt::Verknuepfung;
    fs->Eintrag(kOrdner + "/zeiger", link);
    fs->Datei(kOrdner + "/a", 100);
    // A link, a missing path and a failed listing of the measured folder all give the default
    // Messung.
    EXPECT_EQ(M(kOrdner + "/zeiger"), Messung{});
    EXPECT_EQ(M(kOrdner + "/fehlt"), Messung{});
    for (auto art : {FakeDateiSystem::Listenfehler::Zugriff, FakeDateiSystem::Listenfehler::Io,
                     FakeDateiSystem::Listenfehler::Fehlt}) {
        // A listing failure on the measured folder itself makes the result empty, unlike the
        // locked subfolder above, which is only skipped.
        fs->ListeScheitert(kOrdner, art);
        EXPECT_EQ(M(kOrdner), Messung{});
    }
}

TEST_F(Messen, AbbruchVorJedemOrdner) {
    fs->Datei(kOrdner + "/a", 100);
    std::stop_source quelle;
    quelle.request_stop();
    // A stop requested before the first folder throws Abgebrochen instead of returning a partial
    // measurement.
    EXPECT_THROW(M(kOrdner, quelle.get_token()), Abgebrochen);
}

TEST(Messung, TextForm) {
    EXPECT_THAT((Messung{true, 1, 2, 3, true, Zeit::Epoche()}).Text(),
                ::testing::StartsWith("Messung { Ok = True, Frei = 1, Groesse = 2, Anzahl = 3, IstOrdner = True, "
                                      "Zuletzt = "));
}

} // namespace
