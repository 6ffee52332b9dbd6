// The program as a real process: modes, bad option values, the windowed start's steps.
#include "ProzessHilfe.h"
#include "FlinkwerkSortello/Selbsttest.h"
#include "Sortello.Kern/Musterdaten.h"
#include "Sortello.Kern/Deskriptor.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace SortelloTest;
using Sortello::Kern::Deskriptor;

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
        SORTELLO_BRAUCHT_EIGENE_SPERRORTE();
        MachOrdner(heim);
        MachOrdner(xdg);
        MachOrdner(arbeit);
    }
    Prozess Start(const std::vector<std::string>& argumente,
                  std::map<std::string, std::optional<std::string>> umgebung = {}, int sekundenHoechstens = 600,
                  std::optional<unsigned> offeneDateien = std::nullopt) {
        umgebung.try_emplace("HOME", heim);
        umgebung.try_emplace("XDG_DATA_HOME", xdg);
        umgebung.try_emplace("XDG_RUNTIME_DIR", t.Pfad());
        return Starte(argumente, arbeit, umgebung, sekundenHoechstens, offeneDateien);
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
    // A sample home that is not empty is used as it is, so the time goes to the window.
    MachOrdner(arbeit + "/muster");
    SchreibeDatei(arbeit + "/muster/notiz.txt", "x");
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

    // Settings that cannot be used: the report is made for the defaults, and says so.
    const std::string einstellungen = t / "daten/Einstellungen.json";
    SchreibeDatei(einstellungen, "{\"Ausgeschlossen\": [\"/x\"],}");
    p = Start({"--daten", t / "daten", "--nur", "../heim", "--lesen", "zweiter.txt"});
    EXPECT_EQ(p.Code, 0) << p.Fehler;
    EXPECT_NE(p.Fehler.find("Die Einstellungsdatei «" + einstellungen +
                            "» ist keine gültige Einstellungsdatei. Der Bericht gilt für die Standardwerte.\n"),
              std::string::npos)
        << p.Fehler;
    EXPECT_EQ(LiesDatei(einstellungen), "{\"Ausgeschlossen\": [\"/x\"],}");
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
    // The Trash round trip left nothing behind: the Trash it made for it is gone again.
    EXPECT_EQ(Eintraege(xdg), std::vector<std::string>{"FlinkwerkSortello"});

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

    // A result file that cannot be written: said at once, before any check runs; exit 2.
    p = Start({"--selbsttest", "--ergebnis", t / "fehlt/ergebnis.txt"});
    EXPECT_EQ(p.Code, 2);
    EXPECT_EQ(p.Aus, "");
    EXPECT_NE(p.Fehler.find("Ergebnis"), std::string::npos) << p.Fehler;
    size_t heime = 0;
    for (const auto& n : Eintraege(daten)) heime += n.starts_with("Selbsttest-Heim-");
    EXPECT_EQ(heime, 2u);

    // A data folder reached through a link: the sample home is used by its real path, and
    // the protected fragments in that path do not count against the sample home.
    MachOrdner(t / "Library/Mail/Hardlink Verknüpfung");
    ASSERT_EQ(::symlink((t / "Library/Mail/Hardlink Verknüpfung").c_str(), (t / "ueber-link").c_str()), 0);
    p = Start({"--selbsttest", "--daten", t / "ueber-link/daten"});
    EXPECT_EQ(p.Code, 0) << p.Aus << p.Fehler;
    EXPECT_NE(p.Aus.find("\nOK     Schutzregeln: "), std::string::npos) << p.Aus;
    size_t ueberLink = 0;
    for (const auto& n : Eintraege(t / "Library/Mail/Hardlink Verknüpfung/daten")) ueberLink += n.starts_with("Selbsttest-Heim-");
    EXPECT_EQ(ueberLink, 1u);
}

namespace {

std::string Art(const std::string& pfad) {
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) != 0) return "fehlt";
    if (S_ISLNK(st.st_mode)) return "Verknüpfung";
    if (S_ISFIFO(st.st_mode)) return "Pipe";
    if (S_ISCHR(st.st_mode)) return "Zeichengerät";
    if (S_ISDIR(st.st_mode)) return "Ordner";
    return S_ISREG(st.st_mode) ? "Datei" : "anderes";
}

