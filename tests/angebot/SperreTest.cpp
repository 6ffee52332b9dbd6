// One clean-up at a time per user: two processes each moving a different copy of one pair
// never move both, whatever their environments say, a second clean-up waits for the first
// (and can be stopped meanwhile), and the lock files are found from the user id and opened
// safely. Every lock here lies below a temporary folder that stands in for "/" for the lock
// places (in a child process of its own, the real places are moved onto it by bind mounts);
// the machine's runtime folder and the real home are never taken.
#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/Aufraeumsperre.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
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

// A home and a data home with the Trash, and a folder that stands in for "/" for the lock
// places, all temporary.
struct Welt {
    TempOrdner tmp;
    std::string heim = tmp / "heim";
    std::string wurzel = tmp / "wurzel";
    UmgebungsVariable home{"HOME", heim};
    UmgebungsVariable xdg{"XDG_DATA_HOME", tmp / "daten"};
    SperrwurzelSetzen sperrwurzel{wurzel};
    Welt() {
        MachOrdner(heim);
        MachOrdner(tmp / "daten");
        MachOrdner(wurzel);
    }
    // The user's runtime folder below the stand-in root.
    std::string Laufzeit() const { return wurzel + "/run/user/" + std::to_string(::geteuid()); }
};

FundPtr Gefunden(const std::string& pfad) { return SortelloTest::Gefunden(Plattform::LinuxDateiSystem{}, pfad); }

BestaetigungPtr Bestaetigt(std::vector<Posten> posten) {
    auto auftrag = AufraeumAuftrag::Neu(std::move(posten));
    return auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), true);
}

} // namespace

