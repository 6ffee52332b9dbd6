/*
 * Exercises Schutzregeln, which decides whether a path may be touched and, if not, returns a short
 * reason text. The reasons come from Verbot, WurzelSperre and OrdnerSperre, next to yes/no helpers
 * such as DateienErlaubt, MerkmalZaehlt and ImHeim. Most tests build rows of Fall and hand them to
 * Pruefe. Pruefe moves every "/Users" path into a temporary folder, so checks that read the disk
 * find the files the Heim fixture made there. Most constructors get an explicit list of drive
 * roots, so the results do not depend on the machine's mounts. One test compares against the real
 * mount points, and the bind-mount test passes a mountinfo text instead.
 */
#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <unistd.h>

using Sortello::Kern::Schutzregeln;
using SortelloTest::MachOrdner;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;

namespace {

// Text that stands for an empty optional, so rows can expect "no reason" or "no result" as a plain
// string.
constexpr const char* keins = "(keins)";

// Both Text overloads turn results into strings, so one expected-text column serves every
// operation, whether it returns an optional or a bool.
std::string Text(const std::optional<std::string>& o) { return o ? *o : keins; }
std::string Text(bool b) { return b ? "true" : "false"; }

// Selects which member Frage calls. Verbot3 is Verbot with its second argument set to true; the
// Library cache rows show that this lets some cache places pass that plain Verbot refuses.
enum class Op { IstUnter, ImHeim, Verbot, Verbot3, WurzelSperre, DateienErlaubt, MerkmalZaehlt, SiehtAusWieKennung };

// One table row: the operation, the path as written in the table, and the expected result as text.
struct Fall {
    Op op;
    std::string pfad;
    std::string erwartet;
    // Empty in every other row; verschieben leaves an empty string unchanged, because an empty
    // string has no "/Users" prefix.
    std::string basis = {}; // IstUnter only
};

// The paths come in as separate arguments because Pruefe passes the moved versions, while f itself
// is used only for its op. IstUnter and SiehtAusWieKennung are static and are called on the class;
// the others need the rules object r.
std::string Frage(const Schutzregeln& r, const Fall& f, const std::string& pfad, const std::string& basis) {
    switch (f.op) {
    case Op::IstUnter: return Text(Schutzregeln::IstUnter(pfad, basis));
    case Op::ImHeim: return Text(r.ImHeim(pfad));
    case Op::Verbot: return Text(r.Verbot(pfad));
    case Op::Verbot3: return Text(r.Verbot(pfad, true));
    case Op::WurzelSperre: return Text(r.WurzelSperre(pfad));
    case Op::DateienErlaubt: return Text(r.DateienErlaubt(pfad));
    case Op::MerkmalZaehlt: return Text(r.MerkmalZaehlt(pfad));
    case Op::SiehtAusWieKennung: return Text(Schutzregeln::SiehtAusWieKennung(pfad));
    }
    // Reached only with an op value outside the enumerators.
    return {};
}

// Runs a table whose paths under /Users are placed into a temporary folder, so that the
// rows that look at the disk find what the fixture made there.
void Pruefe(const TempOrdner& t, const Schutzregeln& r, const std::vector<Fall>& faelle) {
    // rfind with position 0 is a prefix test. "/Users/ana/x" becomes t.Pfad() + "/Users/ana/x",
    // while "/Volumes/Data", "/usr/local" or an identifier such as "com.example.app" stay as
    // written. The test does not require a separator, so "/Usersx" would be moved too.
    auto verschieben = [&](const std::string& p) { return p.rfind("/Users", 0) == 0 ? t.Pfad() + p : p; };
    // The failure message names the operation by number and the unmoved table path, so a failing
    // row can be found in the table.
    for (const auto& f : faelle) {
        EXPECT_EQ(Frage(r, f, verschieben(f.pfad), verschieben(f.basis)), f.erwartet)
            << "Operation " << static_cast<int>(f.op) << ", " << f.pfad;
    }
}

// /Users/ana with what the disk-touching cases need.
struct Heim {
    // Declared before heim so that it is already built when heim's initializer reads it; members
    // are initialized in declaration order.
    TempOrdner t;
    // Must name the same folder that verschieben makes of "/Users/ana", or the home-relative rows
    // would not see any path as lying in the home.
    std::string heim = t / "Users/ana";
    // Each entry feeds specific rows. setup.pkg is a regular file and passes, ordner.pkg is a
    // folder and is refused. The Slack "Code Cache" holds a "js" folder and passes, while the
    // empty "Leer" one is refused. The package.json in Code/web makes that folder a project.
    // com.echt.app with Contents/Info.plist is refused as a package.
    Heim() {
        SchreibeDatei(t / "Users/ana/Downloads/setup.pkg", "x");
        MachOrdner(t / "Users/ana/Downloads/ordner.pkg");
        MachOrdner(t / "Users/ana/Library/Application Support/Slack/Code Cache/js");
        MachOrdner(t / "Users/ana/Library/Application Support/Leer/Code Cache");
        SchreibeDatei(t / "Users/ana/Code/web/package.json", "{}");
        MachOrdner(t / "Users/ana/Code/web/src");
        // This marker sits directly in Documents; the rows expect Documents/x/a.txt to pass, and
        // MerkmalZaehlt is false for Documents, so it does not make a project.
        SchreibeDatei(t / "Users/ana/Documents/package.json", "{}");
        MachOrdner(t / "Users/ana/Documents/x");
        SchreibeDatei(t / "Users/ana/Library/Application Support/com.echt.app/Contents/Info.plist", "<plist/>");
    }
};

} // namespace

