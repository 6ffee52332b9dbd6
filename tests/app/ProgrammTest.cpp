// The program as a real process: modes, bad option values, the windowed start's steps.
#include "ProzessHilfe.h"
#include "FlinkwerkSortello/Selbsttest.h"
#include "Sortello.Kern/Musterdaten.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

using namespace SortelloTest;

namespace {

bool Gibt(const std::string& pfad) {
    struct stat st {};
    return ::lstat(pfad.c_str(), &st) == 0;
}

std::vector<std::string> Eintraege(const std::string& ordner) {
    std::vector<std::string> namen;
    if (DIR* d = ::opendir(ordner.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") namen.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(namen.begin(), namen.end());
    return namen;
}

size_t Zaehle(const std::string& text, const std::string& teil) {
    size_t n = 0;
    for (size_t i = text.find(teil); i != std::string::npos; i = text.find(teil, i + 1)) ++n;
    return n;
}

// A home, a data home and a working folder of their own for every test.
class ProgrammTest : public ::testing::Test {
protected:
    TempOrdner t;
    std::string heim = t / "heim", xdg = t / "xdg", arbeit = t / "arbeit";
    void SetUp() override {
        MachOrdner(heim);
        MachOrdner(xdg);
        MachOrdner(arbeit);
    }
    Prozess Start(const std::vector<std::string>& argumente,
                  std::map<std::string, std::optional<std::string>> umgebung = {}, int sekundenHoechstens = 600) {
        umgebung.try_emplace("HOME", heim);
        umgebung.try_emplace("XDG_DATA_HOME", xdg);
        umgebung.try_emplace("XDG_RUNTIME_DIR", t.Pfad());
        return Starte(argumente, arbeit, umgebung, sekundenHoechstens);
    }
};

} // namespace

TEST_F(ProgrammTest, FensterStartBisZumBildschirm) {
    // Without a display: the data folder and the log are set up, then exit 3 at once.
    auto p = Start({});
    EXPECT_EQ(p.Code, 3) << p.Fehler;
    EXPECT_NE(p.Fehler.find("Kein Bildschirm"), std::string::npos) << p.Fehler;
    EXPECT_TRUE(Gibt(xdg + "/FlinkwerkSortello"));

    // With one: the window opens and stays until it is closed (here: until the time is up).
    p = Start({"--daten", "eigene/daten", "--testheim", "muster"}, {{"QT_QPA_PLATFORM", "offscreen"}}, 4);
    EXPECT_EQ(p.Code, -1) << p.Fehler;
    EXPECT_EQ(p.Fehler.find("Kein Bildschirm"), std::string::npos) << p.Fehler;
    EXPECT_TRUE(Gibt(arbeit + "/eigene/daten")); // relative to the current folder
    EXPECT_FALSE(Gibt(arbeit + "/eigene/daten/Fehler.log")) << LiesDatei(arbeit + "/eigene/daten/Fehler.log");

    // --lesen standing last is ignored: the windowed start.
    EXPECT_EQ(Start({"--lesen"}).Code, 3);
}

TEST_F(ProgrammTest, UnbrauchbareWerteGebenExitCode2) {
    SchreibeDatei(t / "datei", "x");
    struct Fall {
        std::vector<std::string> argumente;
        std::string meldung;
    } faelle[] = {
        {{"--lesen", ""}, "--lesen"},
        {{"--nur", "a", "--nur", "", "--lesen", "r.txt"}, "--nur"},
        {{"--testheim", ""}, "--testheim"},
        {{"--testheim", t / "datei"}, "Datei"},
        {{"--daten", ""}, "--daten"},
        {{"--selbsttest", "--ergebnis", ""}, "--ergebnis"},
        {{"--selbsttest", "--daten", t / "datei/unter"},
         "Der Datenordner lässt sich nicht anlegen: " + t / "datei/unter" + ": Kein Ordner\n"},
    };
    for (const auto& f : faelle) {
        auto p = Start(f.argumente);
        EXPECT_EQ(p.Code, 2) << f.meldung << ": " << p.Fehler;
        EXPECT_NE(p.Fehler.find(f.meldung), std::string::npos) << p.Fehler;
    }
    EXPECT_FALSE(Gibt(arbeit + "/r.txt"));
}

TEST_F(ProgrammTest, TestheimWirdNurFehlendOderLeerGefuellt) {
    // Missing: the sample home is made before the window would start.
    auto p = Start({"--testheim", "muster", "--gross"});
    EXPECT_EQ(p.Code, 3) << p.Fehler;
    EXPECT_TRUE(Gibt(arbeit + "/muster/Downloads/Kontoauszug 2023.pdf"));
    EXPECT_TRUE(Gibt(arbeit + "/muster/Movies/Hochzeit Rohschnitt.mov"));

    // A folder holding only a hidden file is not empty: left as it is.
    SchreibeDatei(t / "versteckt/.da", "x");
    p = Start({"--testheim", t / "versteckt"});
    EXPECT_EQ(p.Code, 3) << p.Fehler;
    EXPECT_EQ(Eintraege(t / "versteckt"), std::vector<std::string>{".da"});
}

TEST_F(ProgrammTest, LesedurchlaufAufMusterheimAendertNichtsAusserDemBericht) {
    Sortello::Kern::Musterdaten::Anlegen(heim, false, 2026);
    const std::string vorher = Sortello::App::Selbsttest::Schnappschuss(heim);

    auto p = Start({"--nur", "../heim", "--lesen", "bericht.txt"});
    ASSERT_EQ(p.Code, 0) << p.Fehler;
    EXPECT_NE(p.Aus.find("Bericht: " + arbeit + "/bericht.txt\n"), std::string::npos) << p.Aus;
    const std::string bericht = LiesDatei(arbeit + "/bericht.txt");
    EXPECT_TRUE(bericht.starts_with("flinkwerk - Sortello Lesedurchlauf ")) << bericht;
    EXPECT_NE(bericht.find("\nWurzeln: " + heim + "\n"), std::string::npos) << bericht;
    size_t stelle = 0;
    for (const char* teil : {"\n\n== Doppelte Dateien: ", "\n\n== Grosse, alte Dateien: ", "\n\n== Alte Downloads: ",
                             "\n\n== Installer an anderen Orten: ", "\n\n== Caches und Reste: ",
                             "\n\n== Ordner ohne Zugriff: "}) {
        size_t neu = bericht.find(teil, stelle);
        EXPECT_NE(neu, std::string::npos) << teil;
        if (neu != std::string::npos) stelle = neu;
    }
    EXPECT_NE(bericht.find("/Downloads/Kontoauszug 2023.pdf"), std::string::npos);
    EXPECT_NE(bericht.find("   weg    " + heim + "/Downloads/Offerte Muster AG.pdf · liegt in Downloads"),
              std::string::npos)
        << bericht;
    EXPECT_EQ(bericht.find("node_modules"), std::string::npos);

    // Read-only: the home is unchanged and not even the data folder was made.
    EXPECT_EQ(Sortello::App::Selbsttest::Schnappschuss(heim), vorher);
    EXPECT_FALSE(Gibt(xdg + "/FlinkwerkSortello"));
    EXPECT_EQ(Eintraege(arbeit), std::vector<std::string>{"bericht.txt"});

    // A report that cannot be written: said on stderr, exit 2.
    p = Start({"--nur", t / "arbeit", "--lesen", t / "fehlt/bericht.txt"});
    EXPECT_EQ(p.Code, 2);
    EXPECT_NE(p.Fehler.find("Bericht"), std::string::npos) << p.Fehler;
}

TEST_F(ProgrammTest, SelbsttestBestehtMitEchtemPapierkorb) {
    // --lesen beside --selbsttest is ignored: the self-test runs, no report is written.
    auto p = Start({"--lesen", "bericht.txt", "--selbsttest"});
    EXPECT_EQ(p.Code, 0) << p.Aus << p.Fehler;
    EXPECT_EQ(Zaehle(p.Aus, "\nOK     "), 9u) << p.Aus;
    EXPECT_NE(p.Aus.find("\nErgebnis: bestanden\n"), std::string::npos) << p.Aus;
    const std::string daten = xdg + "/FlinkwerkSortello";
    EXPECT_EQ(LiesDatei(daten + "/Selbsttest.txt"), p.Aus);
    EXPECT_FALSE(Gibt(arbeit + "/bericht.txt"));
    // The Trash round trip left nothing behind in the Trash.
    EXPECT_EQ(Eintraege(xdg + "/Trash/files"), std::vector<std::string>{});
    EXPECT_EQ(Eintraege(xdg + "/Trash/info"), std::vector<std::string>{});

    const std::string erstesErgebnis = p.Aus;

    // A missing Qt platform plugin fails check 1 alone: exit 1, the others still run. The
    // result goes to --ergebnis only, and the run gets a sample home of its own.
    p = Start({"--selbsttest", "--ergebnis", "ergebnis.txt"}, {{"QT_QPA_PLATFORM", "nichtda"}});
    EXPECT_EQ(p.Code, 1);
    EXPECT_NE(p.Aus.find("\nFEHLER Native Dateien: DateiFehlt: Fehlt: platforms/libqnichtda.so\n"),
              std::string::npos)
        << p.Aus;
    EXPECT_EQ(Zaehle(p.Aus, "\nOK     "), 8u) << p.Aus;
    EXPECT_NE(p.Aus.find("\nErgebnis: NICHT bestanden\n"), std::string::npos) << p.Aus;
    EXPECT_EQ(LiesDatei(arbeit + "/ergebnis.txt"), p.Aus);
    EXPECT_EQ(LiesDatei(daten + "/Selbsttest.txt"), erstesErgebnis);

    // A result file that cannot be written: the result still reaches stdout, exit 2.
    p = Start({"--selbsttest", "--ergebnis", t / "fehlt/ergebnis.txt"});
    EXPECT_EQ(p.Code, 2);
    EXPECT_EQ(Zaehle(p.Aus, "\nOK     "), 9u) << p.Aus;
    EXPECT_NE(p.Fehler.find("Ergebnis"), std::string::npos) << p.Fehler;
    size_t heime = 0;
    for (const auto& n : Eintraege(daten)) heime += n.starts_with("Selbsttest-Heim-");
    EXPECT_EQ(heime, 3u);

    // Protected fragments in the data folder's own path do not count against the sample home.
    p = Start({"--selbsttest", "--daten", t / "Library/Mail/Hardlink Verknüpfung"});
    EXPECT_EQ(p.Code, 0) << p.Aus << p.Fehler;
    EXPECT_NE(p.Aus.find("\nOK     Schutzregeln: "), std::string::npos) << p.Aus;
}
