// A whole search: its phases, progress, counters and cancellation.
#include "suche/SucheHilfen.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace Sortello::Kern;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;
using SortelloTest::Gemeinsam::FakeDateiSystem;

std::string Inhalt(std::size_t groesse, char zeichen) { return std::string(groesse, zeichen); }

// Collects every report, from any thread.
struct Sammler {
    std::mutex sperre;
    std::vector<std::pair<Fortschritt, std::chrono::steady_clock::time_point>> berichte;
    std::function<void(const Fortschritt&)> beiBericht;
    FortschrittsMelder Melder() {
        return [this](const Fortschritt& f) {
            std::lock_guard lock(sperre);
            berichte.emplace_back(f, std::chrono::steady_clock::now());
            if (beiBericht) beiBericht(f);
        };
    }
};

class Laufen : public ::testing::Test {
protected:
    TempOrdner temp;
    std::string heim = temp / "heim";
    SortelloTest::UmgebungsVariable home{"HOME", temp / "heim"};
    SortelloTest::UmgebungsVariable daten{"XDG_DATA_HOME", temp / "daten"};
    SortelloTest::Testumgebung umgebung{std::make_shared<Plattform::LinuxDateiSystem>()};
    Einstellungen einstellungen;

    void SetUp() override { SortelloTest::MachOrdner(heim); }
    std::string H(const std::string& rel) const { return heim + "/" + rel; }
    Suche Neu() { return Suche(umgebung.Umgebung(heim), einstellungen); }
};