std::string AllesLesen(int fd) {
    std::string aus;
    char puffer[4096];
    for (ssize_t n; (n = ::read(fd, puffer, sizeof puffer)) > 0;) aus.append(puffer, static_cast<size_t>(n));
    return aus;
}

} // namespace

// A report or result path that names something other than a regular file: a device, a FIFO
// or a link is written in place or through, or refused at once, and never replaced.
TEST_F(ProgrammTest, BerichtszielWirdNieErsetzt) {
    MachOrdner(t / "klein");
    SchreibeDatei(t / "ziel.txt", "alt");
    SchreibeDatei(t / "ordner/x", "x");
    ASSERT_EQ(::mkfifo((t / "pipe-gelesen").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((t / "pipe-ungelesen").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((t / "ziel.txt").c_str(), (t / "link-datei").c_str()), 0);
    ASSERT_EQ(::symlink((t / "nirgends").c_str(), (t / "link-leer").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (t / "link-null").c_str()), 0);
    // What /dev/stdout is: a link to the process's own standard output.
    ASSERT_EQ(::symlink("/proc/self/fd/1", (t / "link-stdout").c_str()), 0);
    const bool eigenesGeraet = ::mknod((t / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Fall {
        std::string name;
        int code;
        std::string artDanach;
        std::string meldung;  // on stderr, for a refusal
    };
    std::vector<Fall> faelle = {
        {"pipe-gelesen", 0, "Pipe", ""},
        {"pipe-ungelesen", 2, "Pipe", "niemand liest"},
        {"link-datei", 0, "Verknüpfung", ""},
        {"link-leer", 2, "Verknüpfung", "ins Leere"},
        {"link-null", 0, "Verknüpfung", ""},
        {"link-stdout", 0, "Verknüpfung", ""},
        {"ordner", 2, "Ordner", "ist ein Ordner"},
    };
    if (eigenesGeraet) faelle.push_back({"null", 0, "Zeichengerät", ""});
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string ziel = t / f.name;
        Deskriptor leser;
        if (f.name == "pipe-gelesen")
            leser = Deskriptor(::open(ziel.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        auto p = Start({"--nur", t / "klein", "--lesen", ziel});
        EXPECT_EQ(p.Code, f.code) << p.Fehler;
        EXPECT_EQ(Art(ziel), f.artDanach);
        if (f.code == 0) {
            // Where the report can be seen again (a null device swallows it).
            std::optional<std::string> bericht;
            if (leser) bericht = AllesLesen(leser.Get());
            if (f.name == "link-datei") bericht = LiesDatei(t / "ziel.txt");
            if (f.name == "link-stdout") bericht = p.Aus;
            if (bericht) {
                EXPECT_NE(bericht->find("flinkwerk - Sortello Lesedurchlauf "), std::string::npos) << *bericht;
            }
        } else {
            EXPECT_NE(p.Fehler.find("Der Bericht lässt sich nicht schreiben: «" + ziel + "» "), std::string::npos)
                << p.Fehler;
            EXPECT_NE(p.Fehler.find(f.meldung), std::string::npos) << p.Fehler;
            // Refused before the search: not a single progress line.
            EXPECT_EQ(p.Aus, "");
        }
    }
    EXPECT_EQ(LiesDatei(t / "ordner/x"), "x");
    EXPECT_EQ(Eintraege(t.Pfad()).size(), eigenesGeraet ? 13u : 12u);  // no temporary file left anywhere

    // The self-test's result likewise, checked before any check runs.
    auto p = Start({"--selbsttest", "--ergebnis", t / "pipe-ungelesen"});
    EXPECT_EQ(p.Code, 2);
    EXPECT_NE(p.Fehler.find("Das Ergebnis lässt sich nicht schreiben: «" + t / "pipe-ungelesen" + "» ist eine Pipe"),
              std::string::npos)
        << p.Fehler;
    EXPECT_EQ(p.Aus, "");
    EXPECT_FALSE(Gibt(xdg + "/FlinkwerkSortello/Selbsttest.txt"));
    EXPECT_EQ(Art(t / "pipe-ungelesen"), "Pipe");
}

// The report pass as after "ulimit -n 12" and "ulimit -n 16": 100 sets of three copies, half
// of them side by side in one folder, half each copy in a folder of its own two levels down.
// Every set is found and no folder is reported as without access.
TEST_F(ProgrammTest, LesedurchlaufMitWenigenOffenenDateien) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    SchreibeDatei(t / "daten/Einstellungen.json", "{\"DuplikateAb\": 100000}");
    const std::string baum = heim + "/Baum";
    for (int satz = 0; satz < 100; ++satz) {
        std::string inhalt(static_cast<std::size_t>(100'000 + satz * 13), static_cast<char>('a' + satz % 26));
        inhalt[0] = static_cast<char>(satz);
        const std::string n = std::to_string(satz);
        for (int k = 0; k < 3; ++k)
            SchreibeDatei(satz % 2 ? baum + "/flach/s" + n + "-" + std::to_string(k) + ".bin"
                                   : baum + "/tief/s" + n + "/k" + std::to_string(k) + "/datei.bin",
                          inhalt);
    }
    for (unsigned grenze : {12u, 16u}) {
        SCOPED_TRACE(grenze);
        const std::string bericht = "bericht-" + std::to_string(grenze) + ".txt";
        auto p = Start({"--daten", t / "daten", "--nur", baum, "--lesen", bericht}, {}, 600, grenze);
        ASSERT_EQ(p.Code, 0) << p.Fehler;
        const std::string text = LiesDatei(arbeit + "/" + bericht);
        EXPECT_NE(text.find("\n== Doppelte Dateien: 100 Gruppen, Vorschlag 200 Dateien, "), std::string::npos) << text;
        EXPECT_NE(text.find("\n== Ordner ohne Zugriff: 0\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("\nHinweis: "), std::string::npos) << text;
    }
}

// No descriptor at all for the walk, also after waiting a while: the pass ends with exit status
// 2 and says in words what happened and what to do, with no name of the program's inside.
TEST_F(ProgrammTest, LesedurchlaufOhneDeskriptorSagtWasZuTunIst) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    SchreibeDatei(heim + "/a/b/datei.bin", "x");
    // The report file takes the one descriptor beyond 0 to 2.
    auto p = Start({"--daten", t / "daten", "--nur", heim, "--lesen", "bericht.txt"}, {}, 600, 4u);
    EXPECT_EQ(p.Code, 2) << p.Fehler;
    EXPECT_EQ(p.Fehler, "FlinkwerkSortello: Sortello hat so viele Dateien offen, wie es darf, und «" + heim +
                            "» liess sich nicht mehr öffnen. Schliess andere Programme und versuch es dann noch "
                            "einmal.\n");
    EXPECT_FALSE(Gibt(arbeit + "/bericht.txt"));
}

// The self-test's Trash round trip on another file system: the Trash folder it made there
// is removed again, one that was there before stays with all it holds.
TEST_F(ProgrammTest, SelbsttestRaeumtSeinenPapierkorbAufAnderemLaufwerkWeg) {
    const std::string shm = t / "shm", uid = std::to_string(::getuid());
    int code = ImKindprozess([&] {
        if (!MountTmpfs(shm)) KindUeberspringen("tmpfs lässt sich nicht einhängen");
        auto p = Start({"--selbsttest", "--daten", shm + "/x"});
        EXPECT_EQ(p.Code, 0) << p.Aus << p.Fehler;
        EXPECT_NE(p.Aus.find("\nOK     Papierkorb: "), std::string::npos) << p.Aus;
        EXPECT_EQ(Eintraege(shm), std::vector<std::string>{"x"});
        std::filesystem::remove_all(shm + "/x");  // room for the next sample home

        SchreibeDatei(shm + "/.Trash-" + uid + "/files/alt.txt", "alt");
        p = Start({"--selbsttest", "--daten", shm + "/x"});
        EXPECT_EQ(p.Code, 0) << p.Aus << p.Fehler;
        // The info folder it had to make is gone again, the rest is as it was.
        EXPECT_EQ(Eintraege(shm + "/.Trash-" + uid), std::vector<std::string>{"files"});
        EXPECT_EQ(Eintraege(shm + "/.Trash-" + uid + "/files"), std::vector<std::string>{"alt.txt"});
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht einen eigenen Mount-Namensraum (root)";
    EXPECT_EQ(code, 0);
}
