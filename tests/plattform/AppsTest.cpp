/*
 * Checks the scan for application bundles in Nativ and the LinuxApps service built on it. A
 * fixture lays out two program folders with Info.plist files of varied shape, and the tests check
 * which identifiers are found, in what order, that case is ignored, and how unreadable folders are
 * reported. LinuxApps is also checked for its kept answers, the names it gathers from system
 * folders, and for calls from several threads at once. Each test builds its own temporary folder,
 * so nothing carries over between them.
 */
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/LinuxApps.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace Sortello::Kern;
using namespace Sortello::Kern::Plattform;
using SortelloTest::MachOrdner;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;

namespace {

// The bundle name in the list is a fixed word, so Name returning "Pages" for Pages.app shows the
// name comes from the bundle folder, not from the list.
std::string Plist(const std::string& kennung) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n"
           "  <key>CFBundleName</key><string>Irgendwas</string>\n"
           "  <key>CFBundleIdentifier</key><string>" +
           kennung + "</string>\n</dict></plist>\n";
}

// In these tests a bundle is just a folder holding Contents/Info.plist with the given identifier.
void App(const std::string& bundle, const std::string& kennung) {
    SchreibeDatei(bundle + "/Contents/Info.plist", Plist(kennung));
}

// Takes a copy and sorts it, so results are compared without relying on the order of directory
// listing.
std::vector<std::string> Sortiert(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Two application folders as a Mac would have them, and one that does not exist.
struct Programme {
    // Declared first because a and heim are built from it, and members are initialized in
    // declaration order.
    TempOrdner t;
    std::string a = t / "Applications";
    std::string heim = t / "heim/Applications";
    Programme() {
        App(a + "/Pages.app", "com.apple.iWork.Pages");
        App(a + "/Office/Word.app", "com.microsoft.Word");        // one level down
        App(a + "/Office/Excel.APP", "com.microsoft.Excel");      // ending ignoring case
        App(a + "/.versteckt/Geheim.app", "org.geheim.App");      // hidden subfolder: not searched
        App(a + "/Tief/Mehr/Tiefer.app", "org.tief.App");         // two levels down: not found
        // A cut-off list: it has the key but no value, and it adds nothing to the results.
        SchreibeDatei(a + "/Kaputt.app/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier</key>");
        // The length 10 is passed explicitly because the literal holds a NUL byte, where a plain
        // string constructor would stop.
        SchreibeDatei(a + "/Binaer.app/Contents/Info.plist", std::string("bplist00\0\x01", 10));
        // An empty identifier yields no entry; the four expected identifiers come only from Pages,
        // Word, Excel and the second Pages.
        SchreibeDatei(a + "/Leer.app/Contents/Info.plist", Plist(""));
        MachOrdner(a + "/Ohne.app");
        // A plain file with the ending is not taken for a bundle.
        SchreibeDatei(a + "/Datei.app", "keine App");
        App(heim + "/Pages.app", "com.apple.iWork.Pages");
    }
    // The missing folder in the middle is skipped without an error, unlike the looping link
    // further down.
    std::vector<std::string> Liste() const { return {a, t / "fehlt", heim}; }
};

} // namespace

TEST(Nativ, ProgrammeAusDenProgrammordnern) {
    Programme p;
    // Pages appears twice because each folder is scanned separately, and duplicates are kept.
    EXPECT_EQ(Sortiert(Nativ::InstallierteKennungen(p.Liste())),
              (std::vector<std::string>{"com.apple.iWork.Pages", "com.apple.iWork.Pages", "com.microsoft.Excel",
                                        "com.microsoft.Word"}));
    // Folders are scanned in list order.
    auto alle = Nativ::Programme(p.Liste());
    ASSERT_EQ(alle.size(), 4u);
    // The last entry comes from heim because heim is last in the list.
    EXPECT_EQ(alle.back(), (Nativ::Programm{p.heim + "/Pages.app", "com.apple.iWork.Pages"}));

    // The identifier is matched ignoring case, and the paths come back in list order.
    EXPECT_EQ(Nativ::ProgrammPfade("COM.APPLE.IWORK.PAGES", p.Liste()),
              (std::vector<std::string>{p.a + "/Pages.app", p.heim + "/Pages.app"}));
    // The path keeps the bundle's own spelling of the ending.
    EXPECT_EQ(Nativ::ProgrammPfade("com.microsoft.Excel", p.Liste()),
              (std::vector<std::string>{p.a + "/Office/Excel.APP"}));
    EXPECT_TRUE(Nativ::ProgrammPfade("org.geheim.App", p.Liste()).empty());
    // An empty identifier matches nothing, even though Leer.app carries an empty one.
    EXPECT_TRUE(Nativ::ProgrammPfade("", p.Liste()).empty());

    // A folder of the list that cannot be listed (here a link that loops) is raised.
    ASSERT_EQ(::symlink((p.t / "schleife").c_str(), (p.t / "schleife").c_str()), 0);
    // A link pointing at itself cannot be listed, so a top-level folder of the list that fails
    // raises Fehler.
    EXPECT_THROW(Nativ::InstallierteKennungen({p.a, p.t / "schleife"}), Fehler);
    // Inside a subfolder it only skips that subfolder.
    ASSERT_EQ(::symlink((p.t / "schleife").c_str(), (p.a + "/Unlesbar").c_str()), 0);
    // Still three: Pages, Word and Excel, with the unreadable subfolder skipped.
    EXPECT_EQ(Nativ::InstallierteKennungen({p.a}).size(), 3u);
}

