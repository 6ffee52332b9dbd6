// The windowed start in this process: the start values it records, made absolute and normal.
#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Program.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "Sortello.Kern/Fehler.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace Sortello::App;
using namespace SortelloTest;

namespace {

std::string Aktuell() {
    char puffer[4096];
    return ::getcwd(puffer, sizeof puffer) ? puffer : "";
}

// Everything below ordner (links not followed): each path with a file's content, a link's
// target, or its kind. Empty when the folder is missing.
std::map<std::string, std::string> Stand(const std::string& ordner) {
    std::map<std::string, std::string> alles;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
        const std::string pfad = it->path().string();
        if (it->is_symlink()) alles[pfad] = "-> " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_regular_file()) alles[pfad] = LiesDatei(pfad);
        else alles[pfad] = it->is_directory() ? "<Ordner>" : "<anderes>";
    }
    return alles;
}

// A home, a data home and a runtime folder in the test folder, and no display: the windowed
// start runs up to the display check and returns 3.
struct OhneBildschirm {
    explicit OhneBildschirm(const TempOrdner& t)
        : heim("HOME", t / "heim"), xdg("XDG_DATA_HOME", t / "xdg"), laufzeit("XDG_RUNTIME_DIR", t.Pfad()) {}
    UmgebungsVariable heim, xdg, laufzeit;
    UmgebungsVariable d{"DISPLAY", std::nullopt}, w{"WAYLAND_DISPLAY", std::nullopt}, q{"QT_QPA_PLATFORM", std::nullopt};
};

} // namespace

TEST(Startoptionen, FensterStartHaeltDieWerteAbsolutUndNormalFest) {
    TempOrdner t;
    OhneBildschirm welt(t);
    SchreibeDatei(t / "muster/schon.txt", "da");  // not empty: used unchanged

    Startoptionen::Ordner.reset();
    Startoptionen::Testheim.reset();
    Startoptionen::NurOrdner.reset();
    EXPECT_EQ(Program::Main({"--testheim", t / "muster/./", "--nur", "b/../a", "--nur", t / "b//", "--daten",
                             t / "erst", "--daten", t / "daten/x/.."}),
              3);
    EXPECT_EQ(Startoptionen::Ordner, t / "daten");
    EXPECT_EQ(Startoptionen::Testheim, t / "muster");
    EXPECT_EQ(Startoptionen::NurOrdner, (std::vector<std::string>{Aktuell() + "/a", t / "b"}));
    EXPECT_EQ(LiesDatei(t / "muster/schon.txt"), "da");
    // The data folder is made and the log points there.
    EXPECT_EQ(Fehlerprotokoll::Datei(), t / "daten/Fehler.log");

    // Without --nur and --daten: no folder list, the default folder.
    Startoptionen::NurOrdner.reset();
    Startoptionen::Ordner.reset();
    EXPECT_EQ(Program::Main({"--gross"}), 3);
    EXPECT_FALSE(Startoptionen::NurOrdner.has_value());
    EXPECT_FALSE(Startoptionen::Ordner.has_value());
    EXPECT_EQ(Fehlerprotokoll::Datei(), t / "xdg/FlinkwerkSortello/Fehler.log");
    Fehlerprotokoll::Festlegen("");
}

