/*
 * Tests the self-test pieces. Pruefe turns a check's text or any thrown value into a Punkt, and
 * ErgebnisText formats the report. NativeDateien names the required Qt files or throws DateiFehlt
 * for the missing ones, and Schnappschuss lists a folder tree with sizes and times. The last test
 * runs the real program through Starte from several threads at once, each with its own data folder
 * but a shared HOME and XDG_DATA_HOME, and checks that the Trash is left as it was.
 */
#include "FlinkwerkSortello/Selbsttest.h"
#include "Sortello.Kern/Fehler.h"
#include "ProzessHilfe.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace Sortello::App;
using namespace SortelloTest;
namespace K = Sortello::Kern;

TEST(Selbsttest, PruefeMachtAusJedemFehlerEinePunktzeile) {
    // A check that returns gives Ok true, with the returned text as the point's text.
    EXPECT_EQ(Selbsttest::Pruefe("A", [] { return std::string("gut"); }), (Selbsttest::Punkt{"A", true, "gut"}));
    // A thrown Sortello error becomes its type name, a colon and its message.
    EXPECT_EQ(Selbsttest::Pruefe("B", []() -> std::string { throw K::UngueltigeOperation("keine Suche"); }),
              (Selbsttest::Punkt{"B", false, "UngueltigeOperation: keine Suche"}));
    // Standard library exceptions keep their std:: prefix in the text.
    EXPECT_EQ(Selbsttest::Pruefe("C", []() -> std::string { throw std::out_of_range("weg"); }),
              (Selbsttest::Punkt{"C", false, "std::out_of_range: weg"}));
    // Even a thrown value that is no exception yields a failed point instead of escaping Pruefe.
    EXPECT_FALSE(Selbsttest::Pruefe("D", []() -> std::string { throw 42; }).Ok);
    // No descriptor left: said in words, under the type name of an input/output error.
    EXPECT_EQ(Selbsttest::Pruefe("E", []() -> std::string { K::WirfErrno(EMFILE, "/heim"); }),
              (Selbsttest::Punkt{"E", false,
                                 "IoFehler: Sortello hat so viele Dateien offen, wie es darf, und «/heim» liess sich "
                                 "nicht mehr öffnen. Schliess andere Programme und versuch es dann noch einmal."}));
}

TEST(Selbsttest, ErgebnisTextHatKopfPunkteUndUrteil) {
    std::vector<Selbsttest::Punkt> punkte{{"Native Dateien", true, "a, b"}, {"Papierkorb", false, "DateiFehlt: x"}};
    // Each line starts with its status padded to the width of FEHLER. A single failed point makes
    // the verdict NICHT bestanden.
    EXPECT_EQ(Selbsttest::ErgebnisText(punkte, "2025-06-01 14:00:05", "Linux 6.1", "X64"),
              "flinkwerk - Sortello Selbsttest 2025-06-01 14:00:05 (Linux 6.1, X64)\n"
              "OK     Native Dateien: a, b\n"
              "FEHLER Papierkorb: DateiFehlt: x\n"
              "Ergebnis: NICHT bestanden\n");
    // With only the passing point left, the verdict reads bestanden.
    punkte.pop_back();
    EXPECT_EQ(Selbsttest::ErgebnisText(punkte, "t", "s", "a"),
              "flinkwerk - Sortello Selbsttest t (s, a)\nOK     Native Dateien: a, b\nErgebnis: bestanden\n");
}

TEST(Selbsttest, NativeDateienNenntWasFehlt) {
    TempOrdner plugins, qml;
    // With QT_QPA_PLATFORM unset, the xcb plugin is the one required, as the first expectation
    // shows.
    UmgebungsVariable qpa("QT_QPA_PLATFORM", std::nullopt);
    SchreibeDatei(plugins / "platforms/libqxcb.so", "x");
    SchreibeDatei(qml / "QtQuick/qmldir", "x");
    SchreibeDatei(qml / "QtQuick/Controls/qmldir", "x");
    EXPECT_EQ(Selbsttest::NativeDateien(plugins.Pfad(), qml.Pfad()),
              "platforms/libqxcb.so, QtQuick/qmldir, QtQuick/Controls/qmldir");

    // The plugin of the platform Qt is told to use.
    UmgebungsVariable offscreen("QT_QPA_PLATFORM", std::string("offscreen"));
    // Through Pruefe the DateiFehlt becomes text, and its message names only the missing platform
    // plugin.
    auto punkt = Selbsttest::Pruefe("Native Dateien", [&] { return Selbsttest::NativeDateien(plugins.Pfad(), qml.Pfad()); });
    EXPECT_EQ(punkt.Text, "DateiFehlt: Fehlt: platforms/libqoffscreen.so");
    SchreibeDatei(plugins / "platforms/libqoffscreen.so", "x");
    ::unlink((qml / "QtQuick/qmldir").c_str());
    ::unlink((qml / "QtQuick/Controls/qmldir").c_str());
    // The catch checks the message and rethrows, so EXPECT_THROW still sees the type; both missing
    // qmldir files are named in the order of the list.
    EXPECT_THROW(
        {
            try {
                Selbsttest::NativeDateien(plugins.Pfad(), qml.Pfad());
            } catch (const K::DateiFehlt& e) {
                EXPECT_STREQ(e.what(), "Fehlt: QtQuick/qmldir, QtQuick/Controls/qmldir");
                throw;
            }
        },
        K::DateiFehlt);
}