TEST(Nativ, ProgrammOrdnerNutzenDasEchteHeim) {
    TempOrdner t;
    // The third folder is derived from HOME; the other five are fixed absolute paths.
    SortelloTest::UmgebungsVariable home("HOME", t.Pfad());
    auto ordner = Nativ::ProgrammOrdner();
    EXPECT_EQ(ordner, (std::vector<std::string>{"/Applications", "/Applications/Utilities", t / "Applications",
                                                "/System/Applications", "/System/Applications/Utilities",
                                                "/System/Library/CoreServices"}));
}

TEST(LinuxApps, PfadeNameUndHersteller) {
    Programme p;
    // The first of the three lists gives the program folders; the other two, empty here, feed
    // SystemNamen.
    LinuxApps apps({p.Liste(), {}, {}});
    EXPECT_EQ(apps.Pfade("com.apple.iWork.Pages"), (std::vector<std::string>{p.a + "/Pages.app", p.heim + "/Pages.app"}));
    EXPECT_EQ(apps.Name("com.apple.iWork.Pages"), "Pages");
    // A lowercased identifier still finds the bundle, and the name is the folder name without its
    // ending.
    EXPECT_EQ(apps.Name("com.microsoft.excel"), "Excel");
    EXPECT_EQ(apps.Name("org.gibt.es.nicht"), std::nullopt);
    EXPECT_TRUE(apps.Pfade("org.gibt.es.nicht").empty());

    struct Fall {
        const char* kennung;
        bool installiert;
    } faelle[] = {
        {"com.apple.Safari", true},   {"COM.MICROSOFT.Outlook", true}, {"org.mozilla.firefox", false},
        {"org.geheim.App", false},    {"com", false},
    };
    // The first two count because their vendor part matches an installed bundle's, the second only
    // when case is ignored. Hidden bundles do not count, and "com" is a vendor of its own that
    // matches none.
    for (auto f : faelle) EXPECT_EQ(apps.HerstellerInstalliert(f.kennung), f.installiert) << f.kennung;

    // Answers are kept: a bundle removed later is still reported, and one added later is not seen.
    std::filesystem::remove_all(p.a + "/Pages.app");
    App(p.a + "/Neu.app", "org.neu.App");
    // Both Pages paths are still reported, so the scan is kept and reused rather than repeated; a
    // differently cased identifier hits the same answer.
    EXPECT_EQ(apps.Pfade("COM.apple.iwork.pages").size(), 2u);
    EXPECT_TRUE(apps.Pfade("org.neu.App").empty());
    // The set of installed vendors is also fixed once read.
    EXPECT_FALSE(apps.HerstellerInstalliert("org.neu.Anders"));
}

TEST(LinuxApps, HerstellerTeile) {
    struct Fall {
        const char* kennung;
        const char* hersteller;
    } faelle[] = {{"com.apple.Safari", "com.apple"}, {"org", "org"}, {"a..b", "a."}, {"com.apple", "com.apple"},
                  {".x.y", ".x"},                     {"", ""}};
    // The vendor is everything before the second dot: "a..b" cuts after "a." and ".x.y" after
    // ".x", while a string with at most one dot is returned whole.
    for (auto f : faelle) EXPECT_EQ(LinuxApps::Hersteller(f.kennung), f.hersteller) << f.kennung;
}

