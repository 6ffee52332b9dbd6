// One clean-up at a time per user: two processes each moving a different copy of one pair
// never move both, a second clean-up waits for the first (and can be stopped meanwhile), and
// the lock file is found and opened safely. Every lock here lies in a temporary folder that
// XDG_RUNTIME_DIR points to; the machine's own is never taken.
#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/Aufraeumsperre.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "angebot/Fakes.h"
#include "gemeinsam/Gefunden.h"
#include "gemeinsam/Schranke.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

using namespace SortelloTest;
using namespace Sortello::Kern;
using Plattform::Aufraeumsperre;

namespace {

bool Da(const std::string& pfad) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(pfad, ec));
}

// A home, a data home with the Trash and a runtime folder, all temporary.
struct Welt {
    TempOrdner tmp;
    std::string heim = tmp / "heim";
    std::string laufzeit = tmp / "laufzeit";
    UmgebungsVariable home{"HOME", heim};
    UmgebungsVariable xdg{"XDG_DATA_HOME", tmp / "daten"};
    UmgebungsVariable runtime{"XDG_RUNTIME_DIR", laufzeit};
    Welt() {
        MachOrdner(heim);
        MachOrdner(tmp / "daten");
        MachOrdner(laufzeit);
        ::chmod(laufzeit.c_str(), 0700);
    }
};

FundPtr Gefunden(const std::string& pfad) { return SortelloTest::Gefunden(Plattform::LinuxDateiSystem{}, pfad); }

BestaetigungPtr Bestaetigt(std::vector<Posten> posten) {
    auto auftrag = AufraeumAuftrag::Neu(std::move(posten));
    return auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), true);
}

} // namespace

// Two processes, each with one copy of the same pair ticked, confirm at the same moment:
// one of them moves its copy, the other finds no other copy left and keeps its own.
TEST(Sperre, ZweiProzesseLassenImmerEineKopie) {
    Welt w;
    constexpr int kRunden = 50;
    int verschobenGesamt = 0;
    for (int runde = 0; runde < kRunden; ++runde) {
        SCOPED_TRACE("Runde " + std::to_string(runde));
        const std::string a = w.heim + "/Documents/r" + std::to_string(runde) + "/bericht.pdf";
        const std::string b = w.heim + "/Downloads/r" + std::to_string(runde) + "/bericht.pdf";
        SchreibeDatei(a, "derselbe Inhalt " + std::to_string(runde));
        SchreibeDatei(b, "derselbe Inhalt " + std::to_string(runde));
        auto fa = Gefunden(a), fb = Gefunden(b);
        auto gruppe = Gruppe({fa, fb});

        int tor[2];
        ASSERT_EQ(::pipe(tor), 0);
        pid_t kinder[2];
        for (int k = 0; k < 2; ++k) {
            std::fflush(stdout);
            std::fflush(stderr);
            kinder[k] = ::fork();
            ASSERT_GE(kinder[k], 0);
            if (kinder[k] == 0) {
                int code = 99;
                try {
                    ::close(tor[1]);
                    auto beweis = Bestaetigt({Posten{k == 0 ? fa : fb, Bereich::Duplikate, gruppe}});
                    Plattform::LinuxDateiSystem ds;
                    Plattform::FreedesktopPapierkorb korb;
                    Schutzregeln regeln(w.heim);
                    Aufraeumsperre sperre;
                    char c;
                    // Both start when the parent closes the gate.
                    while (::read(tor[0], &c, 1) < 0 && errno == EINTR) {
                    }
                    auto bericht = Aufraeumer::InDenPapierkorb(beweis, korb, ds, regeln, nullptr, {}, &sperre);
                    code = static_cast<int>(bericht.Verschoben.size());
                    if (bericht.Verschoben.empty() &&
                        (bericht.Uebersprungen.size() != 1 ||
                         bericht.Uebersprungen[0].Grund != "keine andere Kopie mehr gefunden"))
                        code = 98;
                } catch (...) {
                    code = 97;
                }
                ::_exit(code);
            }
        }
        ::close(tor[0]);
        ::close(tor[1]);
        int verschoben = 0;
        for (pid_t kind : kinder) {
            int status = 0;
            while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
            }
            ASSERT_TRUE(WIFEXITED(status));
            const int code = WEXITSTATUS(status);
            ASSERT_TRUE(code == 0 || code == 1) << code;
            verschoben += code;
        }
        EXPECT_EQ(verschoben, 1);
        EXPECT_NE(Da(a), Da(b)) << "genau eine Kopie bleibt";
        verschobenGesamt += verschoben;
    }
    EXPECT_EQ(verschobenGesamt, kRunden);
}