TEST_F(Laufen, GanzeSucheAufEchtenDateien) {
    SchreibeDatei(H("Documents/Bericht.pdf"), Inhalt(1'500'000, 'a'));
    SchreibeDatei(H("Downloads/Bericht.pdf"), Inhalt(1'500'000, 'a'));
    SchreibeDatei(H("Documents/Anders.pdf"), Inhalt(1'500'000, 'b'));
    SchreibeDatei(H("Library/Caches/ch.muster.app/Cache.db"), Inhalt(2'000'000, 'c'));
    SchreibeDatei(temp / "daten/Trash/files/alt.txt", Inhalt(10'000, 'd'));
    // A large sparse file: its logical size counts, it frees nothing on disk yet.
    SortelloTest::MachOrdner(H("Movies"));
    int fd = ::open(H("Movies/Film.mov").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 60'000'000), 0);
    ::close(fd);

    Suche suche = Neu();
    suche.NurHeim = true;
    auto e = suche.Laufen({}, {});

    EXPECT_FALSE(e->Abgebrochen);
    EXPECT_EQ(e->Wurzeln, std::vector<std::string>{heim});
    EXPECT_EQ(e->Dateien, 4);  // the Library is not walked
    EXPECT_EQ(e->Bytes, 3 * 1'500'000 + 60'000'000);
    EXPECT_EQ(e->Dateien, suche.Dateien());
    EXPECT_GT(e->Dauer.count(), 0);
    ASSERT_EQ(e->Duplikate.size(), 1u);
    const auto& gruppe = *e->Duplikate[0];
    ASSERT_EQ(gruppe.Dateien.size(), 2u);
    EXPECT_EQ(gruppe.Vorschlag.Karte().at(H("Downloads/Bericht.pdf")), "liegt in Downloads");
    ASSERT_EQ(e->Gross.size(), 1u);
    EXPECT_EQ(e->Gross[0]->Pfad, H("Movies/Film.mov"));
    EXPECT_EQ(e->Gross[0]->Ort, "Filme");
    ASSERT_EQ(e->Downloads.size(), 1u);
    ASSERT_EQ(e->CachesUndReste.size(), 1u);
    EXPECT_EQ(e->CachesUndReste[0]->Grund, "Programm nicht mehr installiert");
    EXPECT_GE(e->PapierkorbBytes, 10'000);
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
    EXPECT_EQ(phasen[0].Dateien, 2);
    EXPECT_EQ(phasen[0].Bytes, 2'000'000);
    EXPECT_TRUE(phasen[0].Ort);
    EXPECT_FALSE(phasen[0].Anteil);
    EXPECT_EQ(phasen[1].Phase, "Doppelte Dateien vergleichen");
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
    EXPECT_EQ(e->Installer.size(), 1u);
    EXPECT_TRUE(e->CachesUndReste.empty());
    for (const auto& [f, zeit] : sammler.berichte) EXPECT_NE(f.Phase, "Caches und Reste anschauen");
}

// A file system whose every answer takes a while, so that the walk's throttle shows.
class LangsamesDateiSystem : public FakeDateiSystem {
public:
    bool Info(const std::string& pfad, DateiInfo& info) const override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return FakeDateiSystem::Info(pfad, info);
    }
};

TEST(LaufenGedrosselt, HoechstensAlle120Millisekunden) {
    auto fs = std::make_shared<LangsamesDateiSystem>();
    for (int i = 0; i < 200; ++i) fs->Datei("/Users/ana/Documents/d" + std::to_string(i), 10);
    SortelloTest::Testumgebung umgebung{fs};
    Suche suche(umgebung.Umgebung("/Users/ana"), Einstellungen{});
    suche.NurHeim = true;
    Sammler sammler;
    suche.Laufen(sammler.Melder(), {});

    std::vector<std::chrono::steady_clock::time_point> walk;
    int64_t dateien = 0;
    for (const auto& [f, zeit] : sammler.berichte) {
        if (f.Phase != "Dateien anschauen") continue;
        walk.push_back(zeit);
        EXPECT_EQ(f.Ort, "/Users/ana/Documents");
        EXPECT_FALSE(f.Anteil);
        EXPECT_GE(f.Dateien, dateien);
        dateien = f.Dateien;
    }
    ASSERT_GE(walk.size(), 2u);
    for (std::size_t i = 1; i < walk.size(); ++i)
        EXPECT_GE(walk[i] - walk[i - 1], std::chrono::milliseconds(119));
}

// Requests a stop while it lists the n-th folder.
class AbbrechendesDateiSystem : public FakeDateiSystem {
public:
    mutable std::stop_source quelle;
    mutable int bis = 3;
    std::vector<std::string> Namen(const std::string& ordner) const override {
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
    EXPECT_EQ(e->Dateien, 2);
    EXPECT_EQ(e->Wurzeln, std::vector<std::string>{"/Users/ana"});
    EXPECT_TRUE(e->Duplikate.empty());
}

TEST_F(Laufen, AbbruchBeimVergleichen) {
    SchreibeDatei(H("Documents/a.bin"), Inhalt(3'000'000, 'a'));
    SchreibeDatei(H("Documents/b.bin"), Inhalt(3'000'000, 'a'));
    std::stop_source quelle;
    Sammler sammler;
    sammler.beiBericht = [&](const Fortschritt& f) {
        if (f.Phase == "Doppelte Dateien vergleichen") quelle.request_stop();
    };
    auto e = Neu().Laufen(sammler.Melder(), quelle.get_token());
    EXPECT_TRUE(e->Abgebrochen);
    EXPECT_TRUE(e->Duplikate.empty());
    EXPECT_EQ(e->Dateien, 2);
    EXPECT_EQ(e->Bytes, 6'000'000);
}

class KaputteLaufwerke : public SortelloTest::FakeLaufwerke {
public:
    std::vector<Plattform::Laufwerk> Alle() override { throw IoFehler("Laufwerke: Ein-/Ausgabefehler"); }
};

TEST_F(Laufen, AndereFehlerVerlassenDieSuche) {
    auto kaputt = std::make_shared<KaputteLaufwerke>();
    Plattform::Umgebung u = umgebung.Umgebung(heim);
    u.Laufwerke = kaputt;
    Suche suche(u, einstellungen);
    EXPECT_THROW(suche.Laufen({}, {}), IoFehler);
}

} // namespace
