// Our Trash and the desktop's tools read each other's entries: trash-cli (trash-put,
// trash-list, trash-restore) and gio with the gvfs trash backend. Skipped with a message
// when a tool is not installed.
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Handed to posix_spawn, so each tool inherits the current environment, including the HOME and XDG
// variables a Heim sets.
extern char** environ;

using namespace Sortello::Kern;
using namespace Sortello::Kern::Plattform;
using namespace SortelloTest;

namespace {

// Tries each PATH segment in order and returns the first executable match. When PATH is unset it
// falls back to /usr/bin:/bin. nullopt means the tool is absent and the tests skip.
std::optional<std::string> Werkzeug(const std::string& name) {
    const char* pfad = std::getenv("PATH");
    for (auto teil : Pfad::Segmente(pfad ? pfad : "/usr/bin:/bin", ":")) {
        std::string p = std::string(teil) + "/" + name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

// Code stays -1 when the spawn fails or the child does not exit normally, for example when a
// signal kills it, so a check against 0 fails.
struct Lauf {
    int Code = -1;
    std::string Aus;  // standard output and error together
};

// Runs a tool without a shell, standard input from the text given.
Lauf Ausfuehren(const TempOrdner& t, std::vector<std::string> argumente, const std::string& eingabe = "") {
    // Input goes through a file instead of a pipe, so nothing has to write while the child runs.
    // The output file is read only after the child has exited.
    const std::string ein = t / "werkzeug-ein", aus = t / "werkzeug-aus";
    SchreibeDatei(ein, eingabe);
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_addopen(&a, 0, ein.c_str(), O_RDONLY, 0);
    // Fd 1 is opened first and then fd 2 is duplicated from it, so both streams land in one file
    // in the order they were written. File actions run in this order in the child.
    posix_spawn_file_actions_addopen(&a, 1, aus.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&a, 1, 2);
    std::vector<char*> argv;
    for (auto& s : argumente) argv.push_back(s.data());
    argv.push_back(nullptr);
    Lauf l;
    pid_t pid;
    // argv[0] must be a full path, since posix_spawn does not search PATH. The callers pass paths
    // found by Werkzeug.
    if (posix_spawn(&pid, argv[0], &a, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Retries when a signal interrupts the wait, so the output is never read while the child
        // is still running.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        l.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        l.Aus = LiesDatei(aus);
    }
    posix_spawn_file_actions_destroy(&a);
    return l;
}

// Uses lstat, so a link counts as present even when its target does not exist.
bool Da(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// A home and its Trash in a temporary folder, for us and for the tools.
struct Heim {
    TempOrdner t;
    // The tools and FreedesktopPapierkorb both derive trash locations from these variables, so
    // every trash involved lies inside the temporary folder.
    UmgebungsVariable home{"HOME", t / "heim"};
    UmgebungsVariable daten{"XDG_DATA_HOME", t / "daten"};
    UmgebungsVariable laufzeit{"XDG_RUNTIME_DIR", t.Pfad()};
    // Only heim is created here; daten and its Trash are left to the code under test.
    Heim() { MachOrdner(t / "heim"); }
};

// Our entry, as trash-cli sees it and puts it back; and the other way round.
void HinUndZurueck(Heim& h, const std::string& ordner, const std::string& korbOrdner) {
    // Dereferenced unchecked: both callers skip first when any of the three tools is missing.
    const std::string trashList = *Werkzeug("trash-list"), trashRestore = *Werkzeug("trash-restore"),
                      trashPut = *Werkzeug("trash-put");
    FreedesktopPapierkorb korb;
    // The non-ASCII letter, percent sign and hash must be escaped in a .trashinfo Path, so both
    // sides have to encode and decode them alike.
    const std::string unser = ordner + "/Brief ü 50% #1.txt";
    SchreibeDatei(unser, "von uns");
    auto e = korb.InDenPapierkorb(unser);
    ASSERT_TRUE(e.Ok) << e.Text();
    EXPECT_EQ(e.Ziel, korbOrdner + "/files/Brief ü 50% #1.txt");

    auto liste = Ausfuehren(h.t, {trashList});
    EXPECT_EQ(liste.Code, 0) << liste.Aus;
    // trash-list prints each entry's deletion time, a space and the original path. Finding "
    // path\n" checks that our recorded path decodes to exactly this file.
    EXPECT_NE(liste.Aus.find(" " + unser + "\n"), std::string::npos) << liste.Aus;

    // trash-restore, given the folder, lists the entries from it and reads a choice from standard
    // input. "0\n" picks the first, which is the only one here.
    auto zurueck = Ausfuehren(h.t, {trashRestore, ordner}, "0\n");
    EXPECT_EQ(zurueck.Code, 0) << zurueck.Aus;
    EXPECT_EQ(LiesDatei(unser), "von uns") << zurueck.Aus;
    EXPECT_FALSE(Da(*e.Ziel));
    EXPECT_FALSE(Da(korbOrdner + "/info/Brief ü 50% #1.txt.trashinfo"));

    const std::string fremd = ordner + "/von trash-cli ä.txt";
    SchreibeDatei(fremd, "von trash-cli");
    auto put = Ausfuehren(h.t, {trashPut, fremd});
    ASSERT_EQ(put.Code, 0) << put.Aus;
    ASSERT_FALSE(Da(fremd));
    // Zuruecklegen takes the trashed file's path under files, reads the info trash-put wrote, and
    // must put the file back at its old place and delete that info.
    auto z = korb.Zuruecklegen(korbOrdner + "/files/von trash-cli ä.txt");
    ASSERT_TRUE(z.Ok) << z.Text();
    EXPECT_EQ(z.Ziel, fremd);
    EXPECT_EQ(LiesDatei(fremd), "von trash-cli");
    EXPECT_FALSE(Da(korbOrdner + "/info/von trash-cli ä.txt.trashinfo"));
}

} // namespace

TEST(PapierkorbWerkzeuge, TrashCliImHeimPapierkorb) {
    if (!Werkzeug("trash-list") || !Werkzeug("trash-restore") || !Werkzeug("trash-put"))
        GTEST_SKIP() << "trash-cli ist nicht installiert";
    Heim h;
    // The file lies under the home, so both sides must pick the home trash in XDG_DATA_HOME, here
    // daten/Trash.
    HinUndZurueck(h, h.t / "heim/Dokumente", h.t / "daten/Trash");
}

TEST(PapierkorbWerkzeuge, TrashCliImPapierkorbEinesLaufwerks) {
    if (!Werkzeug("trash-list") || !Werkzeug("trash-restore") || !Werkzeug("trash-put"))
        GTEST_SKIP() << "trash-cli ist nicht installiert";
    Heim h;
    const std::string usb = h.t / "usb";
    // The mount is made in a child process and its code is reported back. A mount that cannot be
    // made reports kUebersprungen, which skips the test instead of failing it.
    int code = ImKindprozess([&] {
        if (!MountTmpfs(usb)) KindUeberspringen("tmpfs lässt sich nicht einhängen");
        // On another mount the trash is .Trash-uid at the mount's root, and both sides must choose
        // it over the home trash.
        HinUndZurueck(h, usb + "/Dokumente", usb + "/.Trash-" + std::to_string(::getuid()));
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht einen eigenen Mount-Namensraum (root)";
    EXPECT_EQ(code, 0);
}

TEST(PapierkorbWerkzeuge, GioListetUnsereEintraege) {
    auto gio = Werkzeug("gio"), bus = Werkzeug("dbus-run-session");
    if (!gio || !bus) GTEST_SKIP() << "gio oder dbus-run-session ist nicht installiert";
    Heim h;
    const std::string datei = h.t / "heim/Notizen ü 100%.txt";
    SchreibeDatei(datei, "x");
    FreedesktopPapierkorb korb;
    auto e = korb.InDenPapierkorb(datei);
    ASSERT_TRUE(e.Ok) << e.Text();
    // dbus-run-session starts a session bus for just this call. -a trash::orig-path adds each
    // item's original path to the listing.
    auto liste = Ausfuehren(h.t, {*bus, "--", *gio, "list", "-a", "trash::orig-path", "trash:///"});
    if (liste.Code != 0 && liste.Aus.find("not supported") != std::string::npos)
        GTEST_SKIP() << "gio kennt trash:// nicht (gvfs fehlt): " << liste.Aus;
    EXPECT_EQ(liste.Code, 0) << liste.Aus;
    // The name is followed by a tab in gio's listing, so this matches the whole name and not just
    // a prefix.
    EXPECT_NE(liste.Aus.find("Notizen ü 100%.txt\t"), std::string::npos) << liste.Aus;
    // gio shows the path's bytes beyond ASCII as \xNN.
    EXPECT_NE(liste.Aus.find("trash::orig-path=" + h.t / "heim/Notizen \\xc3\\xbc 100%.txt\n"), std::string::npos)
        << liste.Aus;
}
