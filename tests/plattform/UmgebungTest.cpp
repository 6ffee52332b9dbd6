/*
 * Checks that Umgebung::FuerDiesenComputer builds the Linux service for each role, both when no
 * home is given and when a sample home is passed in. The drives service measures the home the
 * search looks in. The access service and the Trash keep to HOME and XDG_DATA_HOME. A copy of an
 * Umgebung compares equal to it, a second build does not, and building the services creates
 * nothing on disk.
 */
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxApps.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Plattform/LinuxLaufwerke.h"
#include "Sortello.Kern/Plattform/LinuxZugriff.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Sortello::Kern::Plattform;
using SortelloTest::TempOrdner;
using SortelloTest::UmgebungsVariable;

TEST(Umgebung, FuerDiesenComputerMitEchtemOderMusterHeim) {
    TempOrdner t;
    SortelloTest::MachOrdner(t / "heim");
    // Both variables are set only for this test, and the data folder is never created here, so the
    // check at the end shows that none of the services made it.
    UmgebungsVariable home("HOME", t / "heim");
    UmgebungsVariable daten("XDG_DATA_HOME", t / "daten");

    struct Fall {
        std::optional<std::string> heim;
        std::string suchHeim;
    } faelle[] = {{std::nullopt, t / "heim"}, {std::string("/tmp/muster"), "/tmp/muster"}};
    for (const auto& f : faelle) {
        auto u = Umgebung::FuerDiesenComputer(f.heim);
        EXPECT_EQ(u.Heim, f.suchHeim);
        ASSERT_TRUE(std::dynamic_pointer_cast<LinuxDateiSystem>(u.Dateien));
        ASSERT_TRUE(std::dynamic_pointer_cast<LinuxApps>(u.Apps));
        auto korb = std::dynamic_pointer_cast<FreedesktopPapierkorb>(u.Papierkorb);
        auto laufwerke = std::dynamic_pointer_cast<LinuxLaufwerke>(u.Laufwerke);
        auto zugriff = std::dynamic_pointer_cast<LinuxZugriff>(u.Zugriff);
        ASSERT_TRUE(korb && laufwerke && zugriff);
        // The start-up volume is measured where the search looks; the Trash and the openers
        // stay with the real user.
        EXPECT_EQ(laufwerke->Heim(), f.suchHeim);
        // Even with a sample home, the access service reports the HOME set above.
        EXPECT_EQ(zugriff->Heim(), t / "heim");
        EXPECT_EQ(korb->HeimPapierkorb(), t / "daten/Trash");

        Umgebung kopie = u;
        EXPECT_EQ(kopie, u);
        EXPECT_NE(Umgebung::FuerDiesenComputer(f.heim), u); // services compare by identity
    }
    // Making the services touches nothing on disk.
    EXPECT_TRUE(std::filesystem::is_empty(t / "heim"));
    EXPECT_FALSE(std::filesystem::exists(t / "daten"));
}
