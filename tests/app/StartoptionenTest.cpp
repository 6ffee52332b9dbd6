// The windowed start in this process: the start values it records, made absolute and normal.
#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Program.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Sortello::App;
using namespace SortelloTest;

namespace {

std::string Aktuell() {
    char puffer[4096];
    return ::getcwd(puffer, sizeof puffer) ? puffer : "";
}

} // namespace

TEST(Startoptionen, FensterStartHaeltDieWerteAbsolutUndNormalFest) {
    TempOrdner t;
    UmgebungsVariable heim("HOME", t / "heim");
    UmgebungsVariable xdg("XDG_DATA_HOME", t / "xdg");
    UmgebungsVariable laufzeit("XDG_RUNTIME_DIR", t.Pfad());
    UmgebungsVariable d("DISPLAY", std::nullopt), w("WAYLAND_DISPLAY", std::nullopt), q("QT_QPA_PLATFORM", std::nullopt);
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