// Two processes of one user, each with one copy of the same pair ticked, started with
// different runtime and data folders (as su, ssh or another desktop start them), confirm at
// the same moment: one of them moves its copy, the other finds no other copy left and keeps
// its own. Also when the user's runtime folder appears or vanishes between their starts (a
// login session beginning or ending): one holds the lock in two places, the other in one.
TEST(Sperre, ZweiProzesseLassenImmerEineKopie) {
    Welt w;
    enum class Laufzeit { Da, Erscheint, Verschwindet };
    struct Fall {
        const char* was;
        Laufzeit laufzeit;
    } faelle[] = {
        {"Laufzeitordner da", Laufzeit::Da},
        {"Laufzeitordner erscheint zwischen den Starts", Laufzeit::Erscheint},
        {"Laufzeitordner verschwindet zwischen den Starts", Laufzeit::Verschwindet},
    };
    constexpr int kRunden = 20;
    for (const auto& fall : faelle) {
        int verschobenGesamt = 0;
        for (int runde = 0; runde < kRunden; ++runde) {
            SCOPED_TRACE(std::string(fall.was) + ", Runde " + std::to_string(runde));
            std::filesystem::remove_all(w.wurzel + "/run");
            if (fall.laufzeit != Laufzeit::Erscheint) {
                MachOrdner(w.Laufzeit());
                ASSERT_EQ(::chmod(w.Laufzeit().c_str(), 0700), 0);
            }
            const std::string name = std::to_string(static_cast<int>(fall.laufzeit)) + "-" + std::to_string(runde);
            const std::string a = w.heim + "/Documents/r" + name + "/bericht.pdf";
            const std::string b = w.heim + "/Downloads/r" + name + "/bericht.pdf";
            SchreibeDatei(a, "derselbe Inhalt " + name);
            SchreibeDatei(b, "derselbe Inhalt " + name);
            auto fa = Gefunden(a), fb = Gefunden(b);
            auto gruppe = Gruppe({fa, fb});

            int tor[2], bereit[2];
            ASSERT_EQ(::pipe(tor), 0);
            ASSERT_EQ(::pipe(bereit), 0);
            pid_t kinder[2];
            for (int k = 0; k < 2; ++k) {
                // Between the two starts the runtime folder comes or goes.
                if (k == 1 && fall.laufzeit == Laufzeit::Erscheint) {
                    MachOrdner(w.Laufzeit());
                    ASSERT_EQ(::chmod(w.Laufzeit().c_str(), 0700), 0);
                }
                if (k == 1 && fall.laufzeit == Laufzeit::Verschwindet) std::filesystem::remove_all(w.Laufzeit());
                std::fflush(stdout);
                std::fflush(stderr);
                kinder[k] = ::fork();
                ASSERT_GE(kinder[k], 0);
                if (kinder[k] == 0) {
                    int code = 99;
                    try {
                        ::close(tor[1]);
                        ::close(bereit[0]);
                        // Each with runtime and data folders of its own, or none at all.
                        const std::string eigen = w.tmp / ("prozess" + std::to_string(k));
                        MachOrdner(eigen + "/laufzeit");
                        ::chmod((eigen + "/laufzeit").c_str(), 0700);
                        if (k == 0) {
                            ::setenv("XDG_RUNTIME_DIR", (eigen + "/laufzeit").c_str(), 1);
                        } else {
                            ::unsetenv("XDG_RUNTIME_DIR");
                        }
                        ::setenv("XDG_DATA_HOME", (eigen + "/daten").c_str(), 1);
                        auto beweis = Bestaetigt({Posten{k == 0 ? fa : fb, Bereich::Duplikate, gruppe}});
                        Plattform::LinuxDateiSystem ds;
                        Plattform::FreedesktopPapierkorb korb;
                        Schutzregeln regeln(w.heim);
                        // The places are found when the job is made, as in the window.
                        Aufraeumsperre sperre;
                        char c = 1;
                        while (::write(bereit[1], &c, 1) < 0 && errno == EINTR) {
                        }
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
                char c;
                while (::read(bereit[0], &c, 1) < 0 && errno == EINTR) {
                }
            }
            ::close(tor[0]);
            ::close(tor[1]);
            ::close(bereit[0]);
            ::close(bereit[1]);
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
        EXPECT_EQ(verschobenGesamt, kRunden) << fall.was;
    }
}

TEST(Sperre, ZweiteWartetBisDieErsteFreigibt) {
    Welt w;
    Aufraeumsperre erste, zweite;
    ASSERT_EQ(erste.Pfade(), zweite.Pfade());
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

// The places follow from the user id alone: the account's home from the password database
// always, the runtime folder "<root>/<uid>" only while it is a real folder of the user that
// nobody else may write to. The environment changes nothing.
TEST(Sperre, OrteFolgenAusDerBenutzerkennung) {
    TempOrdner tmp;
    const std::string uid = std::to_string(::geteuid());
    const std::string wurzel = tmp / "run-user", laufzeit = wurzel + "/" + uid, konto = tmp / "konto";
    const std::string imHeim = konto + "/.local/share/FlinkwerkSortello/Aufraeumen.lock";
    const std::string inLaufzeit = laufzeit + "/FlinkwerkSortello-Aufraeumen.lock";
    MachOrdner(tmp / "anderswo");
    struct Fall {
        const char* was;
        std::function<void()> anlegen;
        bool mitKonto;
        std::vector<std::string> erwartet;
    } faelle[] = {
        {"kein Laufzeitordner", [] {}, true, {imHeim}},
        {"eigener Laufzeitordner", [&] { MachOrdner(laufzeit); ::chmod(laufzeit.c_str(), 0700); }, true,
         {imHeim, inLaufzeit}},
        {"Laufzeitordner ist eine Verknüpfung",
         [&] {
             MachOrdner(wurzel);
             ASSERT_EQ(::symlink((tmp / "anderswo").c_str(), laufzeit.c_str()), 0);
         },
         true, {imHeim}},
        {"Gruppe darf schreiben", [&] { MachOrdner(laufzeit); ::chmod(laufzeit.c_str(), 0770); }, true, {imHeim}},
        {"alle dürfen schreiben", [&] { MachOrdner(laufzeit); ::chmod(laufzeit.c_str(), 01777); }, true, {imHeim}},
        {"Laufzeitordner ist eine Datei", [&] { SchreibeDatei(laufzeit, ""); }, true, {imHeim}},
        {"kein Konto", [&] { MachOrdner(laufzeit); ::chmod(laufzeit.c_str(), 0700); }, false, {inLaufzeit}},
        {"weder noch", [] {}, false, {}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        std::filesystem::remove_all(wurzel);
        f.anlegen();
        Aufraeumsperre::Orte orte{wurzel, f.mitKonto ? std::optional<std::string>(konto) : std::nullopt};
        EXPECT_EQ(Aufraeumsperre::Sperrdateien("Aufraeumen", orte), f.erwartet);
        // Whatever the environment says.
        UmgebungsVariable runtime("XDG_RUNTIME_DIR", tmp / "anderswo");
        UmgebungsVariable xdg("XDG_DATA_HOME", tmp / "anderswo");
        UmgebungsVariable home("HOME", tmp / "anderswo");
        EXPECT_EQ(Aufraeumsperre::Sperrdateien("Aufraeumen", orte), f.erwartet);
        if (f.erwartet.empty()) {
            EXPECT_THROW(Aufraeumsperre(f.erwartet).Nehmen(), IoFehler);
        }
    }
    // A folder of another user is never used (only root can make one here).
    if (::geteuid() == 0) {
        std::filesystem::remove_all(wurzel);
        MachOrdner(laufzeit);
        ASSERT_EQ(::chmod(laufzeit.c_str(), 0700), 0);
        ASSERT_EQ(::chown(laufzeit.c_str(), 4242, 4242), 0);
        EXPECT_EQ(Aufraeumsperre::Sperrdateien("Aufraeumen", {wurzel, konto}), std::vector<std::string>{imHeim});
    }

    // The process's own places: "/run/user" and the account's home from the password
    // database, whatever the environment says; in a test program below its stand-in for "/".
    const auto echtesKonto = Plattform::KontoHeim(::geteuid());
    ASSERT_TRUE(echtesKonto) << "dieser Benutzer hat keinen Eintrag im Kontoverzeichnis";
    UmgebungsVariable alteVariable("SORTELLO_SPERRWURZEL", tmp / "anderswo");
    UmgebungsVariable home("HOME", tmp / "anderswo");
    UmgebungsVariable runtime("XDG_RUNTIME_DIR", tmp / "anderswo");
    {
        SperrwurzelSetzen echt(std::nullopt);
        const auto standard = Aufraeumsperre::Orte::Standard();
        EXPECT_EQ(standard.LaufzeitWurzel, "/run/user");
        EXPECT_EQ(standard.Kontoheim, echtesKonto);
    }
    {
        SperrwurzelSetzen ersatz(tmp / "stellvertreter");
        const auto standard = Aufraeumsperre::Orte::Standard();
        EXPECT_EQ(standard.LaufzeitWurzel, tmp / "stellvertreter/run/user");
        EXPECT_EQ(standard.Kontoheim,
                  *echtesKonto == "/" ? tmp / "stellvertreter" : tmp / "stellvertreter" + *echtesKonto);
    }

    // The folders of the home's place are made, the file with mode 0600.
    Aufraeumsperre sperre(Aufraeumsperre::Sperrdateien("Aufraeumen", {wurzel, konto}));
    ASSERT_TRUE(sperre.Nehmen());
    struct stat st {};
    ASSERT_EQ(::stat(imHeim.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A job holds every place, in the given order: another job waits for it whichever of the
// places it shares, and two jobs holding both never wait for each other. A place that cannot
// be made is done without while another is held; an unsafe one stops the job.
TEST(Sperre, HaeltJedenOrtInFesterReihenfolge) {
    TempOrdner tmp;
    const std::string heim = tmp / "heim.lock", lauf = tmp / "lauf.lock";
    Aufraeumsperre beide({heim, lauf});
    ASSERT_TRUE(beide.Nehmen());
    for (const auto& pfade : {std::vector<std::string>{heim}, std::vector<std::string>{lauf},
                              std::vector<std::string>{heim, lauf}}) {
        Aufraeumsperre andere(pfade);
        std::stop_source stop;
        std::atomic<bool> wartet{false};
        auto versuch = std::async(std::launch::async, [&] { return andere.Nehmen(stop.get_token(), [&](bool an) {
                                                               if (an) wartet = true;
                                                           }); });
        for (int i = 0; i < 4000 && !wartet; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(wartet) << pfade.size();
        stop.request_stop();
        ASSERT_EQ(versuch.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_FALSE(versuch.get());
        EXPECT_FALSE(andere.Gehalten());
    }
    beide.Freigeben();

    // Two jobs over both places, again and again at once: each ends, none waits for ever.
    std::atomic<int> fertig{0};
    std::vector<std::thread> faeden;
    for (int k = 0; k < 2; ++k)
        faeden.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                Aufraeumsperre s({heim, lauf});
                if (s.Nehmen()) ++fertig;
            }
        });
    for (auto& f : faeden) f.join();
    EXPECT_EQ(fertig, 400);

    // The home's place cannot be made (a file where its folder belongs): the other will do.
    SchreibeDatei(tmp / "datei", "");
    const std::string unmachbar = tmp / "datei/FlinkwerkSortello/Aufraeumen.lock";
    Aufraeumsperre ohneHeim({unmachbar, lauf});
    ASSERT_TRUE(ohneHeim.Nehmen());
    EXPECT_TRUE(ohneHeim.Gehalten());
    // It holds that one: a job there gives up at once when it may not wait.
    std::stop_source gestoppt;
    gestoppt.request_stop();
    Aufraeumsperre nurLauf({lauf});
    EXPECT_FALSE(nurLauf.Nehmen(gestoppt.get_token()));
    ohneHeim.Freigeben();
    // Without any other place, the job cannot start.
    EXPECT_THROW(Aufraeumsperre({unmachbar}).Nehmen(), Fehler);

    // A link at one place stops the job even though the other is fine, and nothing stays held.
    const std::string link = tmp / "link.lock";
    ASSERT_EQ(::symlink(lauf.c_str(), link.c_str()), 0);
    Aufraeumsperre mitLink({heim, link});
    EXPECT_THROW(mitLink.Nehmen(), ZugriffVerweigert);
    EXPECT_FALSE(mitLink.Gehalten());
    Aufraeumsperre danach({heim});
    EXPECT_TRUE(danach.Nehmen(std::stop_token{}));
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

// The real places, as a program that knows no stand-in takes them: in a child process whose
// real places are moved onto this test program's, a lock taken there is the one the test code
// takes below its stand-in, whatever the child's environment says.
TEST(Sperre, EchteOrteSindDieDesTestprogramms) {
    SORTELLO_BRAUCHT_EIGENE_SPERRORTE();
    const Sperrorte orte;
    ASSERT_TRUE(orte.Moeglich()) << orte.Warum();
    const auto konto = Plattform::KontoHeim(::geteuid());
    ASSERT_TRUE(konto);
    TempOrdner anderswo;
    int tor[2], bereit[2];
    ASSERT_EQ(::pipe(tor), 0);
    ASSERT_EQ(::pipe(bereit), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        int code = 0;
        ::close(tor[1]);
        ::close(bereit[0]);
        if (!orte.Umleiten()) ::_exit(90);
        SperrwurzelSetzen echt(std::nullopt);
        ::setenv("SORTELLO_SPERRWURZEL", anderswo.Pfad().c_str(), 1);
        ::setenv("HOME", anderswo.Pfad().c_str(), 1);
        Aufraeumsperre sperre;
        if (sperre.Pfade().empty() || sperre.Pfade()[0] != *konto + "/.local/share/FlinkwerkSortello/Aufraeumen.lock")
            code = 91;
        if (code == 0 && !sperre.Nehmen()) code = 92;
        char c = 1;
        (void)!::write(bereit[1], &c, 1);
        while (::read(tor[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(code);
    }
    ::close(tor[0]);
    ::close(bereit[1]);
    char c;
    ASSERT_EQ(::read(bereit[0], &c, 1), 1);
    // While the child holds it, the test's own lock is taken: a job here may not start.
    {
        Aufraeumsperre hier;
        std::stop_source gestoppt;
        gestoppt.request_stop();
        EXPECT_FALSE(hier.Nehmen(gestoppt.get_token()));
        // The file it locked lies below the stand-in, where the real home's would be.
        EXPECT_TRUE(Da(Sperrwurzel() + *konto + "/.local/share/FlinkwerkSortello/Aufraeumen.lock"));
    }
    ::close(tor[1]);
    int status = 0;
    while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(bereit[0]);
    EXPECT_EQ(ZahlDerEintraege(anderswo.Pfad()), 0u);
    Aufraeumsperre danach;
    EXPECT_TRUE(danach.Nehmen());
}