TEST(Sperre, ZweiteWartetBisDieErsteFreigibt) {
    Welt w;
    Aufraeumsperre erste, zweite;
    ASSERT_EQ(erste.Pfad(), zweite.Pfad());
    ASSERT_TRUE(erste.Nehmen());
    std::atomic<int> wartet{0}, fertigGewartet{0};
    std::atomic<bool> gehabt{false};
    std::thread t([&] {
        gehabt = zweite.Nehmen({}, [&](bool an) { ++(an ? wartet : fertigGewartet); });
    });
    // The second one says it waits, and waits while the first holds on.
    for (int i = 0; i < 4000 && wartet == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(wartet, 1);
    EXPECT_FALSE(gehabt);
    EXPECT_EQ(fertigGewartet, 0);
    erste.Freigeben();
    t.join();
    EXPECT_TRUE(gehabt);
    EXPECT_TRUE(zweite.Gehalten());
    EXPECT_EQ(wartet, 1);
    EXPECT_EQ(fertigGewartet, 1);
    // Now the first one would wait; without waiting to do, nothing is told.
    zweite.Freigeben();
    int gesagt = 0;
    ASSERT_TRUE(erste.Nehmen({}, [&](bool) { ++gesagt; }));
    EXPECT_EQ(gesagt, 0);
}

// A clean-up stopped while it waits for another one moves nothing and gives the lock free.
TEST(Sperre, AbbruchWaehrendDesWartensVerschiebtNichts) {
    Welt w;
    const std::string datei = w.heim + "/Downloads/alt.zip";
    SchreibeDatei(datei, "alt");
    auto beweis = Bestaetigt({Posten{Gefunden(datei), Bereich::Downloads, nullptr}});
    Aufraeumsperre fremd;
    ASSERT_TRUE(fremd.Nehmen());

    Plattform::LinuxDateiSystem ds;
    Plattform::FreedesktopPapierkorb korb;
    Schutzregeln regeln(w.heim);
    Aufraeumsperre sperre;
    std::stop_source stop;
    std::promise<void> wartetSchon;
    auto lauf = std::async(std::launch::async, [&] {
        return Aufraeumer::InDenPapierkorb(beweis, korb, ds, regeln, nullptr, stop.get_token(), &sperre,
                                           [&](bool an) {
                                               if (an) wartetSchon.set_value();
                                           });
    });
    // A failed assertion below must not leave the job waiting for the lock for ever.
    SortelloTest::AmEnde anhalten([&] { stop.request_stop(); });
    ASSERT_EQ(wartetSchon.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    stop.request_stop();
    ASSERT_EQ(lauf.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto bericht = lauf.get();
    EXPECT_TRUE(bericht.Verschoben.empty());
    EXPECT_EQ(bericht.Uebersprungen, (std::vector<Uebersprungen>{{datei, "abgebrochen"}}));
    EXPECT_TRUE(Da(datei));
    EXPECT_FALSE(sperre.Gehalten());
    EXPECT_TRUE(beweis->Verwendet());

    // A job that ran gives the lock back at its end.
    fremd.Freigeben();
    auto zweiter = Bestaetigt({Posten{Gefunden(datei), Bereich::Downloads, nullptr}});
    auto ok = Aufraeumer::InDenPapierkorb(zweiter, korb, ds, regeln, nullptr, {}, &sperre);
    EXPECT_EQ(ok.Verschoben.size(), 1u);
    EXPECT_FALSE(sperre.Gehalten());
    EXPECT_TRUE(fremd.Nehmen());
}

TEST(Sperre, DateiOrtUnabhaengigVomDatenordner) {
    TempOrdner tmp;
    const std::string laufzeit = tmp / "laufzeit", daten = tmp / "daten";
    MachOrdner(laufzeit);
    UmgebungsVariable home("HOME", tmp / "heim");
    UmgebungsVariable xdg("XDG_DATA_HOME", daten);
    {
        UmgebungsVariable runtime("XDG_RUNTIME_DIR", laufzeit);
        EXPECT_EQ(Aufraeumsperre::StandardPfad(), laufzeit + "/FlinkwerkSortello-Aufraeumen.lock");
    }
    struct Fall {
        const char* was;
        std::optional<std::string> runtime;
    } faelle[] = {
        {"nicht gesetzt", std::nullopt},
        {"relativ", std::string("laufzeit")},
        {"kein Ordner", tmp / "fehlt"},
    };
    for (const auto& f : faelle) {
        UmgebungsVariable runtime("XDG_RUNTIME_DIR", f.runtime);
        EXPECT_EQ(Aufraeumsperre::StandardPfad(), daten + "/FlinkwerkSortello/Aufraeumen.lock") << f.was;
    }
    // The default data folder is made when missing, the file with mode 0600.
    UmgebungsVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
    Aufraeumsperre sperre;
    ASSERT_TRUE(sperre.Nehmen());
    struct stat st {};
    ASSERT_EQ(::stat(sperre.Pfad().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(Sperre, OeffnetNurEineEigeneGewoehnlicheDatei) {
    TempOrdner tmp;
    const std::string ziel = tmp / "ziel.txt";
    SchreibeDatei(ziel, "fremd");
    struct Fall {
        const char* was;
        std::function<void(const std::string&)> anlegen;
        bool erlaubt;
    } faelle[] = {
        {"Verknüpfung", [&](const std::string& p) { ASSERT_EQ(::symlink(ziel.c_str(), p.c_str()), 0); }, false},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"Ordner", [](const std::string& p) { MachOrdner(p); }, false},
        {"zu offen", [](const std::string& p) {
             SchreibeDatei(p, "");
             ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         }, true},
        {"neu", [](const std::string&) {}, true},
    };
    int n = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        const std::string pfad = tmp / ("sperre" + std::to_string(n++));
        f.anlegen(pfad);
        Aufraeumsperre sperre(pfad);
        if (!f.erlaubt) {
            EXPECT_THROW(sperre.Nehmen(), Fehler);
            EXPECT_FALSE(sperre.Gehalten());
            continue;
        }
        ASSERT_TRUE(sperre.Nehmen());
        struct stat st {};
        ASSERT_EQ(::lstat(pfad.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(LiesDatei(ziel), "fremd");

    // A file of another user is never taken (only root can make one here).
    if (::geteuid() == 0) {
        const std::string fremde = tmp / "fremde";
        SchreibeDatei(fremde, "");
        ASSERT_EQ(::chmod(fremde.c_str(), 0600), 0);
        ASSERT_EQ(::chown(fremde.c_str(), 4242, 4242), 0);
        Aufraeumsperre sperre(fremde);
        EXPECT_THROW(sperre.Nehmen(), ZugriffVerweigert);
    }
}