// Main table over a macOS-style home: IstUnter, ImHeim, Verbot with and without its flag,
// DateienErlaubt, SiehtAusWieKennung and MerkmalZaehlt.
TEST(Schutzregeln, Falltabelle) {
    Heim h;
    // No excluded folders, and "/" as the only drive root, so only the paths listed here count as
    // drive tops.
    Schutzregeln r(h.heim, {}, std::vector<std::string>{"/"});
    // The rows show that IstUnter compares case-insensitively and by whole components:
    // "Documents2" is not below "Documents", but the base itself is. "/ab" and "/äb" are refused
    // as Laufwerk while "/äbc" passes, so the length is counted in characters, not bytes. Missing
    // .pkg paths are refused, while an existing flat file passes.
    std::vector<Fall> faelle{
        {Op::IstUnter, "/Users/ana/Documents2", "false", "/Users/ana/Documents"},
        {Op::IstUnter, "/Users/ana/documents/x", "true", "/Users/ana/Documents"},
        {Op::IstUnter, "/x", "true", "/"},
        {Op::IstUnter, "/Users/ana/Documents", "true", "/Users/ana/Documents"},
        {Op::IstUnter, "/Users/ana/Documents\\x", "false", "/Users/ana/Documents"}, // "\" is part of a name
        {Op::ImHeim, "/Users/ana", ""},
        {Op::ImHeim, "/Users/ANA/Music", "Music"},
        {Op::ImHeim, "/Users/anabel", keins},
        {Op::ImHeim, "/Users/ana/Library/Caches/x", "Library/Caches/x"},

        {Op::Verbot, "", "kein gültiger Pfad"},
        {Op::Verbot, "Users/ana/x", "kein gültiger Pfad"},
        {Op::Verbot, "/", "Laufwerk"},
        {Op::Verbot, "/ab", "Laufwerk"},
        {Op::Verbot, "/äb", "Laufwerk"}, // three characters, four bytes
        {Op::Verbot, "/äbc", keins},
        {Op::Verbot, "/Library/Caches/x", "Systemordner"},
        {Op::Verbot, "/Volumes/Data/Library/x", keins},
        {Op::Verbot, "/Users/ana", "Heimordner"},
        {Op::Verbot, "/Users/ana/Music", "Mediathek"},
        {Op::Verbot, "/Users/ana/Applications", "Mediathek"},
        {Op::Verbot, "/Users/ana/Pictures", "Mediathek"},
        {Op::Verbot, "/Users/ana/Music/Music/Media.localized/Lied.m4a", "geschützt"},
        {Op::Verbot, "/Users/ana/Movies/TV/Folge.mp4", "Mediathek"},
        {Op::Verbot, "/Users/ana/Documents", "Standardordner"},
        {Op::Verbot, "/Users/ana/Desktop", "Standardordner"},
        {Op::Verbot, "/Users/ana/Documents/a.txt", keins},
        {Op::Verbot, "/Users/ana/Fotos", keins},
        {Op::Verbot, "/Users/ana/Downloads/Tool.app", "Programm oder Paket"},
        {Op::Verbot, "/Users/ana/Tool.app/Contents/x", "Programm oder Paket"},
        {Op::Verbot, "/Users/ana/Downloads/setup.pkg", keins},
        {Op::Verbot, "/Users/ana/Downloads/fehlt.pkg", "Programm oder Paket"},
        {Op::Verbot, "/Users/ana/Downloads/ordner.pkg", "Programm oder Paket"},
        {Op::Verbot, "/Users/ana/web/node_modules/x", "geschützt"},
        {Op::Verbot, "/Users/ana/.ssh/id", "versteckt"},
        {Op::Verbot, "/Users/ana/Library/Preferences/x.plist", "Library"},
        {Op::Verbot, "/Users/ana/Library/CloudStorage/OneDrive-X/a.docx", keins},
        {Op::Verbot, "/Users/ana/Library/CloudStorage/OneDrive-X", "Library"},
        {Op::Verbot, "/Users/ana/Library/Mobile Documents/com~apple~CloudDocs/a.pdf", keins},
        {Op::Verbot, "/Users/ana/Library/Caches/com.foo.app", "Programm oder Paket"},
        {Op::Verbot3, "/Users/ana/Library/Caches/com.foo.app", keins},
        {Op::Verbot3, "/Users/ana/Library/Caches/com.apple.Safari", "Library"},
        // A folder with a package ending is passed only as the item itself, never on the way.
        {Op::Verbot3, "/Users/ana/Library/Caches/com.foo.app/x", "Programm oder Paket"},
        {Op::Verbot3, "/Users/ana/Library/Caches/Browser/x", "Library"},
        {Op::Verbot3, "/Users/ana/Library/Application Support/Slack/Code Cache", keins},
        {Op::Verbot3, "/Users/ana/Library/Application Support/Leer/Code Cache", "Library"},
        {Op::Verbot3, "/Users/ana/Library/Application Support/com.echt.app", "Programm oder Paket"},
        {Op::Verbot3, "/Users/ana/Library/Containers/com.foo.app", keins},
        {Op::Verbot3, "/Users/ana/Library/Containers/Foo", "Library"},
        {Op::Verbot3, "/Users/ana/Library/Developer/Xcode/DerivedData", keins},
        {Op::Verbot, "/Users/ana/Code/web/src/a.js", "Entwicklungsprojekt"},
        {Op::Verbot, "/Users/ana/Code/web/package.json", "Entwicklungsprojekt"},
        {Op::Verbot, "/Users/ana/Documents/x/a.txt", keins},
        {Op::Verbot, "/Volumes/TM/Backups.backupdb/x", "geschützt"},
        {Op::Verbot, "/Volumes/Daten/.timemachine/x", "Time Machine"},
        {Op::Verbot, "/Volumes/Daten/.hidden/x", "versteckt"},

        {Op::DateienErlaubt, "/Users/ana", "true"},
        {Op::DateienErlaubt, "/Users/ana/Library/Mobile Documents/com~apple~CloudDocs", "true"},
        {Op::DateienErlaubt, "/Users/ana/Library/CloudStorage/OneDrive-X", "true"},
        {Op::DateienErlaubt, "/Users/ana/Library", "false"},
        {Op::DateienErlaubt, "/Users/ana/Library/Mobile Documents/iCloud~com~foo", "false"},
        {Op::DateienErlaubt, "/Users/ana/Library/Mobile Documents/iCloud~com~foo/Documents", "true"},
        {Op::DateienErlaubt, "/Users/ana/Library/Preferences", "false"},
        {Op::DateienErlaubt, "/usr/local", "false"},
        {Op::DateienErlaubt, "/Volumes/Data", "true"},

        {Op::SiehtAusWieKennung, "com.example.app", "true"},
        {Op::SiehtAusWieKennung, "org.foo-bar.my_tool", "true"},
        {Op::SiehtAusWieKennung, "com.example", "false"},
        {Op::SiehtAusWieKennung, "com..app", "false"},
        {Op::SiehtAusWieKennung, "com.my app.tool", "false"},
        {Op::SiehtAusWieKennung, "com.exämple.app", "false"},

        {Op::MerkmalZaehlt, "/", "false"},
        {Op::MerkmalZaehlt, "/äb", "false"},
        {Op::MerkmalZaehlt, "/äbc", "true"},
        {Op::MerkmalZaehlt, "/Volumes/X", "false"},
        {Op::MerkmalZaehlt, "/Volumes/X/y", "true"},
        {Op::MerkmalZaehlt, "/Users/ana", "false"},
        {Op::MerkmalZaehlt, "/Users/ana/Documents", "false"},
        {Op::MerkmalZaehlt, "/Users/ana/Dropbox", "false"},
        {Op::MerkmalZaehlt, "/Users/ana/dropbox", "true"},
        {Op::MerkmalZaehlt, "/Users/ana/onedrive - Firma", "false"},
        {Op::MerkmalZaehlt, "/Users/ana/Code", "true"},
        {Op::MerkmalZaehlt, "/Users/ana/Library/CloudStorage/OneDrive-X", "false"},
        {Op::MerkmalZaehlt, "/Users/ana/Library/Mobile Documents/iCloud~x/Documents", "false"},
        {Op::MerkmalZaehlt, "/Users/ana/Library/Mobile Documents/iCloud~x/Documents/y", "true"},
        {Op::MerkmalZaehlt, "/opt/projekt", "true"},
    };
    // Passes the fixture's temporary folder, so the moved paths land where the Heim constructor
    // created files.
    Pruefe(h.t, r, faelle);
}

