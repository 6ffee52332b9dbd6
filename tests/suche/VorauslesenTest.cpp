// The walk reads folders ahead on helper threads, but only through a view that declares it can
// be; the same view without that is read one folder at a time. Both walks of one real tree must
// keep the same finds, in the same order, with the same counters.
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Suche.h"
#include "gemeinsam/TestHilfen.h"
#include "gemeinsam/Weiterleitend.h"
#include "suche/SucheHilfen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace Sortello::Kern;
using SortelloTest::MachOrdner;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;
using SortelloTest::UmgebungsVariable;

namespace {

struct Lauf {
    std::vector<std::string> kandidaten, downloads, installer, ohneZugriff;
    int64_t dateien = 0, bytes = 0, hardlinks = 0;
    int32_t entwicklung = 0;
    bool operator==(const Lauf&) const = default;
};

// A find with the facts it was made from and where it lies.
std::string Beschrieben(const Fund& f) {
    return f.Pfad + " " + std::to_string(f.Groesse) + " " + std::to_string(f.Inode) + " " + f.Ort.Text() + " " +
           std::to_string(f.ElternInode);
}

Lauf Durchgehen(std::shared_ptr<Plattform::IDateiSystem> ds, const std::string& heim) {
    SortelloTest::Testumgebung umgebung;
    umgebung.dateien = std::move(ds);
    Einstellungen e;
    e.DuplikateAb = 1;
    Suche suche(umgebung.Umgebung(heim), e);
    Suchergebnis ergebnis;
    std::vector<FundPtr> kandidaten;
    suche.Durchgehen({heim, "/", "", false}, ergebnis, kandidaten, {}, {});
    Lauf l;
    for (const auto& f : kandidaten) l.kandidaten.push_back(Beschrieben(*f));
    for (const auto& f : ergebnis.Downloads) l.downloads.push_back(f->Pfad);
    for (const auto& f : ergebnis.Installer) l.installer.push_back(f->Pfad);
    l.ohneZugriff = ergebnis.OhneZugriff;
    l.dateien = suche.Dateien();
    l.bytes = suche.Bytes();
    l.hardlinks = ergebnis.Hardlinks;
    l.entwicklung = ergebnis.Entwicklungsordner;
    return l;
}

} // namespace

TEST(Vorauslesen, GleicheFundeInGleicherReihenfolge) {
    TempOrdner t;
    const std::string heim = t / "heim";
    UmgebungsVariable home{"HOME", heim};
    UmgebungsVariable xdg{"XDG_DATA_HOME", t / "daten"};
    // Deep and wide: many small folders, one folder too large to have its facts read ahead, hidden
    // files, installers, downloads, a project, a link and a hard link.
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 5; ++b)
            for (int c = 0; c < 4; ++c) {
                const std::string o = heim + "/Documents/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" +
                                      std::to_string(c);
                for (int d = 0; d < 3; ++d)
                    SchreibeDatei(o + "/f" + std::to_string(d) + ".txt", std::string(1 + d + c, 'x'));
                SchreibeDatei(o + "/.versteckt", "v");
            }
    for (int i = 0; i < 16'400; ++i) SchreibeDatei(heim + "/Viele/n" + std::to_string(i), std::string(1 + i % 7, 'y'));
    SchreibeDatei(heim + "/Downloads/alt.zip", "zip");
    SchreibeDatei(heim + "/Downloads/tief/Setup.DMG", "dmg");
    SchreibeDatei(heim + "/Documents/setup.exe", "exe");
    SchreibeDatei(heim + "/Projekt/package.json", "{}");
    SchreibeDatei(heim + "/Projekt/src/x.js", "x");
    SchreibeDatei(heim + "/Documents/ziel", "ziel");
    ASSERT_EQ(::symlink((heim + "/Documents/ziel").c_str(), (heim + "/Documents/link").c_str()), 0);
    ASSERT_EQ(::link((heim + "/Documents/ziel").c_str(), (heim + "/Documents/zweiter").c_str()), 0);
    MachOrdner(heim + "/Leer");

    const Lauf voraus = Durchgehen(std::make_shared<Plattform::LinuxDateiSystem>(), heim);
    auto einzelnGelesen = std::make_shared<SortelloTest::Gemeinsam::Weiterleitend>();
    einzelnGelesen->AndereFaehigkeiten = Plattform::IDateiSystem::Faehigkeiten{};
    const Lauf einzeln = Durchgehen(einzelnGelesen, heim);
    EXPECT_EQ(voraus.kandidaten.size(), 6u * 5 * 4 * 3 + 16'400 + 3);
    EXPECT_EQ(voraus.entwicklung, 1);
    EXPECT_EQ(voraus.hardlinks, 2);
    EXPECT_EQ(voraus.installer, std::vector<std::string>{heim + "/Documents/setup.exe"});
    EXPECT_EQ(voraus.kandidaten, einzeln.kandidaten);
    EXPECT_TRUE(voraus == einzeln);
}
