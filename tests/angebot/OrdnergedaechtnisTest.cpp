// What a clean-up job remembers of a folder: one listing while the folder is the same and
// nobody changes what the question is about, a new one as soon as somebody does. Both ways
// of knowing are tried: the kernel's notification (local disks) and the change time alone
// (where changes made elsewhere are never notified).
#include "Sortello.Kern/Plattform/Ordnergedaechtnis.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "angebot/Oeffnungen.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace SortelloTest;
using Sortello::Kern::Schutzregeln;
using Sortello::Kern::Plattform::Ordnergedaechtnis;

namespace {

void Umbenennen(const std::string& von, const std::string& nach) {
    if (std::rename(von.c_str(), nach.c_str()) != 0) throw std::runtime_error("rename " + von);
}

// The change-time clock ticks coarsely: what was done before this is older than what follows.
void UhrWeiter() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

} // namespace

TEST(Ordnergedaechtnis, EinmalGelesenBisJemandEtwasAendertDasZaehlt) {
    for (bool benachrichtigt : {true, false}) {
        SCOPED_TRACE(benachrichtigt ? "mit Benachrichtigung" : "nur Änderungszeit");
        TempOrdner t;
        const std::string ordner = t / "Sammlung", anderswo = t / "anderswo";
        for (int i = 0; i < 20; ++i) SchreibeDatei(ordner + "/d" + std::to_string(i) + ".zip", "x");
        MachOrdner(anderswo);
        UhrWeiter();
        Ordnergedaechtnis g(Schutzregeln::IstProjektMerkmal, benachrichtigt);
        Oeffnungen offen(ordner);

        EXPECT_EQ(g.Haelt(ordner), false);
        EXPECT_EQ(g.Haelt(ordner), false);
        EXPECT_EQ(g.Auflistungen(), 1u);
        EXPECT_EQ(offen.Neu(), 1);

        // Items moved out, as the clean-up does: with notification the answer holds, by the
        // change time alone it cannot.
        for (int i = 0; i < 5; ++i) {
            Umbenennen(ordner + "/d" + std::to_string(i) + ".zip", anderswo + "/d" + std::to_string(i) + ".zip");
            UhrWeiter();
            EXPECT_EQ(g.Haelt(ordner), false);
        }
        EXPECT_EQ(g.Auflistungen(), benachrichtigt ? 1u : 6u);

        // A project marker made, moved in, or taken away by someone else counts at once.
        SchreibeDatei(ordner + "/package.json", "{}");
        EXPECT_EQ(g.Haelt(ordner), true);
        Umbenennen(ordner + "/package.json", anderswo + "/package.json");
        EXPECT_EQ(g.Haelt(ordner), false);
        Umbenennen(anderswo + "/package.json", ordner + "/App.csproj");
        EXPECT_EQ(g.Haelt(ordner), true);
        std::remove((ordner + "/App.csproj").c_str());
        EXPECT_EQ(g.Haelt(ordner), false);

        // Another folder put in the same place is another folder.
        Umbenennen(ordner, t / "alt");
        SchreibeDatei(ordner + "/Cargo.toml", "");
        EXPECT_EQ(g.Haelt(ordner), true);
        EXPECT_EQ(g.Haelt(t / "fehlt"), std::nullopt);
        EXPECT_EQ(g.Haelt(t / "alt"), false);
    }
}

TEST(Ordnergedaechtnis, EinLinkZumOrdnerIstDerOrdner) {
    TempOrdner t;
    SchreibeDatei(t / "echt/go.mod", "");
    ASSERT_EQ(::symlink((t / "echt").c_str(), (t / "link").c_str()), 0);
    Ordnergedaechtnis g(Schutzregeln::IstProjektMerkmal);
    EXPECT_EQ(g.Haelt(t / "link"), true);
    EXPECT_EQ(g.Haelt(t / "echt"), true);
    EXPECT_EQ(g.Auflistungen(), 1u);
}