// Every spelling that is not in normal form is refused by each check with the same reason. Such
// spellings include doubled or trailing slashes, "." and "..", relative or blank text, and an
// embedded NUL. This holds even when the spelling would lead to an allowed place, as
// "Music/../Fotos" does.
TEST(Schutzregeln, NurDieNormalformWirdBeurteilt) {
    Heim h;
    // Adds an excluded folder, so that spellings of an excluded place are covered too.
    Schutzregeln r(h.heim, {h.heim + "/Geheim"}, std::vector<std::string>{"/"});
    // Left unmoved here; the loop adds the temporary prefix itself.
    const std::string H = "/Users/ana";
    // Each of these spells a protected place (or the home folder itself) another way.
    for (std::string p : {H + "//Library/Preferences/x.plist", H + "/./Library/Preferences/x.plist",
                          H + "/Documents/../Library/Preferences/x.plist", H + "/x/../Documents",
                          H + "/Documents/", H + "/Documents/.", H + "/Geheim/../Geheim/a.txt", H + "//Geheim/a.txt",
                          H + "/", std::string("/Users/ana/Music/../Fotos"), std::string("x/y"), std::string("   "),
                          // A NUL byte ends the path early in every system call.
                          std::string("/Users/ana/Library\0/Preferences/x.plist", 39),
                          std::string("/Users/ana/Documents\0/a.txt", 27), std::string("/Users/ana/Geheim\0", 18)}) {
        // The same prefix move as in Pruefe. The NUL strings above are built with explicit lengths
        // (18+1+20 = 39, 20+1+6 = 27, 17+1 = 18), so the byte stays inside the std::string instead
        // of ending the literal.
        std::string echt = p.rfind("/Users", 0) == 0 ? h.t.Pfad() + p : p;
        EXPECT_EQ(Text(r.Verbot(echt)), "kein gültiger Pfad") << p;
        EXPECT_EQ(Text(r.Verbot(echt, true)), "kein gültiger Pfad") << p;
        EXPECT_EQ(Text(r.WurzelSperre(echt)), "kein gültiger Pfad") << p;
        EXPECT_EQ(Text(r.OrdnerSperre(echt, "x", false, false)), "kein gültiger Pfad") << p;
        // A path that is not in normal form is treated as excluded, lies in no home, and never
        // allows files.
        EXPECT_FALSE(r.DateienErlaubt(echt)) << p;
        EXPECT_TRUE(r.IstAusgeschlossen(echt)) << p;
        EXPECT_FALSE(r.ImHeim(echt).has_value()) << p;
    }
    // The normal spellings next to them.
    EXPECT_EQ(Text(r.Verbot(h.heim + "/Geheim/a.txt")), "ausgeschlossen");
    // Control rows: the normal spellings still get their ordinary reasons, so the refusals above
    // come from the spelling alone.
    EXPECT_EQ(Text(r.Verbot(h.heim + "/Documents")), "Standardordner");
    EXPECT_EQ(Text(r.Verbot(h.heim + "/Fotos")), keins);
}

// Home with a trailing slash, and an excluded list with empty, blank, relative and non-normal
// entries.
TEST(Schutzregeln, AusgeschlosseneOrdnerInNormalformUndOhneLeere) {
    Schutzregeln r("/home/ana/", {"", "   ", "/home/ana//Privat/", "relativ/x", "/home/ana/a/../Steuern"},
                   std::vector<std::string>{"/"});
    // The trailing slash is dropped from the home.
    EXPECT_EQ(r.Heim(), "/home/ana");
    // Empty, blank and relative entries are dropped, and the others are kept in normal form, in
    // the given order.
    EXPECT_EQ(r.Ausgeschlossen(), (std::vector<std::string>{"/home/ana/Privat", "/home/ana/Steuern"}));
    // Matching ignores case: "privat" finds "Privat".
    EXPECT_TRUE(r.IstAusgeschlossen("/home/ana/privat/x"));
    EXPECT_TRUE(r.IstAusgeschlossen("/home/ana/Steuern"));
    // Only whole components count: "Privatsache" is not inside "Privat".
    EXPECT_FALSE(r.IstAusgeschlossen("/home/ana/Privatsache"));
    // A root chosen below an excluded folder is refused, and so is an excluded folder met by the
    // search.
    EXPECT_EQ(Text(r.WurzelSperre("/home/ana/Privat/2024")), "ausgeschlossen");
    EXPECT_EQ(Text(r.OrdnerSperre("/home/ana/Steuern", "Steuern", false, false)), "ausgeschlossen");
}