TEST(LinuxApps, UnlesbareProgrammordnerGebenFragezeichenUndStern) {
    Programme p;
    ASSERT_EQ(::symlink((p.t / "schleife").c_str(), (p.t / "schleife").c_str()), 0);
    // The readable folder a is listed first, yet its match is dropped: one failing folder turns
    // the whole answer into "?".
    LinuxApps apps({{p.a, p.t / "schleife"}, {}, {}});
    EXPECT_EQ(apps.Pfade("com.apple.iWork.Pages"), std::vector<std::string>{"?"});
    EXPECT_EQ(apps.Name("com.apple.iWork.Pages"), std::nullopt);
    // Kept for this identifier, also once the folder is fine again.
    std::filesystem::remove(p.t / "schleife");
    MachOrdner(p.t / "schleife");
    // The folder is fine again, but the "?" kept for this identifier is returned.
    EXPECT_EQ(apps.Pfade("com.apple.iwork.pages"), std::vector<std::string>{"?"});

    // Built before the looping link exists, so the folders are read at the first query, not in the
    // constructor.
    LinuxApps stern({{p.t / "schleife2"}, {}, {}});
    ASSERT_EQ(::symlink((p.t / "schleife2").c_str(), (p.t / "schleife2").c_str()), 0);
    // With an unreadable program folder, any vendor counts as installed.
    EXPECT_TRUE(stern.HerstellerInstalliert("org.irgendwer.App"));
    EXPECT_TRUE(stern.HerstellerInstalliert("com.anderer.App"));
}

TEST(LinuxApps, SystemNamenNachDerNamensregel) {
    TempOrdner t;
    const std::string bin = t / "usr/bin";
    // Named after the name rule: "python3.11" gives "python3", "x." gives "x", and the hidden
    // ".versteckt" is left out.
    SchreibeDatei(bin + "/python3.11", "");
    SchreibeDatei(bin + "/ls", "");
    SchreibeDatei(bin + "/.versteckt", "");
    SchreibeDatei(bin + "/x.", "");
    SchreibeDatei(t / "System/Applications/Safari.app/Contents/Info.plist", "");
    const std::string fw = t / "Frameworks";
    // A plain file with a different ending is not taken from the frameworks folder.
    SchreibeDatei(fw + "/Readme.txt", "");
    SchreibeDatei(fw + "/Hilfsmittel.bundle/x", "");
    const std::string res = fw + "/WebKit.framework/Versions/A/Resources";
    SchreibeDatei(res + "/Hilfe.app/x", "");
    // Inside a framework's Resources a bare name counts, while a .lproj folder does not.
    SchreibeDatei(res + "/Info", "");
    MachOrdner(res + "/de.lproj");
    SchreibeDatei(res + "/Klein.APP/x", ""); // packages only compare exactly
    SchreibeDatei(fw + "/AppKit.framework/XPCServices/Dienst.xpc/x", "");
    SchreibeDatei(fw + "/AppKit.framework/Support/Werkzeug", "");
    // Kept by name even though it is a file.
    SchreibeDatei(fw + "/Keins.framework", ""); // a file, not a framework folder

    // Missing folders in either list are passed over without an error.
    LinuxApps apps({{}, {bin, t / "fehlt", t / "System/Applications"}, {fw, t / "fehlt2"}});
    const auto& namen = apps.SystemNamen();
    EXPECT_EQ(namen, (std::unordered_set<std::string>{"python3", "ls", "x", "Safari", "Hilfsmittel", "WebKit",
                                                      "AppKit", "Keins", "Hilfe", "Info", "Dienst", "Werkzeug"}));
    // Names keep their case, so the lowercased name is absent.
    EXPECT_FALSE(namen.count("safari"));
    // The same set object is returned on every call, so it is built once.
    EXPECT_EQ(&apps.SystemNamen(), &namen);
}

// Four threads run 50 rounds each against one shared instance; any wrong answer is counted in an
// atomic. Odd rounds expect Word's one path, even rounds expect nothing for an identifier unique
// to the thread.
TEST(LinuxApps, GleichzeitigeAufrufe) {
    Programme p;
    LinuxApps apps({p.Liste(), {p.a}, {}});
    std::vector<std::thread> faeden;
    std::atomic<int> fehler{0};
    for (int i = 0; i < 4; ++i)
        faeden.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k) {
                if (apps.Pfade(k % 2 ? "com.microsoft.Word" : "org.x" + std::to_string(i)).size() != (k % 2 ? 1u : 0u))
                    ++fehler;
                // True through the vendor part of the installed Word bundle.
                if (!apps.HerstellerInstalliert("com.microsoft.Teams")) ++fehler;
                // Pages.app is in p.a, which is also listed as a system folder here, so the name
                // "Pages" is there.
                if (!apps.SystemNamen().count("Pages")) ++fehler;
            }
        });
    for (auto& f : faeden) f.join();
    EXPECT_EQ(fehler.load(), 0);
}
