// Reading an iPhone backup's Info.plist.
#include "Sortello.Kern/BackupInfo.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Plist.h"
#include "Sortello.Kern/Suche.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace Sortello::Kern;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;

// The property list the sample home writes (247 characters).
const std::string kMuster =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>Device Name</key><string>iPhone von Muster</string>"
    "<key>Last Backup Date</key><date>2024-03-02T18:12:00Z</date><key>Product Name</key>"
    "<string>iPhone 12</string></dict></plist>\n";

TEST(BackupInfo, LiestGeraetUndDatum) {
    TempOrdner temp;
    ASSERT_EQ(kMuster.size(), 247u);
    SchreibeDatei(temp / "b/Info.plist", kMuster);
    auto a = Suche::BackupInfo(temp / "b");
    EXPECT_EQ(a.Geraet, "iPhone von Muster");
    EXPECT_EQ(a.Datum, Zeit::AusUtc(2024, 3, 2, 18, 12, 0));
}

TEST(BackupInfo, NichtsBeiFehlenderOderUnlesbarerDatei) {
    TempOrdner temp;
    const std::pair<const char*, std::string> faelle[] = {
        {"binäre Liste", std::string("bplist00\xd1\x01\x02", 11)},
        {"kaputtes XML", "<plist><dict><key>Device Name</key><string>iPhone</string>"},
        {"ohne dict", "<plist><array><string>x</string></array></plist>"},
        {"leer", ""},
    };
    EXPECT_EQ(Suche::BackupInfo(temp / "fehlt"), Suche::BackupAngaben{});
    for (const auto& [wie, inhalt] : faelle) {
        SchreibeDatei(temp / "b/Info.plist", inhalt);
        EXPECT_EQ(Suche::BackupInfo(temp / "b"), Suche::BackupAngaben{}) << wie;
    }
    // A link is never followed.
    SchreibeDatei(temp / "ziel.plist", kMuster);
    SortelloTest::MachOrdner(temp / "c");
    ASSERT_EQ(::symlink((temp / "ziel.plist").c_str(), (temp / "c/Info.plist").c_str()), 0);
    EXPECT_EQ(Suche::BackupInfo(temp / "c"), Suche::BackupAngaben{});
}

// A device name wrapped in n further elements: plist, dict and string make three levels more.
std::string Verschachtelt(int n) {
    std::string auf, zu;
    for (int i = 0; i < n; ++i) {
        auf += "<b>";
        zu += "</b>";
    }
    return "<plist><dict><key>Device Name</key><string>" + auf + "Tief" + zu +
           "</string><key>Last Backup Date</key><date>2024-03-02T18:12:00Z</date></dict></plist>";
}

TEST(BackupInfo, TiefVerschachtelteDateiIstUnlesbar) {
    TempOrdner temp;
    struct Fall {
        int tiefe;
        bool lesbar;
    } faelle[] = {
        {10, true},
        {Plist::kHoechstTiefe - 3, true},
        {Plist::kHoechstTiefe - 2, false},
        {100000, false}, // some 700 KB; collecting its text by recursion overflowed the stack
    };
    for (auto f : faelle) {
        SchreibeDatei(temp / "b/Info.plist", Verschachtelt(f.tiefe));
        auto a = Suche::BackupInfo(temp / "b");
        if (f.lesbar) {
            EXPECT_EQ(a.Geraet, "Tief") << f.tiefe;
            EXPECT_EQ(a.Datum, Zeit::AusUtc(2024, 3, 2, 18, 12, 0)) << f.tiefe;
        } else {
            EXPECT_EQ(a, Suche::BackupAngaben{}) << f.tiefe;
        }
    }
    // The same bound holds for an app's Info.plist.
    SchreibeDatei(temp / "X.app/Contents/Info.plist",
                  "<plist><dict><key>CFBundleIdentifier</key><string>com.x.tief</string>"
                  "<key>Tief</key>" + Verschachtelt(100000) + "</dict></plist>");
    EXPECT_EQ(Plattform::Nativ::BundleKennung(temp / "X.app"), std::nullopt);
    SchreibeDatei(temp / "X.app/Contents/Info.plist",
                  "<plist><dict><key>CFBundleIdentifier</key><string>com.x.tief</string>"
                  "<key>Tief</key>" + Verschachtelt(10) + "</dict></plist>");
    EXPECT_EQ(Plattform::Nativ::BundleKennung(temp / "X.app"), "com.x.tief");
}

TEST(BackupInfo, PaareInDerReihenfolge) {
    TempOrdner temp;
    SchreibeDatei(temp / "b/Info.plist",
                  "<plist><dict>"
                  "<key>Last Backup Date</key><date>2023-01-01T00:00:00+02:00</date>"
                  "<!-- Kommentar --><key>Device Name</key><string>Erstes</string>"
                  "<key>Device Name</key><string>Zweites &amp; Letztes</string>"
                  "<key>Last Backup Date</key><date>kein Datum</date>"
                  "<string>Last Backup Date</string><date>2020-01-01T00:00:00Z</date>"
                  "<key>Device Name</key></dict></plist>");
    auto a = Suche::BackupInfo(temp / "b");
    EXPECT_EQ(a.Geraet, "Zweites & Letztes");
    EXPECT_EQ(a.Datum, Zeit::AusUtc(2022, 12, 31, 22, 0, 0));
}

// Surrounding whitespace is ignored, a missing zone counts as UTC, seconds may be left out and
// fractions are dropped. An offset is subtracted to reach UTC, so 18:12 at -05:30 is 23:42, and
// 01:00 at +0200 or +02 is 23:00 the day before. Impossible days, months or hours, trailing
// characters, other formats and the empty string give nullopt.
TEST(IsoDatum, Formen) {
    const std::pair<const char*, std::optional<Zeitpunkt>> faelle[] = {
        {"2024-03-02T18:12:00Z", Zeit::AusUtc(2024, 3, 2, 18, 12, 0)},
        {" 2024-03-02T18:12:00Z\n", Zeit::AusUtc(2024, 3, 2, 18, 12, 0)},
        {"2024-03-02T18:12:00", Zeit::AusUtc(2024, 3, 2, 18, 12, 0)},
        {"2024-03-02T18:12", Zeit::AusUtc(2024, 3, 2, 18, 12, 0)},
        {"2024-03-02 18:12:00.750Z", Zeit::AusUtc(2024, 3, 2, 18, 12, 0)},
        {"2024-03-02T18:12:00-05:30", Zeit::AusUtc(2024, 3, 2, 23, 42, 0)},
        {"2024-03-02T01:00:00+0200", Zeit::AusUtc(2024, 3, 1, 23, 0, 0)},
        {"2024-03-02T01:00:00+02", Zeit::AusUtc(2024, 3, 1, 23, 0, 0)},
        {"2024-03-02", Zeit::AusUtc(2024, 3, 2)},
        {"2024-02-30T00:00:00Z", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-03-02T24:00:00Z", std::nullopt},
        {"2024-03-02T18:12:00Zx", std::nullopt},
        {"2.3.2024", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, erwartet] : faelle) EXPECT_EQ(IsoDatum(text), erwartet) << text;
}

} // namespace