// An excluded folder is the place its spelling leads to: reached through a link or
// spelled through one, it is excluded all the same, and named by its real path.
TEST(Schutzregeln, AusgeschlossenIstDerOrtNichtDieSchreibweise) {
    // Builds a home with Documents/Projekte and two Caches subfolders, plus a folder x outside the
    // home that holds the links.
    TempOrdner t;
    const std::string heim = t / "heim", caches = heim + "/Library/Caches";
    SchreibeDatei(heim + "/Documents/Projekte/a.txt", "x");
    SchreibeDatei(caches + "/app/behalten/b.txt", "x");
    SchreibeDatei(caches + "/anderes/c.txt", "x");
    MachOrdner(heim + "/Public");
    MachOrdner(t / "x");
    // The links lie outside the home, in the temporary folder: a system folder.
    ASSERT_EQ(::symlink((heim + "/Documents").c_str(), (t / "x/Dokumente-Link").c_str()), 0);
    ASSERT_EQ(::symlink((caches + "/app/behalten").c_str(), (t / "x/behalten").c_str()), 0);
    // A link inside the home that leads into the excluded Documents tree.
    ASSERT_EQ(::symlink((heim + "/Documents/Projekte").c_str(), (heim + "/Public/projekte").c_str()), 0);
    // The excluded entries are given as link paths, and no drive-root list is passed.
    Schutzregeln r(heim, {t / "x/Dokumente-Link", t / "x/behalten"});

    // Ausgeschlossen reports the entries as they were given, even though the checks below judge
    // the places the links lead to.
    EXPECT_EQ(r.Ausgeschlossen(), (std::vector<std::string>{t / "x/Dokumente-Link", t / "x/behalten"}));
    // Documents is the target of an excluded link, so anything below it counts as excluded.
    EXPECT_TRUE(r.IstAusgeschlossen(heim + "/Documents/x"));
    // A file reached through a link into an excluded place lies in that place.
    EXPECT_TRUE(r.ImAusgeschlossenenOrt(heim + "/Public/projekte/a.txt"));
    EXPECT_FALSE(r.ImAusgeschlossenenOrt(heim + "/Public/projekte"));  // the link itself
    EXPECT_FALSE(r.ImAusgeschlossenenOrt(caches + "/anderes"));
    // Caches/app holds the excluded "behalten" folder, so it counts as holding something excluded,
    // while its sibling "anderes" does not.
    EXPECT_TRUE(r.HaeltAusgeschlossenes(caches + "/app"));
    EXPECT_FALSE(r.HaeltAusgeschlossenes(caches + "/anderes"));
    // A path that goes through no link comes back unchanged.
    EXPECT_EQ(r.EigentlicherPfad(heim + "/Documents/Projekte/a.txt"), heim + "/Documents/Projekte/a.txt");

    EXPECT_EQ(Text(r.WurzelSperre(heim + "/Documents")), "ausgeschlossen");
    EXPECT_EQ(Text(r.WurzelSperre(heim + "/Documents/Projekte")), "ausgeschlossen");
    EXPECT_EQ(Text(r.WurzelSperre(caches + "/app/behalten")), "ausgeschlossen");
    EXPECT_EQ(Text(r.Verbot(heim + "/Documents/Projekte/a.txt")), "ausgeschlossen");
    // Verbot also follows the link in the home: a.txt under Public/projekte is excluded.
    EXPECT_EQ(Text(r.Verbot(heim + "/Public/projekte/a.txt")), "ausgeschlossen");
    EXPECT_EQ(Text(r.Verbot(caches + "/app/behalten/b.txt", true)), "ausgeschlossen");
    // A folder holding an excluded one would take it along.
    EXPECT_EQ(Text(r.Verbot(caches + "/app", true)), "ausgeschlossen");
    // The sibling holds nothing excluded and is a permitted cache place under the flag, so it
    // passes.
    EXPECT_EQ(Text(r.Verbot(caches + "/anderes", true)), keins);
    EXPECT_EQ(Text(r.Verbot(heim + "/Documents")), "ausgeschlossen");
    // The reasons that come first stay first.
    EXPECT_EQ(Text(r.Verbot(heim)), "Heimordner");
    EXPECT_EQ(Text(r.Verbot(heim + "/Library/Caches", true)), "Library");
}