// The sample home is made exactly when the chosen folder holds nothing of the user's:
// missing, empty, or holding only the data folder and empty folders. Whatever the user keeps
// there (a hidden file, a link, a FIFO, a file deep down) keeps the folder as it is. Asking
// changes nothing.
TEST(Startoptionen, TestheimOhneEigenesNurWennNichtsDesNutzersDarinLiegt) {
    struct Fall {
        const char* name;
        std::function<void(const std::string& x)> vorher;
        const char* daten; // the data folder, relative to the test folder; made as the start does
        bool ohne;
    } faelle[] = {
        {"fehlt, Datenordner darin", [](const std::string&) {}, "x/daten", true},
        {"fehlt, Datenordner tief darin", [](const std::string&) {}, "x/a/b/daten", true},
        {"Datenordner ist er selbst", [](const std::string&) {}, "x", true},
        {"fehlt, Datenordner anderswo", [](const std::string&) {}, "anderswo", true},
        {"nur der Datenordner von früher",
         [](const std::string& x) {
             SchreibeDatei(x + "/daten/Einstellungen.json", "{}");
             SchreibeDatei(x + "/daten/Fehler.log", "alt");
         },
         "x/daten", true},
        {"Datenordner und leere Reste",
         [](const std::string& x) {
             MachOrdner(x + "/Downloads");
             MachOrdner(x + "/a/b/c");
         },
         "x/daten", true},
        {"Datenordner anderswo, leere Ordner", [](const std::string& x) { MachOrdner(x + "/leer/leerer"); }, "anderswo",
         true},
        {"Datenordner über einen anderen Weg genannt", [](const std::string& x) { MachOrdner(x + "/echt"); },
         "x/../x/echt/../echt", true},
        {"versteckte Datei", [](const std::string& x) { SchreibeDatei(x + "/.da", "x"); }, "x/daten", false},
        {"Datei tief unten", [](const std::string& x) { SchreibeDatei(x + "/a/b/c/notiz.txt", "x"); }, "x/daten", false},
        {"leere Datei", [](const std::string& x) { SchreibeDatei(x + "/leer.txt", ""); }, "x/daten", false},
        {"Datei im Datenordner, der anderswo liegt",
         [](const std::string& x) { SchreibeDatei(x + "/daten/notiz.txt", "x"); }, "anderswo", false},
        {"Verknüpfung auf einen Ordner",
         [](const std::string& x) {
             MachOrdner(x + "/../ziel");
             ASSERT_EQ(::symlink("../ziel", (x + "/zeiger").c_str()), 0);
         },
         "x/daten", false},
        {"Verknüpfung auf den Datenordner",
         [](const std::string& x) {
             MachOrdner(x + "/daten");
             ASSERT_EQ(::symlink("daten", (x + "/zeiger").c_str()), 0);
         },
         "x/daten", false},
        {"Verknüpfung ins Leere",
         [](const std::string& x) {
             MachOrdner(x);
             ASSERT_EQ(::symlink("/nirgends", (x + "/tot").c_str()), 0);
         },
         "x/daten", false},
        {"FIFO",
         [](const std::string& x) {
             MachOrdner(x + "/a");
             ASSERT_EQ(::mkfifo((x + "/a/rohr").c_str(), 0600), 0);
         },
         "x/daten", false},
        {"Datei neben dem Datenordner", [](const std::string& x) { SchreibeDatei(x + "/eigen.txt", "meins"); },
         "x/daten", false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TempOrdner t;
        const std::string x = t / "x";
        f.vorher(x);
        std::filesystem::create_directories(t / f.daten);
        const auto vorher = Stand(t.Pfad());
        EXPECT_EQ(Program::OhneEigenes(x, t / f.daten), f.ohne);
        EXPECT_EQ(Stand(t.Pfad()), vorher);
    }

    // A file where the folder should be is refused.
    TempOrdner t;
    SchreibeDatei(t / "datei", "x");
    EXPECT_THROW(Program::OhneEigenes(t / "datei", t / "daten"), Sortello::Kern::ArgumentFehler);
}

// The window's start with --testheim X --daten X/daten and X missing: the data folder comes
// first, inside X, and the sample home is made all the same. The next start finds it and uses
// it as it is.
TEST(Startoptionen, TestheimMitDatenordnerDarinWirdGefuellt) {
    TempOrdner t;
    OhneBildschirm welt(t);
    const std::string x = t / "x";
    const std::string probe = x + "/Downloads/Kontoauszug 2023.pdf";

    EXPECT_EQ(Program::Main({"--testheim", x, "--daten", x + "/daten"}), 3);
    EXPECT_EQ(Startoptionen::Testheim, x);
    EXPECT_TRUE(std::filesystem::is_directory(x + "/daten"));
    ASSERT_TRUE(std::filesystem::is_regular_file(probe));

    SchreibeDatei(probe, "vom Nutzer");
    EXPECT_EQ(Program::Main({"--testheim", x, "--daten", x + "/daten"}), 3);
    EXPECT_EQ(LiesDatei(probe), "vom Nutzer");
    Startoptionen::Testheim.reset();
    Startoptionen::Ordner.reset();
    Fehlerprotokoll::Festlegen("");
}
