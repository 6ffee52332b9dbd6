#include "Sortello.Kern/Plattform/LinuxZugriff.h"
#include "Sortello.Kern/Plattform/Programmort.h"
#include "Sortello.Kern/Plattform/Prozessor.h"
#include "Sortello.Kern/Plattform/Starter.h"
#include "Sortello.Kern/Plattform/Webseite.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace Sortello::Kern::Plattform;
using SortelloTest::TempOrdner;
using Versuche = std::vector<std::vector<std::string>>;

namespace {

// Records each list of alternatives handed to the starter instead of running it. The answer
// callback is ignored, so a service using this never learns whether a command worked. The lambda
// captures this, so the Aufzeichnung must outlive the LinuxZugriff that holds its starter.
struct Aufzeichnung {
    std::vector<Versuche> aufrufe;
    LinuxZugriff::Starter Starter() {
        return [this](const Versuche& v, Starter::Ausgang) { aufrufe.push_back(v); };
    }
};

// Builds the options from a Trash folder and a starter and leaves the last member empty. The
// default Trash path does not exist, which is enough for tests that never open the Trash.
LinuxZugriff::Optionen Mit(LinuxZugriff::Starter starter, std::string papierkorb = "/kein/Papierkorb") {
    return {std::move(papierkorb), std::move(starter), {}};
}

// Far beyond anything these tests wait for: only a hang takes this long, however busy the
// machine.
constexpr auto kHaengt = std::chrono::seconds(30);

// Polls every 10 ms until the file exists and has at least one byte, so a file that is created but
// not yet written does not count. It gives up once max has passed; for example, with 300 ms it
// makes about 30 checks.
bool WarteAufDatei(const std::string& pfad, std::chrono::milliseconds max = kHaengt) {
    auto ende = std::chrono::steady_clock::now() + max;
    struct stat st;
    while (std::chrono::steady_clock::now() < ende) {
        if (::stat(pfad.c_str(), &st) == 0 && st.st_size > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// waitpid with -1 and WNOHANG fails with ECHILD only when this process has no child at all. A
// child that is still running gives 0, and one that has ended but was never reaped gives its pid,
// so both cases count as a child left over.
bool KeinKindUebrig() {
    int status;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

} // namespace

// On Linux the full-access question has no answer (nullopt), and opening the settings starts no
// command at all.
TEST(LinuxZugriff, KeinVollzugriffsTorUndKeineEinstellungen) {
    Aufzeichnung a;
    LinuxZugriff z("/home/echt", Mit(a.Starter()));
    EXPECT_EQ(z.HatVollzugriff(), std::nullopt);
    z.EinstellungenOeffnen();
    EXPECT_TRUE(a.aufrufe.empty());
    EXPECT_EQ(z.Heim(), "/home/echt");
}

TEST(LinuxZugriff, OeffnerGebenJedesArgumentEinzeln) {
    TempOrdner t;
    const std::string korb = t / "Mein Korb/Trash";
    SortelloTest::MachOrdner(korb + "/files");
    Aufzeichnung a;
    LinuxZugriff z("/home/echt", Mit(a.Starter(), korb));
    // The four calls run in this order, so the four records below can be matched to them by index.
    z.WebseiteOeffnen();
    z.PapierkorbOeffnen();
    z.ImOrdnerZeigen("/home/echt/Mein Ordner/it's 100% \"fertig\".txt");
    z.Oeffnen({"xdg-open", "/a b"});
    ASSERT_EQ(a.aufrufe.size(), 4u);
    EXPECT_EQ(a.aufrufe[0], (Versuche{{"xdg-open", "https://flinkwerk.ch"}}));
    EXPECT_EQ(a.aufrufe[1], (Versuche{{"gio", "open", "trash:///"}, {"xdg-open", korb + "/files"}}));
    // The item goes to the file manager's D-Bus ShowItems call as a file URI in which blanks, the
    // quote, the percent sign and double quotes are percent-encoded. If that call fails, the
    // fallback opens the item's parent folder.
    EXPECT_EQ(a.aufrufe[2],
              (Versuche{{"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                         "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                         "['file:///home/echt/Mein%20Ordner/it%27s%20100%25%20%22fertig%22.txt']", "''"},
                        {"xdg-open", "/home/echt/Mein Ordner"}}));
    EXPECT_EQ(a.aufrufe[3], (Versuche{{"xdg-open", "/a b"}}));
}

TEST(LinuxZugriff, ImOrdnerZeigenOeffnetNieDasStueckSelbst) {
    Aufzeichnung a;
    LinuxZugriff z("/h", Mit(a.Starter()));
    // A script, a folder and an item directly under the root are all tried. For /x the fallback
    // opens the root folder.
    for (const char* pfad : {"/h/setup.sh", "/h/Ordner", "/x"}) {
        a.aufrufe.clear();
        z.ImOrdnerZeigen(pfad);
        ASSERT_EQ(a.aufrufe.size(), 1u) << pfad;
        // No argument of any alternative equals the path itself, so the item is never handed to an
        // opener directly.
        for (const auto& befehl : a.aufrufe[0])
            for (const auto& arg : befehl) EXPECT_NE(arg, pfad);
        EXPECT_EQ(a.aufrufe[0].back()[0], "xdg-open");
    }
    // Not a normal path: nothing is started.
    a.aufrufe.clear();
    // A relative path, an empty path or one containing .. is refused before any command is built.
    for (const char* pfad : {"relativ.txt", "", "/h/../x"}) z.ImOrdnerZeigen(pfad);
    EXPECT_TRUE(a.aufrufe.empty());
}

TEST(LinuxZugriff, StarterFehlerDringenNichtDurch) {
    // The starter throws on every call. Each method must catch this, because an exception escaping
    // it would fail the matching EXPECT_NO_THROW.
    LinuxZugriff z("/h", Mit([](const Versuche&, Starter::Ausgang) { throw std::runtime_error("kein Start"); }));
    EXPECT_NO_THROW(z.WebseiteOeffnen());
    EXPECT_NO_THROW(z.PapierkorbOeffnen());
    EXPECT_NO_THROW(z.ImOrdnerZeigen("/h/x"));
    EXPECT_NO_THROW(z.Oeffnen({"x"}));
}

TEST(Starter, StartetOhneShellOhneWartenUndOhneZombie) {
    TempOrdner t;
    const std::string sh = Starter::ProgrammSuchen("sh");
    ASSERT_FALSE(sh.empty());
    // Each argument arrives as it was given: blanks, quotes and $ are not interpreted.
    const std::string ziel = t / "ergebnis";
    // sh -c takes the next argument as $0, so the awkward text arrives as $1 and the target path
    // as $2. If the list were joined into a shell line, the quotes, the blank and $HOME would
    // change the text written.
    Starter::Loslassen({{"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", "a b'c $HOME \"d\"", ziel}});
    ASSERT_TRUE(WarteAufDatei(ziel));
    EXPECT_EQ(SortelloTest::LiesDatei(ziel), "a b'c $HOME \"d\"");
    EXPECT_TRUE(KeinKindUebrig());

    // The next command runs only when the one before failed; a missing program is skipped.
    const std::string zweiter = t / "zweiter";
    const std::string nie = t / "nie";
    // The missing program is skipped, false fails, so the third command runs and writes "ja".
    Starter::Loslassen({{"gibt-es-nicht-sortello"}, {"false"}, {"sh", "-c", "echo ja > \"$0\"", zweiter}});
    // true succeeds, so the command after it must never run and nie must never appear.
    Starter::Loslassen({{"true"}, {"sh", "-c", "echo nein > \"$0\"", nie}});
    ASSERT_TRUE(WarteAufDatei(zweiter));
    // The pause gives a command that was started wrongly time to write before the absence of nie
    // is checked for another 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(WarteAufDatei(nie, std::chrono::milliseconds(300)));

    // A long-running command does not hold the caller: this one runs until the test lets it
    // go, after the call has returned.
    const std::string tor = t / "tor";
    ASSERT_EQ(::mkfifo(tor.c_str(), 0600), 0);
    // cat blocks while opening the FIFO until a writer appears. Loslassen therefore runs on its
    // own thread, and it must return before any writer exists, or the future would not be ready
    // within kHaengt.
    auto aufruf = std::async(std::launch::async, [&] { Starter::Loslassen({{"sh", "-c", "cat \"$0\" >/dev/null", tor}}); });
    const bool zurueck = aufruf.wait_for(kHaengt) == std::future_status::ready;
    // The command reads the FIFO; once it was opened for writing and closed, it ends.
    int fd = -1;
    // Opening a FIFO for writing with O_NONBLOCK fails while no reader has it open, so the loop
    // retries until cat has opened it. Closing the descriptor then gives cat end of file, and the
    // command ends.
    for (auto ende = std::chrono::steady_clock::now() + kHaengt; fd < 0 && std::chrono::steady_clock::now() < ende;) {
        fd = ::open(tor.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    ASSERT_TRUE(zurueck);
    EXPECT_TRUE(KeinKindUebrig());
    // A list made only of a missing program must not leave a child behind either.
    Starter::Loslassen({{"gibt-es-nicht-sortello"}});
    EXPECT_TRUE(KeinKindUebrig());
}

// Where the desktop cannot open trash:/// (no gvfs), "Papierkorb öffnen" asks the file manager
// for the home Trash's "files" folder, through the real starter and stand-ins for the desktop's
// tools; when that fails too, or the folder is not a real one, the failure is told for the
// error log. A link or a missing folder is never handed to the file manager.
TEST(LinuxZugriff, PapierkorbOhneTrashAdresseImDateimanager) {
    // Ordner is a real files folder, Link is a symbolic link to another folder, and Fehlt means no
    // files folder exists.
    enum class Korb { Ordner, Link, Fehlt };
    struct Fall {
        const char* name;
        std::optional<int> gio, xdg; // exit code of the stand-in, none: not installed
        Korb korb;
        bool xdgGefragt;
        const char* meldung; // what the failure report says, none when it is not told
    } faelle[] = {
        {"trash:/// not supported", 1, 0, Korb::Ordner, true, nullptr},
        {"no gio at all", std::nullopt, 0, Korb::Ordner, true, nullptr},
        {"the desktop opens trash:///", 0, 0, Korb::Ordner, false, nullptr},
        {"the file manager fails too", 1, 4, Korb::Ordner, true, "Weder «gio open trash:///» noch «xdg-open "},
        {"no file manager", 1, std::nullopt, Korb::Ordner, false, "Weder «gio open trash:///» noch «xdg-open "},
        {"files is a link", 1, 0, Korb::Link, false, "» ist kein Ordner."},
        {"no files folder", 1, 0, Korb::Fehlt, false, "» ist kein Ordner."},
        {"neither tool", std::nullopt, std::nullopt, Korb::Ordner, false, "Weder"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TempOrdner t;
        // Every case gets a fresh temporary folder, so the record files and the Trash of one case
        // cannot affect the next.
        const std::string bin = t / "bin", korb = t / "daten/Trash", dateien = korb + "/files";
        SortelloTest::MachOrdner(bin);
        SortelloTest::MachOrdner(korb);
        if (f.korb == Korb::Ordner) SortelloTest::MachOrdner(dateien);
        if (f.korb == Korb::Link) {
            SortelloTest::MachOrdner(t / "anderswo");
            ASSERT_EQ(::symlink((t / "anderswo").c_str(), dateien.c_str()), 0);
        }
        if (f.gio) SortelloTest::FalschesProgramm(bin + "/gio", *f.gio, t / "gio.txt", "gio: trash:///: Operation not supported");
        if (f.xdg) SortelloTest::FalschesProgramm(bin + "/xdg-open", *f.xdg, t / "xdg.txt");
        SortelloTest::UmgebungsVariable path("PATH", bin);

        // Shared with the starter's thread, which may still hold it when the test goes on.
        auto ende = std::make_shared<std::promise<bool>>();
        std::mutex sperre;
        std::vector<std::string> meldungen;
        LinuxZugriff::Optionen o;
        o.Papierkorb = korb;
        // The real starter; its answer is passed on and marks the end of the commands.
        o.Start = [&](const Versuche& v, Starter::Ausgang a) {
            Starter::Loslassen(v, [ende, a](bool gelungen) {
                if (a) a(gelungen);
                ende->set_value(gelungen);
            });
        };
        // Failure reports may come from the starter's thread, so they are collected under the
        // mutex.
        o.BeiFehlschlag = [&](const std::string& text) {
            std::lock_guard halt(sperre);
            meldungen.push_back(text);
        };
        LinuxZugriff z("/home/echt", o);
        auto fertig = ende->get_future();
        z.PapierkorbOeffnen();
        ASSERT_EQ(fertig.wait_for(kHaengt), std::future_status::ready);
        const bool gelungen = fertig.get();
        // The run succeeds exactly when no report is expected. For example, in "files is a link",
        // gio exits with 1 and xdg-open is never asked, so the result is false and one report is
        // made.
        EXPECT_EQ(gelungen, f.meldung == nullptr);

        if (f.gio) {
            EXPECT_EQ(SortelloTest::LiesDatei(t / "gio.txt"), "open\ntrash:///\n");
        }
        struct stat st;
        if (f.xdgGefragt) {
            EXPECT_EQ(SortelloTest::LiesDatei(t / "xdg.txt"), dateien + "\n");
        } else {
            EXPECT_NE(::stat((t / "xdg.txt").c_str(), &st), 0) << "the file manager was asked";
        }
        // The lock also covers a report that could still arrive from the starter's thread.
        std::lock_guard halt(sperre);
        if (!f.meldung) {
            EXPECT_TRUE(meldungen.empty()) << meldungen.front();
        } else {
            ASSERT_EQ(meldungen.size(), 1u);
            EXPECT_TRUE(meldungen[0].starts_with("Der Papierkorb lässt sich nicht öffnen: ")) << meldungen[0];
            EXPECT_NE(meldungen[0].find(f.meldung), std::string::npos) << meldungen[0];
            // Every report names the files folder that was meant, including when it is a link or
            // missing.
            EXPECT_NE(meldungen[0].find(dateien), std::string::npos) << meldungen[0];
        }
    }
    EXPECT_TRUE(KeinKindUebrig());
}

// With an answer asked for, the starter tells once how its commands ended: the first that
// succeeds ends them, the later ones never run; a program that is not there is left out.
TEST(Starter, SagtWieDieBefehleEndeten) {
    TempOrdner t;
    const std::string nie = t / "nie";
    struct Fall {
        const char* name;
        Versuche versuche;
        bool gelungen;
    } faelle[] = {
        {"first fails, second succeeds", {{"false"}, {"true"}}, true},
        {"first succeeds, the next never runs", {{"true"}, {"sh", "-c", "echo nein > \"$0\"", nie}}, true},
        {"all fail", {{"false"}, {"sh", "-c", "exit 3"}}, false},
        {"a missing program is left out", {{"gibt-es-nicht-sortello"}, {"true"}}, true},
        {"nothing to start", {{"gibt-es-nicht-sortello"}}, false},
        {"no command", {}, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // The promise is fulfilled only on the first answer, so a second answer cannot throw. The
        // counter then shows that exactly one answer came.
        auto ende = std::make_shared<std::promise<bool>>();
        auto aufrufe = std::make_shared<std::atomic<int>>(0);
        Starter::Loslassen(f.versuche, [ende, aufrufe](bool gelungen) {
            if (++*aufrufe == 1) ende->set_value(gelungen);
        });
        auto antwort = ende->get_future();
        ASSERT_EQ(antwort.wait_for(kHaengt), std::future_status::ready);
        EXPECT_EQ(antwort.get(), f.gelungen);
        EXPECT_EQ(aufrufe->load(), 1);
    }
    struct stat st;
    // nie is checked once after all cases, because only the second case would have written it.
    EXPECT_NE(::stat(nie.c_str(), &st), 0) << "a command after the one that succeeded ran";
    EXPECT_TRUE(KeinKindUebrig());
}

TEST(Starter, ProgrammSuchenNurAusfuehrbar) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "nur-lesbar", "x");
    SortelloTest::SchreibeDatei(t / "werkzeug", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((t / "werkzeug").c_str(), 0755), 0);
    // The relative entry comes first in PATH; the lookup still returns the absolute path in the
    // temporary folder.
    SortelloTest::UmgebungsVariable path("PATH", "relativ:" + t.Pfad());
    EXPECT_EQ(Starter::ProgrammSuchen("werkzeug"), t / "werkzeug");
    // A file that is readable but not executable is not returned, just like a missing one or an
    // empty name.
    EXPECT_EQ(Starter::ProgrammSuchen("nur-lesbar"), "");
    EXPECT_EQ(Starter::ProgrammSuchen("fehlt"), "");
    EXPECT_EQ(Starter::ProgrammSuchen(""), "");
    // A name that is already a path to an executable file comes back unchanged.
    EXPECT_EQ(Starter::ProgrammSuchen(t / "werkzeug"), t / "werkzeug");
}

TEST(Programmort, NurEinBundleAusserhalbDerProgrammeZaehlt) {
    struct Fall {
        const char* programm;
        const char* heim;
        bool ausserhalb;
    } faelle[] = {
        {"/Applications/X.app/Contents/MacOS/X", "/Users/u", false},
        {"/Users/u/Applications/X.app/Contents/MacOS/X", "/Users/u", false},
        {"/Users/u/Downloads/X.app/Contents/MacOS/X", "/Users/u", true},
        {"/usr/local/bin/x", "/Users/u", false},
        {"/APPLICATIONS/X.app/Contents/MacOS/X", "/Users/u", false},
        {"/users/U/applications/X.APP/contents/macos/X", "/Users/u", false},
        {"/Users/u/ApplicationsX/X.app/Contents/MacOS/X", "/Users/u", true},
        {"", "/Users/u", false},
        {"/home/anna/bin/FlinkwerkSortello", "/home/anna", false},
    };
    // The cases show that folder names are compared regardless of letter case, that an
    // Applications folder in the home counts as inside, that a prefix such as ApplicationsX does
    // not, and that a path outside a bundle or an empty path is never counted as outside.
    for (auto f : faelle) EXPECT_EQ(Programmort::AusserhalbProgramme(f.programm, f.heim), f.ausserhalb) << f.programm;
    auto eigener = Programmort::EigenerPfad();
    ASSERT_TRUE(eigener);
    // This test binary's own path is expected to contain test_plattform.
    EXPECT_NE(eigener->find("test_plattform"), std::string::npos) << *eigener;
}

TEST(Prozessor, NieUebersetzt) { EXPECT_FALSE(Prozessor::LaeuftUeberRosetta()); }

TEST(Webseite, SichereAdresseUndHost) {
    EXPECT_TRUE(Webseite.starts_with("https://"));
    EXPECT_EQ(WebseiteHost, "flinkwerk.ch");
    // HostVon can be evaluated at compile time; it drops the scheme and everything from the first
    // / or ? after the host.
    static_assert(HostVon("https://a.example/x?y") == "a.example");
    static_assert(HostVon("http://b.example") == "b.example");
}