// Linux layout. Besides "/", the drive roots include /boot, /boot/efi, two removable media, one
// folder under /mnt and a drive inside the home.
TEST(Schutzregeln, LinuxSystemordnerUndLaufwerke) {
    TempOrdner t;
    // /home/ana/nas is a drive root inside the home; the rows expect it to be refused itself while
    // its content passes.
    Schutzregeln r("/home/ana", {}, std::vector<std::string>{"/", "/boot", "/boot/efi", "/media/ana/USB",
                                                               "/run/media/ana/STICK", "/mnt/daten", "/home/ana/nas"});
    // The rows show that a listed drive top is refused as Laufwerk, while files on a removable
    // drive pass. Content of /boot is still Systemordner. /media, /mnt and /run/media are refused
    // even though they are not listed. Drive tops match without regard to case, and lost+found is
    // protected anywhere.
    std::vector<Fall> faelle{
        {Op::Verbot, "/boot/vmlinuz", "Systemordner"},
        {Op::Verbot, "/boot/efi/EFI/x.efi", "Systemordner"},
        {Op::Verbot, "/boot", "Laufwerk"},
        {Op::Verbot, "/lib64/ld.so", "Systemordner"},
        {Op::Verbot, "/proc/1/mem", "Systemordner"},
        {Op::Verbot, "/sys/kernel", "Systemordner"},
        {Op::Verbot, "/run/user/1000/x", "Systemordner"},
        {Op::Verbot, "/snap/core/1", "Systemordner"},
        {Op::Verbot, "/root/.bashrc", "Systemordner"},
        {Op::Verbot, "/srv/www/index.html", "Systemordner"},
        {Op::Verbot, "/usr/bin/ls", "Systemordner"},
        {Op::Verbot, "/media/ana/USB", "Laufwerk"},
        {Op::Verbot, "/Media/Ana/usb", "Laufwerk"},
        {Op::Verbot, "/media/ana/USB/Film.mkv", keins},
        {Op::Verbot, "/media", "Laufwerk"},
        {Op::Verbot, "/mnt", "Laufwerk"},
        {Op::Verbot, "/run/media", "Laufwerk"},
        {Op::Verbot, "/run/media/ana/STICK", "Laufwerk"},
        {Op::Verbot, "/run/media/ana/STICK/Foto.jpg", keins},
        {Op::Verbot, "/mnt/daten", "Laufwerk"},
        {Op::Verbot, "/mnt/daten/lost+found", "geschützt"},
        {Op::Verbot, "/lost+found/x", "geschützt"},
        {Op::Verbot, "/home/ana/nas", "Laufwerk"},
        {Op::Verbot, "/home/ana/nas/Film.mkv", keins},
        {Op::Verbot, "/daten/bob/x.txt", keins},
        {Op::WurzelSperre, "/boot", "Systemordner"},
        {Op::WurzelSperre, "/media/ana/USB", keins},
        {Op::WurzelSperre, "/run/media/ana/STICK/Fotos", keins},
        {Op::DateienErlaubt, "/run/media/ana/STICK", "true"},
        {Op::DateienErlaubt, "/run/user/1000", "false"},
        {Op::MerkmalZaehlt, "/media/ana", "false"},
        {Op::MerkmalZaehlt, "/media/ana/USB", "false"},
        {Op::MerkmalZaehlt, "/run/media/ana/STICK", "false"},
        {Op::MerkmalZaehlt, "/mnt/daten", "false"},
        {Op::MerkmalZaehlt, "/mnt/daten/projekt", "true"},
        {Op::MerkmalZaehlt, "/home/ana/nas", "true"}, // a drive in the home folder is no drive top
    };
    // A fresh temporary folder is enough here: no row starts with "/Users", so nothing is moved.
    Pruefe(t, r, faelle);
    // With its last argument true, OrdnerSperre refuses folders whose names match system folders,
    // such as "boot" or "Volumes", below the drive root /mnt/daten. "media" is not one of them.
    for (auto n : {"boot", "proc", "sys", "run", "lib", "root", "usr", "Volumes"})
        EXPECT_EQ(Text(r.OrdnerSperre(std::string("/mnt/daten/") + n, n, false, true)), "System") << n;
    EXPECT_EQ(Text(r.OrdnerSperre("/mnt/daten/media", "media", false, true)), keins);
    // lost+found is protected even without the system-root flag.
    EXPECT_EQ(Text(r.OrdnerSperre("/mnt/daten/lost+found", "lost+found", false, false)), "geschützt");
    // /usr/share is refused as System although the flag is false, because its path already lies in
    // a system folder.
    EXPECT_EQ(Text(r.OrdnerSperre("/usr/share", "share", false, false)), "System");
}

// Built from the home alone, the rules take their drive roots from the machine's own mount points,
// and each of them is refused as Laufwerk.
TEST(Schutzregeln, JederMountpunktDiesesRechnersIstEinLaufwerk) {
    Schutzregeln r("/home/ana");
    auto punkte = Sortello::Kern::Plattform::Mounts::Mountpunkte();
    EXPECT_EQ(r.LaufwerksWurzeln(), punkte);
    for (const auto& m : punkte) EXPECT_EQ(Text(r.Verbot(m)), "Laufwerk") << m;
}

// With "/" as the home, system folders stay protected, and home-relative rules such as the
// standard folders apply directly below "/".
TEST(Schutzregeln, HeimAufLaufwerksWurzelSchaltetSystemschutzNichtAb) {
    Schutzregeln wurzel("/", {}, std::vector<std::string>{"/"});
    EXPECT_EQ(Text(wurzel.Verbot("/usr/bin/ls")), "Systemordner");
    EXPECT_EQ(Text(wurzel.Verbot("/etc/passwd")), "Systemordner");
    EXPECT_EQ(Text(wurzel.Verbot("/boot/vmlinuz")), "Systemordner");
    EXPECT_EQ(Text(wurzel.Verbot("/")), "Laufwerk");
    EXPECT_EQ(Text(wurzel.Verbot("/Documents")), "Standardordner");
    EXPECT_EQ(Text(wurzel.WurzelSperre("/usr")), "Systemordner");
    EXPECT_EQ(Text(wurzel.OrdnerSperre("/etc", "etc", false, false)), "System");
    EXPECT_FALSE(wurzel.DateienErlaubt("/etc"));
    EXPECT_TRUE(wurzel.DateienErlaubt("/"));
    // The home prefix "/" is cut off, leaving "home/ana/x".
    EXPECT_EQ(wurzel.ImHeim("/home/ana/x"), "home/ana/x");

    // A drive mounted on a system folder and used as the home folder.
    Schutzregeln var("/var", {}, std::vector<std::string>{"/", "/var"});
    EXPECT_EQ(Text(var.Verbot("/var/log/syslog")), "Systemordner");
    EXPECT_FALSE(var.DateienErlaubt("/var/log"));

    // An ordinary home below a system folder stays usable.
    Schutzregeln silverblue("/var/home/ana", {}, std::vector<std::string>{"/"});
    EXPECT_EQ(Text(silverblue.Verbot("/var/home/ana/Documents/a.txt")), keins);
    EXPECT_TRUE(silverblue.DateienErlaubt("/var/home/ana/Documents"));
    EXPECT_EQ(Text(silverblue.Verbot("/var/log/syslog")), "Systemordner");

    // Without a usable home folder everything is judged as outside one.
    Schutzregeln ohne("", {}, std::vector<std::string>{"/"});
    EXPECT_FALSE(ohne.ImHeim("/home/ana").has_value());
    EXPECT_EQ(Text(ohne.Verbot("/usr/x")), "Systemordner");
}