TEST(Selbsttest, NativeDateienDiesesBuilds) {
    UmgebungsVariable qpa("QT_QPA_PLATFORM", std::string("offscreen"));
    EXPECT_EQ(Selbsttest::NativeDateien(), "platforms/libqoffscreen.so, QtQuick/qmldir, QtQuick/Controls/qmldir");
}

TEST(Selbsttest, SchnappschussListetAllesSortiertOhneVerknuepfungenZuFolgen) {
    TempOrdner t;
    SchreibeDatei(t / "b.txt", "12345");
    SchreibeDatei(t / ".versteckt/a", "");
    MachOrdner(t / "leer");
    ASSERT_EQ(::symlink((t / "b.txt").c_str(), (t / "z-link").c_str()), 0);
    ASSERT_EQ(::symlink("/", (t / "wurzel").c_str()), 0);  // never walked into
    // The modification time is set to 0 so that the last field of b.txt's line is a fixed number.
    SetzeGeaendert(t / "b.txt", 0);
    const std::string s = Selbsttest::Schnappschuss(t.Pfad());
    const std::string p = t.Pfad();
    std::vector<std::string> zeilen;
    // Splits on newlines and keeps empty pieces, so a trailing newline would add a seventh, empty
    // line and fail the count.
    for (size_t i = 0; i <= s.size();) {
        size_t j = s.find('\n', i);
        if (j == std::string::npos) j = s.size();
        zeilen.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    ASSERT_EQ(zeilen.size(), 6u) << s;
    // -1 marks folders and links. Neither link is followed: z-link does not get b.txt's size, and
    // nothing under / is listed. Sorting puts '.' before letters.
    EXPECT_TRUE(zeilen[0].starts_with(p + "/.versteckt|-1|"));
    EXPECT_TRUE(zeilen[1].starts_with(p + "/.versteckt/a|0|"));
    // The epoch is 621,355,968,000,000,000 ticks after 1 January of the year 1.
    EXPECT_EQ(zeilen[2], p + "/b.txt|5|621355968000000000");
    EXPECT_TRUE(zeilen[3].starts_with(p + "/leer|-1|"));
    EXPECT_TRUE(zeilen[4].starts_with(p + "/wurzel|-1|"));
    EXPECT_TRUE(zeilen[5].starts_with(p + "/z-link|-1|"));
    // The same tree gives the same text, and a changed file size changes it.
    EXPECT_EQ(Selbsttest::Schnappschuss(t.Pfad()), s);
    SchreibeDatei(t / ".versteckt/a", "x");
    EXPECT_NE(Selbsttest::Schnappschuss(t.Pfad()), s);
}

namespace {

// Lists every path below ordner relative to it, sorted; a folder that cannot be opened gives an
// empty list instead of an exception.
std::vector<std::string> Inhalt(const std::string& ordner) {
    std::vector<std::string> namen;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ordner, ec))
        namen.push_back(e.path().string().substr(ordner.size()));
    std::sort(namen.begin(), namen.end());
    return namen;
}

} // namespace

// Self-tests at once, each with its own data folder, share the user's Trash: each sends its
// sample file through it and back, and afterwards the Trash they had to make is gone whole.
TEST(Selbsttest, ZugleichLassenSieDenPapierkorbWieErWar) {
    SORTELLO_BRAUCHT_EIGENE_SPERRORTE();
    TempOrdner t;
    const std::string xdg = t / "xdg";
    MachOrdner(t / "heim");
    MachOrdner(t / "arbeit");
    const std::map<std::string, std::optional<std::string>> umgebung{
        {"HOME", t / "heim"}, {"XDG_DATA_HOME", xdg}, {"XDG_RUNTIME_DIR", t.Pfad()}};
    // Runs anzahl copies of the program at once, each with a data folder named by the round and
    // index, for example b0 to b2 in round 1. Each copy must exit 0 and report a passing Trash
    // line.
    auto zugleich = [&](int anzahl, const std::string& runde) {
        // Sized before the threads start, so each thread writes only its own slot and nothing
        // reallocates while they run.
        std::vector<Prozess> ergebnisse(static_cast<size_t>(anzahl));
        std::vector<std::thread> faeden;
        for (int i = 0; i < anzahl; ++i)
            faeden.emplace_back([&, i] {
                ergebnisse[static_cast<size_t>(i)] =
                    Starte({"--selbsttest", "--daten", t / (runde + std::to_string(i))}, t / "arbeit", umgebung);
            });
        for (auto& f : faeden) f.join();
        for (const auto& p : ergebnisse) {
            EXPECT_EQ(p.Code, 0) << p.Aus << p.Fehler;
            // The leading newline anchors the match to the start of a line.
            EXPECT_NE(p.Aus.find("\nOK     Papierkorb: "), std::string::npos) << p.Aus;
        }
    };

    // No Trash before: none after, not even an empty part of one. Whether runs overlap is up
    // to the machine: a few rounds make it likely that some do.
    MachOrdner(xdg);
    for (int runde = 0; runde < 3; ++runde) {
        zugleich(3, std::string(1, static_cast<char>('a' + runde)));
        // xdg must stay empty after every round, so any Trash folder the runs made under it must
        // have been removed whole.
        ASSERT_EQ(Inhalt(xdg), std::vector<std::string>{}) << "Runde " << runde;
    }
}