// Roots the user may choose for a walk. A folder that holds a library, such as Music, is allowed
// as a root. A root inside a library, a package, a hidden folder, node_modules, a locked Library
// part or a project is refused. When the Library lock or a project applies, that reason wins.
TEST(Schutzregeln, GewaehlteWurzelInGeschuetztemOrtWirdAbgelehnt) {
    Heim h;
    Schutzregeln r(h.heim, {}, std::vector<std::string>{"/"});
    std::vector<Fall> faelle{
        {Op::WurzelSperre, "/Users/ana", keins},
        {Op::WurzelSperre, "/Users/ana/Documents", keins},
        {Op::WurzelSperre, "/Users/ana/Music", keins}, // holds a library, the walk skips it
        {Op::WurzelSperre, "/Users/ana/Music/Music/Alben", "Mediathek"},
        {Op::WurzelSperre, "/Users/ana/Applications", "Mediathek"},
        {Op::WurzelSperre, "/Users/ana/Pictures/Photos Library.photoslibrary/originals", "geschützt"},
        {Op::WurzelSperre, "/Users/ana/Downloads/Tool.app", "Paket"},
        {Op::WurzelSperre, "/Users/ana/Downloads/Tool.app/Contents", "Paket"},
        {Op::WurzelSperre, "/Users/ana/.cache/thumbnails", "versteckt"},
        {Op::WurzelSperre, "/Users/ana/web/node_modules", "geschützt"},
        {Op::WurzelSperre, "/Volumes/USB/.Trash-1000", "versteckt"},
        {Op::WurzelSperre, "/Users/ana/Library/Preferences", "Library"},
        {Op::WurzelSperre, "/Users/ana/Library/CloudStorage/OneDrive-X", keins},
        {Op::WurzelSperre, "/Users/ana/Code/web", "Entwicklungsprojekt"},
        {Op::WurzelSperre, "/Users/ana/Code/web/src", "Entwicklungsprojekt"},
        // Where the Library lock or a project already refuses a root, its reason is the one given.
        {Op::WurzelSperre, "/Users/ana/Library/Caches/.versteckt", "Library"},
        {Op::WurzelSperre, "/Users/ana/Library/Caches/Tool.app", "Library"},
        {Op::WurzelSperre, "/Users/ana/Code/web/node_modules", "Entwicklungsprojekt"},
        {Op::WurzelSperre, "/Users/ana/Code/web/.github", "Entwicklungsprojekt"},
        {Op::WurzelSperre, "/Users/ana/Documents/x", keins},
        {Op::WurzelSperre, "/usr/local", "Systemordner"},
        {Op::WurzelSperre, "/Volumes/Data", keins},
    };
    // Moves the "/Users" rows into the Heim fixture's folder so the disk checks find its files.
    Pruefe(h.t, r, faelle);
}

// The check the search makes for each folder. The arguments are the path, its name, whether it was
// found to be a package, and whether it lies directly under a system root.
TEST(Schutzregeln, OrdnerSperreDerSuche) {
    Heim h;
    // Privat is excluded, so the search can be shown to stop there.
    Schutzregeln r(h.heim, {h.heim + "/Privat"}, std::vector<std::string>{"/"});
    // Local row type: the four OrdnerSperre arguments and the expected text.
    struct {
        std::string pfad, name;
        bool paket, systemWurzel;
        std::string erwartet;
    } faelle[] = {
        {h.heim + "/.git", ".git", false, false, "versteckt"},
        {h.heim + "/Code/NODE_MODULES", "NODE_MODULES", false, false, "geschützt"},
        {h.heim + "/Foo.app", "Foo.app", false, false, "Paket"},
        {h.heim + "/Bündel", "Bündel", true, false, "Paket"},
        {"/Volumes/Mac/System", "System", false, true, "System"},
        {"/Volumes/Mac/Users", "Users", false, true, keins},
        {"/Volumes/Mac/System", "System", false, false, keins},
        {h.heim + "/Privat", "Privat", false, false, "ausgeschlossen"},
        {h.heim + "/Music/Music", "Music", false, false, "Mediathek"},
        {h.heim + "/Music/Eigene", "Eigene", false, false, keins},
        {h.heim + "/Library/Preferences", "Preferences", false, false, "Library"},
        {h.heim + "/Library/Caches", "Caches", false, false, "Library"},
        {h.heim + "/Library/CloudStorage", "CloudStorage", false, false, keins},
        {h.heim + "/Documents/x", "x", false, false, keins},
    };
    // Each row is checked on its own; the failure message names the path.
    for (const auto& f : faelle)
        EXPECT_EQ(Text(r.OrdnerSperre(f.pfad, f.name, f.paket, f.systemWurzel)), f.erwartet) << f.pfad;
}

TEST(Schutzregeln, UmlauteOhneFall) {
    // "\u212A" (Kelvin sign) folds to a one-byte "k": the home-relative rest must still be cut
    // at the right place.
    Schutzregeln r("/home/jürg", {"/home/jürg/Privat/Öffentliche Ärzte"}, std::vector<std::string>{"/"});
    // Home and standard folders match with umlauts in any case, as do the excluded folders with
    // their umlauts.
    EXPECT_EQ(Text(r.Verbot("/home/JÜRG")), "Heimordner");
    EXPECT_EQ(Text(r.Verbot("/HOME/Jürg/documents")), "Standardordner");
    EXPECT_EQ(Text(r.Verbot("/home/jürg/privat/ÖFFENTLICHE ärzte/Brief.pdf")), "ausgeschlossen");
    // "Ärztin.pdf" differs from "Ärzte" in more than case, so it is not inside the excluded
    // folder.
    EXPECT_EQ(Text(r.Verbot("/home/jürg/Privat/Öffentliche Ärztin.pdf")), keins);
    // The rest keeps the spelling of the given path.
    EXPECT_EQ(r.ImHeim("/home/JÜRG/Música"), "Música");
    // IstUnter folds umlauts as well and still compares by whole components.
    EXPECT_TRUE(Schutzregeln::IstUnter("/ÄPFEL/Birnen", "/äpfel"));
    EXPECT_FALSE(Schutzregeln::IstUnter("/Äpfelmus", "/äpfel"));
    // The Kelvin sign takes three bytes but folds to the one-byte "k", so the home-relative rest
    // in the next rows shows the cut falling at the right place.
    Schutzregeln kelvin("/home/kim", {}, std::vector<std::string>{"/"});
    EXPECT_EQ(kelvin.ImHeim("/home/\u212Aim/Documents/Brief"), "Documents/Brief");
    EXPECT_EQ(Text(kelvin.Verbot("/home/\u212Aim/Documents")), "Standardordner");
    // "LIBRARY" with an accented subfolder is still caught by the Library lock.
    EXPECT_EQ(Text(kelvin.Verbot("/home/kim/LIBRARY/Préférences/x")), "Library");
}

// Static rules that take only text. LibraryGesperrt and IstErlaubterCacheOrt take home-relative
// paths, and ProjektMerkmal takes a list of names.
TEST(Schutzregeln, StatischeTeilregeln) {
    struct {
        const char* rel;
        // Library itself, CloudStorage, Mobile Documents and the Documents of an iCloud container
        // are open. Other Library parts are locked, whatever their case. "Libraryx" is not
        // Library, and an empty rest is not locked.
        bool gesperrt;
    } library[] = {
        {"Library", false},
        {"Library/CloudStorage/x/y", false},
        {"Library/Preferences", true},
        {"library/preferences", true},
        {"Library/Mobile Documents", false},
        {"Library/Mobile Documents/iCloud~x", false},
        {"Library/Mobile Documents/com~apple~CloudDocs/a/b", false},
        {"Library/Mobile Documents/iCloud~x/Documents/a", false},
        {"Library/Mobile Documents/iCloud~x/Data", true},
        {"Libraryx/y", false},
        {"", false},
    };
    // Copies each row, which is cheap since every row holds only a pointer and a bool.
    for (auto f : library) EXPECT_EQ(Schutzregeln::LibraryGesperrt(f.rel), f.gesperrt) << f.rel;

    struct {
        const char* rel;
        // Permitted cache places name one entry directly under certain Library folders. Some need
        // an identifier-like name (Containers, Application Support), some do not (Caches, Logs).
        // Named places such as DerivedData and a MobileSync backup also pass, while deeper paths,
        // hidden names and Apple entries are refused.
        bool erlaubt;
    } cache[] = {
        {"Library/Developer/Xcode/DerivedData", true},
        {"Library/Caches/com.apple.Safari", false},
        {"Library/Caches/.versteckt", false},
        {"Library/Caches/Irgendwas", true},
        {"Library/Logs/Programm", true},
        {"Library/Application Support/com.foo.app", true},
        {"Library/Application Support/Slack", false},
        {"Library/Containers/Foo", false},
        {"Library/Containers/com.foo.app", true},
        {"Library/HTTPStorages/com.foo.app", true},
        {"Library/Application Support/MobileSync/Backup/00008030", true},
        {"Library/Caches/a/b", false},
        {"Library/Preferences/com.foo.app", false},
    };
    for (auto f : cache) EXPECT_EQ(Schutzregeln::IstErlaubterCacheOrt(f.rel), f.erlaubt) << f.rel;

    using V = std::vector<std::string>;
    // The marker is returned as spelled; matching ignores case, also for umlauts.
    EXPECT_EQ(Schutzregeln::ProjektMerkmal(V{"a.txt", "App.sln", "package.json"}), "App.sln");
    EXPECT_EQ(Schutzregeln::ProjektMerkmal(V{"CARGO.TOML"}), "CARGO.TOML");
    EXPECT_EQ(Schutzregeln::ProjektMerkmal(V{"Rechner.XcodeProj"}), "Rechner.XcodeProj");
    EXPECT_EQ(Schutzregeln::ProjektMerkmal(V{"Mein.Werk.csproj"}), "Mein.Werk.csproj");
    EXPECT_EQ(Schutzregeln::ProjektMerkmal(V{"Übersicht.SLN"}), "Übersicht.SLN");
    // A bare extension without a stem, a further suffix or a name without the dot is no marker,
    // and an empty list gives no result.
    EXPECT_FALSE(Schutzregeln::ProjektMerkmal(V{".sln", "notes.txt", "App.sln.bak", "sln"}).has_value());
    EXPECT_FALSE(Schutzregeln::ProjektMerkmal(V{}).has_value());

    // System paths match their top-level folders by whole component and without regard to case.
    // They are recognized only at the top of an absolute path, not on another drive or in relative
    // text.
    EXPECT_TRUE(Schutzregeln::IstSystemPfad("/usr"));
    EXPECT_TRUE(Schutzregeln::IstSystemPfad("/PRIVATE/var"));
    EXPECT_FALSE(Schutzregeln::IstSystemPfad("/usrx"));
    EXPECT_FALSE(Schutzregeln::IstSystemPfad("/home/ana"));
    EXPECT_FALSE(Schutzregeln::IstSystemPfad("/Volumes/Data/usr"));
    EXPECT_FALSE(Schutzregeln::IstSystemPfad("/run/media/ana/X"));
    EXPECT_FALSE(Schutzregeln::IstSystemPfad("usr/bin"));
}

// Checks that look at folder contents on disk.
TEST(Schutzregeln, InhaltsPruefungenAufDerPlatte) {
    TempOrdner t;
    // A "Cache" counts as a web cache only with a "Cache_Data" folder in it, a "GPUCache" only
    // with an "index" that is a file, and a "Code Cache" with a "wasm" folder. A "Cache_Data"
    // under another name does not count.
    MachOrdner(t / "a/Cache/Cache_Data");
    MachOrdner(t / "b/Cache");
    SchreibeDatei(t / "c/GPUCache/index", "i");
    MachOrdner(t / "d/GPUCache/index");
    MachOrdner(t / "e/Code Cache/wasm");
    MachOrdner(t / "f/Andere/Cache_Data");
    MachOrdner(t / "ziel");
    MachOrdner(t / "g/Cache");
    // Cache_Data here is a link to a real folder; the expectation below shows it is not followed.
    ASSERT_EQ(::symlink((t / "ziel").c_str(), (t / "g/Cache/Cache_Data").c_str()), 0);
    EXPECT_TRUE(Schutzregeln::IstWebCache(t / "a/Cache"));
    EXPECT_FALSE(Schutzregeln::IstWebCache(t / "b/Cache"));
    EXPECT_TRUE(Schutzregeln::IstWebCache(t / "c/GPUCache"));
    EXPECT_FALSE(Schutzregeln::IstWebCache(t / "d/GPUCache"));
    EXPECT_TRUE(Schutzregeln::IstWebCache(t / "e/Code Cache"));
    EXPECT_FALSE(Schutzregeln::IstWebCache(t / "f/Andere"));
    EXPECT_FALSE(Schutzregeln::IstWebCache(t / "g/Cache")); // a link is not followed

    // A folder with an identifier name counts as an identifier folder only while it does not look
    // like a bundle with Contents/Info.plist.
    MachOrdner(t / "com.foo.app");
    SchreibeDatei(t / "com.echt.app/Contents/Info.plist", "<plist/>");
    EXPECT_TRUE(Schutzregeln::IstKennungsOrdner(t / "com.foo.app", "com.foo.app"));
    EXPECT_FALSE(Schutzregeln::IstKennungsOrdner(t / "com.echt.app", "com.echt.app"));
    EXPECT_FALSE(Schutzregeln::IstKennungsOrdner(t / "Foo", "Foo"));

    // Only an existing regular file counts as a flat installer; its extension matches regardless
    // of case. A folder, a link to such a file or a missing path does not count.
    SchreibeDatei(t / "Setup.PKG", "x");
    MachOrdner(t / "Ordner.pkg");
    ASSERT_EQ(::symlink((t / "Setup.PKG").c_str(), (t / "Link.pkg").c_str()), 0);
    EXPECT_TRUE(Schutzregeln::IstFlacherInstaller(t / "Setup.PKG"));
    EXPECT_FALSE(Schutzregeln::IstFlacherInstaller(t / "Ordner.pkg"));
    EXPECT_FALSE(Schutzregeln::IstFlacherInstaller(t / "Link.pkg"));
    EXPECT_FALSE(Schutzregeln::IstFlacherInstaller(t / "fehlt.pkg"));

    // Outside the home folder the search for a project runs up to "/".
    SchreibeDatei(t / "proj/Cargo.toml", "");
    MachOrdner(t / "proj/src/tief");
    Schutzregeln r("/nirgends/ana", {}, std::vector<std::string>{"/"});
    EXPECT_TRUE(r.ImProjekt(t / "proj/src/tief/main.rs"));
    EXPECT_TRUE(r.ProjektOrdner(t / "proj"));
    // With an explicit name list, ProjektOrdner judges that list instead of reading the folder; a
    // list without any marker gives false.
    EXPECT_TRUE(r.ProjektOrdner(t / "proj", std::vector<std::string>{"Cargo.toml"}));
    EXPECT_FALSE(r.ProjektOrdner(t / "proj", std::vector<std::string>{"README"}));
    EXPECT_FALSE(r.ProjektOrdner(t / "fehlt"));
    EXPECT_FALSE(r.ImProjekt(t / "ziel/x"));
    // The walk stops before the home folder: a marker in the home itself does not count.
    Schutzregeln heim(t / "proj", {}, std::vector<std::string>{"/"});
    EXPECT_FALSE(heim.ImProjekt(t / "proj/src/tief/main.rs"));
}

namespace {
// A path as mountinfo writes it.
std::string MountText(const std::string& p) {
    std::string aus;
    for (char c : p) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            static const char* ziffern = "01234567";
            const auto u = static_cast<unsigned char>(c);
            aus += '\\';
            aus += ziffern[(u >> 6) & 7];
            aus += ziffern[(u >> 3) & 7];
            aus += ziffern[u & 7];
        } else {
            aus += c;
        }
    }
    return aus;
}
} // namespace

// A folder of the home that is a bind mount of locked Library content, from a table: the
// item is judged where the source shows it, unless no other mount shows the source.
TEST(Schutzregeln, BindMountEinesLibraryOrdnersGiltAlsDieLibrary) {
    // The home's Public/x and Public/y are bind mounts of a locked Preferences subfolder and of an
    // Application Support folder.
    TempOrdner t;
    const std::string heim = t / "heim";
    const std::string quelle = heim + "/Library/Preferences/sub", app = heim + "/Library/Application Support/App";
    const std::string x = heim + "/Public/x", y = heim + "/Public/y";
    for (const auto& o : {quelle, app, x, y}) SchreibeDatei(o + "/f.txt", "x");
    // Mountinfo lines: id, parent, device, source path within the file system, mount point,
    // options, separator, type, device and super options. Both mounts come from device 8:1.
    const std::string zeilen = "40 22 8:1 " + MountText(quelle) + " " + MountText(x) + " rw - ext4 /dev/sda1 rw\n" +
                               "41 22 8:1 " + MountText(app) + " " + MountText(y) + " rw - ext4 /dev/sda1 rw\n";
    // Mounts device 8:1 at "/", so the sources can be seen at their own paths.
    const std::string wurzel = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    // The same mounts, but the file system of their source is mounted nowhere else.
    const std::string fremd = "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n";

    // No drive-root list; the fourth argument is the mount table to read.
    Schutzregeln r(heim, {}, std::nullopt, wurzel + zeilen);
    // x/f.txt is judged as Library/Preferences/sub/f.txt, which the Library lock refuses.
    EXPECT_EQ(r.Verbot(x + "/f.txt"), "Library");
    EXPECT_EQ(r.Verbot(y + "/f.txt"), "Library");
    EXPECT_EQ(r.EigentlicherPfad(x + "/f.txt"), quelle + "/f.txt");
    // MountSchreibweise maps a mount point back to the spelling of its source.
    EXPECT_EQ(r.MountSchreibweise(y), app);
    // A file directly in Public lies on no bind mount and passes.
    EXPECT_EQ(r.Verbot(heim + "/Public/f.txt"), std::nullopt);

    // When no mount shows the source, paths are judged as written, and both mappings return them
    // unchanged.
    Schutzregeln ohne(heim, {}, std::nullopt, fremd + zeilen);
    EXPECT_EQ(ohne.Verbot(x + "/f.txt"), std::nullopt);
    EXPECT_EQ(ohne.EigentlicherPfad(x + "/f.txt"), x + "/f.txt");
    EXPECT_EQ(ohne.MountSchreibweise(y), y);
}
