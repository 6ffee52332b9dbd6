// One place, one identity: links, bind mounts and a second system drive over real folders.
// Mount cases run in a private mount namespace and are skipped where mounting is not allowed.
#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Suche.h"
#include "gemeinsam/TestHilfen.h"
#include "suche/SucheHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Sortello::Kern;
using SortelloTest::MachOrdner;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;
using SortelloTest::UmgebungsVariable;

namespace {

// Size in bytes of every large test file, both through BelegteDatei and through the
// posix_fallocate in TieferOrdner; since all of them hold only zero bytes, any two of this size
// count as duplicates, as the long-path test expects.
constexpr int64_t kGross = 60'000'000;

// A large file, its blocks reserved but never written.
void GrosseDatei(const std::string& pfad) { SortelloTest::BelegteDatei(pfad, kGross); }

// Creates a symbolic link at link pointing to ziel; a failed ASSERT here returns only from this
// helper, with the link path in the message.
void Link(const std::string& ziel, const std::string& link) { ASSERT_EQ(::symlink(ziel.c_str(), link.c_str()), 0) << link; }

// Gathers the path of every find in the four lists and in all duplicate groups into one set, so a
// file listed in several places counts once and order does not matter when two searches are
// compared.
std::set<std::string> Fundpfade(const Suchergebnis& e) {
    std::set<std::string> aus;
    for (const auto* liste : {&e.Gross, &e.Downloads, &e.Installer, &e.CachesUndReste})
        for (const auto& f : *liste) aus.insert(f->Pfad);
    for (const auto& g : e.Duplikate)
        for (const auto& f : g->Dateien) aus.insert(f->Pfad);
    return aus;
}

// A private mount namespace for this test process: mounts made here are seen by no one
// else and vanish with the process.
bool PrivateMounts() {
    // The lambda runs once per process and its result is cached, so the namespace is unshared at
    // most once. The order is needed: after unshare, / is made recursively private so that no
    // later mount propagates back to the host, and only then is /mnt covered.
    static const bool ok = [] {
        // Without root, none of the mount steps can succeed, so the mount tests are skipped.
        if (::geteuid() != 0) return false;
        if (::unshare(CLONE_NEWNS) != 0) return false;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        // Drives live below /mnt: an empty one of our own, over whatever the machine has there.
        return ::mount("sortello-test", "/mnt", "tmpfs", 0, "mode=0755") == 0;
    }();
    return ok;
}

// A fresh folder below the private /mnt, where drives are mounted.
std::string MntOrdner() {
    // mkdtemp fills in the six X characters in place; on failure an empty string is returned.
    char vorlage[] = "/mnt/sortello-XXXXXX";
    if (!::mkdtemp(vorlage)) return {};
    return vorlage;
}

// Mounts quelle on ziel for the lifetime of the object, by default as a bind mount; for tmpfs,
// pass the type, flags 0 and the options. The target folder is created first, and Ok() reports
// whether the mount worked, which tests assert before relying on it.
class Einhaengen {
public:
    Einhaengen(const std::string& quelle, const std::string& ziel, const char* art = nullptr, unsigned long flags = MS_BIND,
               const char* daten = nullptr)
        : ziel_(ziel) {
        MachOrdner(ziel);
        ok_ = ::mount(quelle.c_str(), ziel.c_str(), art, flags, daten) == 0;
    }
    ~Einhaengen() {
        // Only a mount that succeeded is undone; MNT_DETACH detaches it even while something below
        // it is still open.
        if (ok_) ::umount2(ziel_.c_str(), MNT_DETACH);
    }
    bool Ok() const { return ok_; }

private:
    std::string ziel_;
    bool ok_ = false;
};

// A plain if statement, so it must stand alone in a test body; GTEST_SKIP returns from the test,
// after SetUp has already run.
#define MOUNTS_ODER_UEBERSPRINGEN()                                                                  \
    if (!PrivateMounts()) GTEST_SKIP() << "kein privater Mount-Namensraum (nicht root oder verboten)"

// Each test gets its own temporary folder, with HOME and XDG_DATA_HOME pointing inside it for the
// test's lifetime, and a test environment over the real Linux file system.
class Identitaet : public ::testing::Test {
protected:
    TempOrdner t;
    // Declared after t and before home, because members are built in order: heim needs t, and home
    // needs heim.
    const std::string heim = t / "heim";
    // Restores the former value of the variable when the fixture is destroyed.
    UmgebungsVariable home{"HOME", heim};
    UmgebungsVariable xdg{"XDG_DATA_HOME", t / "daten"};
    // Tests edit umgebung.laufwerke->liste to decide which drives a search without chosen folders
    // walks.
    SortelloTest::Testumgebung umgebung{std::make_shared<Plattform::LinuxDateiSystem>()};

    // Three large files go in places that must never be offered, one in Documents that may be, and
    // one small file in Downloads; the data folder is made so that XDG_DATA_HOME exists.
    void SetUp() override {
        GrosseDatei(heim + "/Library/Preferences/gross.plist");
        GrosseDatei(heim + "/Music/iTunes/gross.m4a");
        GrosseDatei(heim + "/Applications/Werkzeug/gross.bin");
        GrosseDatei(heim + "/Documents/Film.mkv");
        SchreibeDatei(heim + "/Downloads/notiz.txt", "x");
        MachOrdner(t / "daten");
    }

    // What the protected places would give away if judged by spelling.
    std::vector<std::string> Geschuetzte() const {
        return {heim + "/Library/Preferences/gross.plist", heim + "/Music/iTunes/gross.m4a",
                heim + "/Applications/Werkzeug/gross.bin"};
    }

    // Only NurOrdner is set in the settings. With nur empty, the search chooses its own roots,
    // which in these tests is the home plus the listed drives, or only the home when nurHeim is
    // true. Laufen gets empty arguments.
    SuchergebnisPtr Suchen(std::vector<std::string> nur, const std::string& heimPfad, bool nurHeim = false) {
        Einstellungen e;
        e.NurOrdner = std::move(nur);
        Suche s(umgebung.Umgebung(heimPfad), e);
        s.NurHeim = nurHeim;
        return s.Laufen({}, {});
    }
    // Shorthand: the fixture's home, and drives not excluded.
    SuchergebnisPtr Suchen(std::vector<std::string> nur) { return Suchen(std::move(nur), heim); }

    // Compares by the part below heim, so a protected file reported under another spelling also
    // fails. For example, bind + "/Library/Preferences/gross.plist" ends with
    // "/Library/Preferences/gross.plist".
    void KeinGeschuetztes(const Suchergebnis& e) {
        for (const auto& p : Fundpfade(e))
            for (const auto& g : Geschuetzte()) EXPECT_FALSE(p.ends_with(g.substr(heim.size()))) << p;
    }
};

} // namespace

TEST_F(Identitaet, GewaehlteOrdnerUeberLinksGeltenAlsDerOrtDenSieMeinen) {
    // The links lie in the home: the walk never follows them, and outside the home the
    // temporary folder is itself a system path.
    const std::string x = heim + "/Public/x", dok = heim + "/Public/dok";
    // Public holds two links: x to the home itself, and dok to Documents.
    MachOrdner(heim + "/Public");
    Link(heim, x);
    Link(heim + "/Documents", dok);
    // gewaehlt is the folder chosen through a link, wurzeln the roots expected after resolving it,
    // and hinweise the expected notes; an empty wurzeln means the choice is refused.
    struct Fall {
        std::string gewaehlt;
        std::vector<std::string> wurzeln;
        std::vector<std::string> hinweise;
    } faelle[] = {
        // The Library through a link to the home: refused as the real Library is.
        {x + "/Library/Preferences", {}, {"«" + heim + "/Library/Preferences» wird nicht durchsucht (Library)."}},
        {x + "/Music/iTunes", {}, {"«" + heim + "/Music/iTunes» wird nicht durchsucht (Mediathek)."}},
        {x + "/Library", {heim + "/Library"}, {}}, // walked as the Library: nothing in it offered
        // A chosen folder that is a link is walked at its real path.
        {dok, {heim + "/Documents"}, {}},
        {x, {heim}, {}},
    };
    // Each case runs its own search, and the chosen path labels any failure.
    for (const auto& f : faelle) {
        auto e = Suchen({f.gewaehlt});
        EXPECT_EQ(e->Wurzeln, f.wurzeln) << f.gewaehlt;
        EXPECT_EQ(e->Hinweise, f.hinweise) << f.gewaehlt;
        KeinGeschuetztes(*e);
    }
    // Through x, the whole home gives only the one allowed large file and the Downloads file; the
    // protected files stay out, and nothing is found twice through the links.
    auto e = Suchen({x});
    EXPECT_EQ(Fundpfade(*e), (std::set<std::string>{heim + "/Documents/Film.mkv", heim + "/Downloads/notiz.txt"}));
    // Walked as the real Library, the Library offers nothing.
    EXPECT_TRUE(Fundpfade(*Suchen({x + "/Library"})).empty());

    // The check before the move judges the place, not the spelling.
    Schutzregeln r(heim);
    EXPECT_EQ(r.Verbot(x + "/Library/Preferences/gross.plist"), "Library");
    EXPECT_EQ(r.Verbot(x + "/Music/iTunes/gross.m4a"), "Mediathek");
    // Documents itself is refused as a standard folder, while a file inside it (checked two lines
    // below) is allowed.
    EXPECT_EQ(r.Verbot(x + "/Documents"), "Standardordner");
    EXPECT_EQ(r.Verbot(x), std::nullopt); // the link itself is no protected place
    EXPECT_EQ(r.Verbot(x + "/Documents/Film.mkv"), std::nullopt);
}

// The same home-only search run under the real home and under a link to it must agree in roots,
// finds, counts, bytes and notes, and the rules must report the real home.
TEST_F(Identitaet, HeimAlsLinkGibtDieselbeSucheWieDerEchtePfad) {
    Link(heim, t / "heimlink");
    auto echt = Suchen({}, heim, true);
    auto verlinkt = Suchen({}, t / "heimlink", true);
    EXPECT_EQ(verlinkt->Wurzeln, std::vector<std::string>{heim});
    EXPECT_EQ(Fundpfade(*verlinkt), Fundpfade(*echt));
    // Guards against both searches agreeing only because neither found anything.
    EXPECT_FALSE(Fundpfade(*echt).empty());
    EXPECT_EQ(verlinkt->Dateien, echt->Dateien);
    EXPECT_EQ(verlinkt->Bytes, echt->Bytes);
    EXPECT_EQ(verlinkt->Hinweise, echt->Hinweise);
    EXPECT_EQ(Schutzregeln(t / "heimlink").Heim(), heim);
}

// Roots spelled through links into the home collapse into the home, whatever their order. The
// extra nested file makes a double count visible in Dateien.
TEST_F(Identitaet, VerschachtelteWurzelnUeberLinksZaehlenEinmal) {
    GrosseDatei(heim + "/Documents/Projekte/alt/daten.bin");
    Link(heim + "/Documents", t / "dok");
    Link(heim + "/Documents/Projekte", t / "proj");
    auto allein = Suchen({heim});
    for (const auto& nur : std::vector<std::vector<std::string>>{
             {heim, t / "dok"}, {t / "dok", heim}, {t / "proj", heim}, {heim, t / "proj", t / "dok"}}) {
        auto e = Suchen(nur);
        // The first chosen path labels a failure, so the cases can be told apart.
        EXPECT_EQ(e->Wurzeln, std::vector<std::string>{heim}) << nur[0];
        EXPECT_EQ(e->Dateien, allein->Dateien) << nur[0];
        EXPECT_EQ(Fundpfade(*e), Fundpfade(*allein)) << nur[0];
    }
}

// Each case puts a set of marker files on a fresh drive; system says whether those markers should
// make the drive count as a second system. bin/sh is the only difference between the third and the
// last case.
TEST_F(Identitaet, ZweitesSystemlaufwerkGibtNichtsAusSeinenSystemordnern) {
    struct Fall {
        std::vector<std::string> merkmale;
        bool system;
    } faelle[] = {
        {{"etc/os-release"}, true},
        {{"usr/lib/os-release"}, true},
        {{"bin/sh", "usr/x", "etc/x"}, true},
        {{"System/Library/CoreServices/x"}, true},
        {{"usr/x", "etc/x"}, false},
    };
    // Placed after the case table but before any folder is made under /mnt, which exists only in
    // the private namespace.
    MOUNTS_ODER_UEBERSPRINGEN();
    for (const auto& f : faelle) {
        // One fresh folder below the private /mnt per case, removed with rm -rf at the end of the
        // iteration, so no marker is left over for the next case; the mkdtemp name contains no
        // quote that could break the single quotes.
        struct Laufwerksordner {
            std::string p = MntOrdner();
            std::string operator/(const std::string& rel) const { return p + "/" + rel; }
            const std::string& Pfad() const { return p; }
            ~Laufwerksordner() { std::system(("rm -rf '" + p + "'").c_str()); }
        } d;
        ASSERT_FALSE(d.Pfad().empty());
        for (const auto& m : f.merkmale) SchreibeDatei(d / m, "x");
        // Every case gets the same content: large files in system places, a small apt archive, and
        // one large file in an ordinary folder.
        GrosseDatei(d / "usr/lib/libgross.so");
        GrosseDatei(d / "boot/initrd.img");
        SchreibeDatei(d / "var/cache/apt/archives/paket.deb", "x");
        GrosseDatei(d / "swap.img");
        GrosseDatei(d / "daten/Film.mkv");
        // The drive list is replaced, not appended to: the root as the internal drive and the case
        // folder as an external ext4 drive.
        umgebung.laufwerke->liste = {{"/", "Dieser Mac", Plattform::LaufwerkArt::Intern, false, "ext4", 0, 0},
                                     {d.Pfad(), "Zweit", Plattform::LaufwerkArt::Extern, false, "ext4", 0, 0}};
        auto e = Suchen({}, heim);
        std::set<std::string> vomLaufwerk;
        // Only finds on this drive are compared; finds from the home are ignored.
        for (const auto& p : Fundpfade(*e))
            if (p.starts_with(d.Pfad() + "/")) vomLaufwerk.insert(p);
        // On a system drive, only the file outside the system folders may come out. Otherwise the
        // system-looking large files must be offered, and the check does not require the set to be
        // exact.
        if (f.system)
            EXPECT_EQ(vomLaufwerk, std::set<std::string>{d / "daten/Film.mkv"}) << f.merkmale[0];
        else
            EXPECT_TRUE(vomLaufwerk.contains(d / "swap.img") && vomLaufwerk.contains(d / "usr/lib/libgross.so"))
                << f.merkmale[0];
    }
}

// At / no files of its own are allowed, but / is not refused as a root. /usr and /boot are refused
// as folders, while /home stays open.
TEST_F(Identitaet, DieWurzelDesSystemsGibtKeineEigenenDateien) {
    Schutzregeln r(heim);
    EXPECT_FALSE(r.DateienErlaubt("/"));
    EXPECT_EQ(r.WurzelSperre("/"), std::nullopt); // searched: /home and the drives below it
    EXPECT_EQ(r.OrdnerSperre("/usr", "usr", false, false), "System");
    EXPECT_EQ(r.OrdnerSperre("/boot", "boot", false, false), "System");
    EXPECT_EQ(r.OrdnerSperre("/home", "home", false, false), std::nullopt);
    // The same folders reached by identity are the places they are.
    struct stat st {};
    // lstat gives the device and inode of /usr itself; BekannterOrt must map that identity back to
    // the path.
    ASSERT_EQ(::lstat("/usr", &st), 0);
    EXPECT_EQ(r.BekannterOrt(static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino)), "/usr");
}

namespace {

// Folders nested deeper than one path may spell, made and removed through descriptors.
class TieferOrdner {
public:
    TieferOrdner(const std::string& oben, int tiefe) : oben_(oben), tiefe_(tiefe) {
        name_.assign(250, 'n');
        pfad_ = oben;
        // fd always refers to the deepest folder reached so far; each step opens the child before
        // closing the parent.
        int fd = ::open(oben.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < tiefe; ++i) {
            ::mkdirat(fd, name_.c_str(), 0700);
            int neu = ::openat(fd, name_.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = neu;
            pfad_ += "/" + name_;
        }
        // The file at the bottom gets kGross bytes reserved by posix_fallocate, which read as
        // zeros, like the other large test files.
        int d = ::openat(fd, "gross.iso", O_WRONLY | O_CREAT, 0600);
        EXPECT_EQ(::posix_fallocate(d, 0, kGross), 0);
        ::close(d);
        ::close(fd);
    }
    // Opens the chain again from the top and keeps every descriptor, so fds[i] is level i and
    // fds[0] is oben, tiefe + 1 in all. After the file is unlinked, the folders are removed from
    // the bottom up, each one's descriptor closed and its entry then removed through its parent's
    // descriptor.
    ~TieferOrdner() {
        std::vector<int> fds{::open(oben_.c_str(), O_RDONLY | O_DIRECTORY)};
        for (int i = 0; i < tiefe_; ++i) fds.push_back(::openat(fds.back(), name_.c_str(), O_RDONLY | O_DIRECTORY));
        ::unlinkat(fds.back(), "gross.iso", 0);
        for (int i = tiefe_; i > 0; --i) {
            ::close(fds[i]);
            ::unlinkat(fds[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        ::close(fds[0]);
    }
    // Longer than PATH_MAX, so usable only with code that does not hand the whole path to a single
    // call.
    std::string Datei() const { return pfad_ + "/gross.iso"; }

private:
    std::string oben_, name_, pfad_;
    int tiefe_;
};

} // namespace

// Documents holds Film.mkv, the new copy and the deep file: three files of equal size and equal
// zero content, expected as one duplicate group.
TEST_F(Identitaet, PfadeLaengerAlsPathMaxWerdenGezaehltUndVerglichen) {
    MachOrdner(heim + "/Documents/tief");
    TieferOrdner tief(heim + "/Documents/tief", 20);
    ASSERT_GT(tief.Datei().size(), static_cast<size_t>(PATH_MAX));
    GrosseDatei(heim + "/Documents/kopie.iso"); // same length, same (zero) bytes
    auto flach = Suchen({heim + "/Downloads"});
    auto e = Suchen({heim + "/Documents"});
    // Nothing down the long chain may be reported as unreachable.
    EXPECT_TRUE(e->OhneZugriff.empty());
    EXPECT_EQ(e->Dateien, 3);
    auto pfade = Fundpfade(*e);
    EXPECT_TRUE(pfade.contains(tief.Datei()));
    ASSERT_EQ(e->Duplikate.size(), 1u);
    std::set<std::string> gruppe;
    for (const auto& f : e->Duplikate[0]->Dateien) gruppe.insert(f->Pfad);
    EXPECT_EQ(gruppe, (std::set<std::string>{tief.Datei(), heim + "/Documents/kopie.iso", heim + "/Documents/Film.mkv"}));
    // Its facts can still be read for the check before the move.
    Plattform::LinuxDateiSystem ds;
    Plattform::DateiInfo info, eltern;
    EXPECT_EQ(ds.Erreichen(tief.Datei(), info, eltern), Plattform::IDateiSystem::Weg::Erreicht);
    EXPECT_EQ(info.Groesse, kGross);
    EXPECT_TRUE(ds.Info(tief.Datei(), info));
    // The Downloads-only search still counts just its one small file.
    EXPECT_EQ(flach->Dateien, 1);
}

// The home is also mounted below the private /mnt. In every combination of the two spellings, the
// search reports one home root with the same finds as the home alone, and notes and move checks
// use the real places.
TEST_F(Identitaet, BindMountDesHeimsIstDasHeim) {
    MOUNTS_ODER_UEBERSPRINGEN();
    const std::string m = MntOrdner(), bind = m + "/b";
    Einhaengen b(heim, bind);
    ASSERT_TRUE(b.Ok());
    auto allein = Suchen({heim});
    for (const auto& nur : std::vector<std::vector<std::string>>{{bind, heim}, {bind}, {heim, bind}}) {
        auto e = Suchen(nur);
        EXPECT_EQ(e->Wurzeln, std::vector<std::string>{heim});
        EXPECT_EQ(e->Dateien, allein->Dateien);
        EXPECT_EQ(Fundpfade(*e), Fundpfade(*allein));
        KeinGeschuetztes(*e);
    }
    auto e = Suchen({bind + "/Library/Preferences"});
    EXPECT_EQ(e->Hinweise,
              std::vector<std::string>{"«" + heim + "/Library/Preferences» wird nicht durchsucht (Library)."});

    Schutzregeln r(heim);
    EXPECT_EQ(r.Verbot(bind + "/Library/Preferences/gross.plist"), "Library");
    EXPECT_EQ(r.Verbot(bind + "/Music/iTunes/gross.m4a"), "Mediathek");
    // Reasons for paths under the bind mount equal those for the same paths in the home.
    EXPECT_EQ(r.Verbot(bind + "/Applications/Werkzeug/gross.bin"), "Mediathek");
    EXPECT_EQ(r.Verbot(bind + "/Documents/Film.mkv"), std::nullopt);
}

// The whole temporary folder, home included, becomes a drive. The drive is listed as a second
// root, yet the finds equal those of the home alone, so the home's files seen through the drive
// add nothing.
TEST_F(Identitaet, BindMountDesHeimElternordnersAlsLaufwerk) {
    MOUNTS_ODER_UEBERSPRINGEN();
    Einhaengen b(t.Pfad(), t / "laufwerk");
    ASSERT_TRUE(b.Ok());
    auto allein = Suchen({}, heim);
    umgebung.laufwerke->liste.push_back({t / "laufwerk", "laufwerk", Plattform::LaufwerkArt::Extern, false, "ext4", 0, 0});
    auto e = Suchen({}, heim);
    EXPECT_EQ(e->Wurzeln, (std::vector<std::string>{heim, t / "laufwerk"}));
    EXPECT_EQ(Fundpfade(*e), Fundpfade(*allein));
    KeinGeschuetztes(*e);
}

// With bind mounts the finds may be spelled under either path, so only their number is compared,
// next to file count and bytes.
TEST_F(Identitaet, VerschachtelteWurzelnUeberBindMountsZaehlenEinmal) {
    MOUNTS_ODER_UEBERSPRINGEN();
    GrosseDatei(heim + "/Documents/Projekte/alt/daten.bin");
    Einhaengen dok(heim + "/Documents", t / "dok");
    Einhaengen proj(heim + "/Documents/Projekte", t / "proj");
    ASSERT_TRUE(dok.Ok() && proj.Ok());
    auto allein = Suchen({heim});
    for (const auto& nur : std::vector<std::vector<std::string>>{
             {heim, t / "dok"}, {t / "dok", heim}, {heim, t / "proj"}, {t / "proj", heim}}) {
        auto e = Suchen(nur);
        EXPECT_EQ(e->Dateien, allein->Dateien) << nur[0] << " " << nur[1];
        EXPECT_EQ(e->Bytes, allein->Bytes) << nur[0] << " " << nur[1];
        EXPECT_EQ(Fundpfade(*e).size(), Fundpfade(*allein).size()) << nur[0] << " " << nur[1];
    }
}

// mkfs.ext4 -d fills an 8 MiB image from the quelle folder; the test is skipped where mkfs.ext4 or
// loop devices are missing, instead of failing.
TEST_F(Identitaet, EingehaengtesZweitesSystem) {
    MOUNTS_ODER_UEBERSPRINGEN();
    // A small ext4 image holding a Linux system's top folders.
    const std::string bild = t / "system.img", quelle = t / "quelle";
    // os-release is the marker that makes the mounted image count as a system drive.
    SchreibeDatei(quelle + "/etc/os-release", "ID=debian\n");
    SchreibeDatei(quelle + "/usr/lib/libx.so", std::string(4096, 'l'));
    SchreibeDatei(quelle + "/boot/initrd.img", std::string(4096, 'i'));
    SchreibeDatei(quelle + "/var/cache/apt/archives/paket.deb", "d");
    SchreibeDatei(quelle + "/swap.img", std::string(4096, 's'));
    SchreibeDatei(quelle + "/daten/Setup.deb", "d");
    std::string befehl = "mkfs.ext4 -q -F -d '" + quelle + "' '" + bild + "' 8M >/dev/null 2>&1";
    if (std::system(befehl.c_str()) != 0) GTEST_SKIP() << "mkfs.ext4 fehlt";
    const std::string sys = MntOrdner() + "/sys";
    MachOrdner(sys);
    if (std::system(("mount -o loop '" + bild + "' '" + sys + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "kein Loop-Gerät";
    // Created only once the loop mount has succeeded, and detaches it when the test ends.
    struct Aushaengen {
        std::string p;
        ~Aushaengen() { ::umount2(p.c_str(), MNT_DETACH); }
    } aushaengen{sys};

    Schutzregeln r(heim);
    EXPECT_TRUE(r.IstSystemLaufwerk(sys));
    for (const char* rel : {"usr/lib/libx.so", "boot/initrd.img", "var/cache/apt/archives/paket.deb", "swap.img"})
        EXPECT_EQ(r.Verbot(sys + "/" + rel), "Systemordner") << rel;
    EXPECT_EQ(r.Verbot(sys + "/daten/Setup.deb"), std::nullopt);
    // A system folder of the mounted drive is refused as a root, but the drive's own root is not.
    EXPECT_EQ(r.WurzelSperre(sys + "/usr/lib"), "Systemordner");
    EXPECT_EQ(r.WurzelSperre(sys), std::nullopt);

    // Searching the mounted system gives only the file outside its system folders.
    auto e = Suchen({sys});
    EXPECT_EQ(Fundpfade(*e), std::set<std::string>{sys + "/daten/Setup.deb"});
    auto gesperrt = Suchen({sys + "/usr"});
    EXPECT_EQ(gesperrt->Hinweise, std::vector<std::string>{"«" + sys + "/usr» wird nicht durchsucht (Systemordner)."});
}

// The exclusion names a link in Public that leads to Documents; Regeln() of this Suche carries the
// exclusions, which a fresh Schutzregeln(heim) would not have.
TEST_F(Identitaet, AusgeschlossenUeberEinenLinkGiltFuerDenOrdnerSelbst) {
    MachOrdner(heim + "/Public");
    Link(heim + "/Documents", heim + "/Public/dok");
    Einstellungen e;
    e.Ausgeschlossen = {heim + "/Public/dok"};
    Suche s(umgebung.Umgebung(heim), e);
    s.NurHeim = true;
    auto ergebnis = s.Laufen({}, {});
    EXPECT_FALSE(Fundpfade(*ergebnis).contains(heim + "/Documents/Film.mkv"));
    EXPECT_EQ(s.Regeln()->Verbot(heim + "/Documents/Film.mkv"), "ausgeschlossen");
}

// Two folders deep in the Library are bind-mounted below /mnt. Chosen through the mount paths,
// each is refused as Library with the real path in the note, and gives no root.
TEST_F(Identitaet, BindMountTieferLibraryOrdnerGiltAlsDieLibrary) {
    MOUNTS_ODER_UEBERSPRINGEN();
    const std::string sub = heim + "/Library/Preferences/sub", daten = heim + "/Library/Application Support/App/Daten";
    GrosseDatei(sub + "/gross.bin");
    GrosseDatei(daten + "/gross.bin");
    const std::string m = MntOrdner(), x = m + "/x", y = m + "/y";
    Einhaengen bx(sub, x), by(daten, y);
    ASSERT_TRUE(bx.Ok() && by.Ok());

    for (const auto& [nur, echt] : std::vector<std::pair<std::string, std::string>>{{x, sub}, {y, daten}}) {
        auto e = Suchen({nur});
        // gtest streams the message only on failure, when the set is not empty, so begin() then
        // points at a find.
        EXPECT_TRUE(Fundpfade(*e).empty()) << nur << ": " << *Fundpfade(*e).begin();
        EXPECT_TRUE(e->Wurzeln.empty()) << nur;
        EXPECT_EQ(e->Hinweise, std::vector<std::string>{"«" + echt + "» wird nicht durchsucht (Library)."});
    }

    // As a drive of its own: walked, if at all, as the place it is.
    umgebung.laufwerke->liste.push_back({x, "x", Plattform::LaufwerkArt::Extern, false, "ext4", 0, 0});
    umgebung.laufwerke->liste.push_back({y, "y", Plattform::LaufwerkArt::Extern, false, "ext4", 0, 0});
    auto e = Suchen({}, heim);
    for (const auto& p : Fundpfade(*e)) {
        EXPECT_FALSE(p.starts_with(m + "/")) << p;
        EXPECT_FALSE(p.ends_with("/gross.bin") && (p.starts_with(sub) || p.starts_with(daten))) << p;
    }
    KeinGeschuetztes(*e);

    Schutzregeln r(heim);
    EXPECT_EQ(r.Verbot(x + "/gross.bin"), "Library");
    EXPECT_EQ(r.Verbot(y + "/gross.bin"), "Library");
    // EigentlicherPfad maps the mount spelling back to the folder's real path.
    EXPECT_EQ(r.EigentlicherPfad(x + "/gross.bin"), sub + "/gross.bin");
}

// A cache folder with a folder of the home mounted inside it: moved along into the Trash, the
// mounted files would be deleted where they really are once the Trash is emptied.
TEST_F(Identitaet, OrdnerMitEingehaengtemLaufwerkBleibtLiegen) {
    // The first search must offer the log folder among caches and leftovers; that find is kept and
    // used after the mount changes what lies inside it.
    MOUNTS_ODER_UEBERSPRINGEN();
    const std::string app = heim + "/Library/Logs/com.beispiel.app", brief = heim + "/Documents/Wichtig/brief.txt";
    SchreibeDatei(app + "/a.log", std::string(600'000, 'l'));
    SchreibeDatei(brief, "wichtig");
    auto e = Suchen({}, heim, true);
    FundPtr ordner;
    for (const auto& f : e->CachesUndReste)
        if (f->Pfad == app) ordner = f;
    ASSERT_TRUE(ordner);

    // Documents/Wichtig is mounted inside the cache folder after the search has run.
    Einhaengen b(heim + "/Documents/Wichtig", app + "/x");
    ASSERT_TRUE(b.Ok());
    // A new search no longer offers it.
    const auto danach = Suchen({}, heim, true);
    for (const auto& f : danach->CachesUndReste) EXPECT_NE(f->Pfad, app);
    // The Trash refuses the find of the earlier search.
    auto auftrag = AufraeumAuftrag::Neu({Posten{ordner, Bereich::CachesUndReste, nullptr}});
    Plattform::FreedesktopPapierkorb korb;
    auto bericht = Aufraeumer::InDenPapierkorb(auftrag->Bestaetigen(1, auftrag->Bytes(), false), korb,
                                               *umgebung.dateien, Schutzregeln(heim));
    EXPECT_TRUE(bericht.Verschoben.empty());
    ASSERT_EQ(bericht.Uebersprungen.size(), 1u);
    EXPECT_EQ(bericht.Uebersprungen[0].Grund,
              "konnte nicht in den Papierkorb: darin ist ein Laufwerk eingehängt («" + app + "/x»)");
    // Both the mounted letter and the log stay in place, and nothing named after the folder
    // reached the home Trash below XDG_DATA_HOME.
    EXPECT_EQ(::access((app + "/x/brief.txt").c_str(), F_OK), 0);
    EXPECT_EQ(::access((app + "/a.log").c_str(), F_OK), 0);
    EXPECT_NE(::access((t / "daten/Trash/files/com.beispiel.app").c_str(), F_OK), 0);
}

// The exclusion is spelled through a link that lies in a system folder (the temporary
// folder): chosen folders in the place it leads to are refused as excluded, and the note
// names the place itself.
TEST_F(Identitaet, AusgeschlossenUeberEinenLinkGiltFuerGewaehlteOrdnerDarin) {
    // In every case the exclusion is spelled through t/x/Dokumente-Link; the pair gives the chosen
    // folder and the real place the note must name.
    GrosseDatei(heim + "/Documents/Projekte/Plan.iso");
    SchreibeDatei(heim + "/Documents/Projekte/Setup.deb", "x");
    MachOrdner(t / "x");
    Link(heim + "/Documents", t / "x/Dokumente-Link");
    const std::vector<std::pair<std::string, std::string>> faelle{
        {heim + "/Documents/Projekte", heim + "/Documents/Projekte"},
        {heim + "/Documents", heim + "/Documents"},
        {t / "x/Dokumente-Link", heim + "/Documents"},
        {t / "x/Dokumente-Link/Projekte", heim + "/Documents/Projekte"},
    };
    for (const auto& [nur, ort] : faelle) {
        SCOPED_TRACE(nur);
        Einstellungen e;
        e.Ausgeschlossen = {t / "x/Dokumente-Link"};
        e.NurOrdner = {nur};
        Suche s(umgebung.Umgebung(heim), e);
        auto ergebnis = s.Laufen({}, {});
        // As above, the first find is streamed only on failure.
        EXPECT_TRUE(Fundpfade(*ergebnis).empty()) << *Fundpfade(*ergebnis).begin();
        EXPECT_TRUE(ergebnis->Wurzeln.empty());
        EXPECT_EQ(ergebnis->Hinweise, std::vector<std::string>{"«" + ort + "» wird nicht durchsucht (ausgeschlossen)."});
        EXPECT_EQ(s.Regeln()->Verbot(heim + "/Documents/Projekte/Setup.deb"), "ausgeschlossen");
    }
}

// A bind mount shows one folder under two paths: excluded under either, it is excluded under
// both, in the walk, the roots and the move check.
TEST_F(Identitaet, AusgeschlossenUeberEinenBindMountGiltUnterBeidenPfaden) {
    // Each pair excludes one spelling and later chooses a folder under the other spelling.
    MOUNTS_ODER_UEBERSPRINGEN();
    GrosseDatei(heim + "/Documents/Projekte/Plan.iso");
    const std::string b = MntOrdner() + "/dok";
    Einhaengen bind(heim + "/Documents", b);
    ASSERT_TRUE(bind.Ok());
    for (const auto& [aus, nur] : std::vector<std::pair<std::string, std::string>>{
             {b, heim + "/Documents/Projekte"}, {heim + "/Documents", b + "/Projekte"}}) {
        SCOPED_TRACE(aus);
        Einstellungen e;
        e.Ausgeschlossen = {aus};
        // Whole-home search: the excluded file must be missing, and the move check must refuse it
        // under both spellings.
        Suche ganz(umgebung.Umgebung(heim), e);
        ganz.NurHeim = true;
        auto ergebnis = ganz.Laufen({}, {});
        EXPECT_FALSE(Fundpfade(*ergebnis).contains(heim + "/Documents/Projekte/Plan.iso"));
        EXPECT_EQ(ganz.Regeln()->Verbot(heim + "/Documents/Projekte/Plan.iso"), "ausgeschlossen");
        EXPECT_EQ(ganz.Regeln()->Verbot(b + "/Projekte/Plan.iso"), "ausgeschlossen");

        // Same settings plus a chosen folder under the other spelling: one note, whose ending does
        // not depend on which spelling it names.
        e.NurOrdner = {nur};
        Suche gewaehlt(umgebung.Umgebung(heim), e);
        ergebnis = gewaehlt.Laufen({}, {});
        EXPECT_TRUE(Fundpfade(*ergebnis).empty());
        ASSERT_EQ(ergebnis->Hinweise.size(), 1u);
        EXPECT_TRUE(ergebnis->Hinweise[0].ends_with("/Projekte» wird nicht durchsucht (ausgeschlossen)."))
            << ergebnis->Hinweise[0];
    }
}

// Caches and leftovers: a cache folder that holds an excluded folder (spelled through a
// link) is neither offered nor moved; the other caches still are.
TEST_F(Identitaet, CacheMitAusgeschlossenemOrdnerDarinBleibt) {
    // com.beispiel.app holds behalten, which is excluded only through a link in the temporary
    // folder.
    const std::string caches = heim + "/Library/Caches";
    SchreibeDatei(caches + "/com.beispiel.app/daten/a.bin", std::string(1'200'000, 'a'));
    SchreibeDatei(caches + "/com.beispiel.app/behalten/b.bin", std::string(1'200'000, 'b'));
    SchreibeDatei(caches + "/com.anderes.app/c.bin", std::string(1'200'000, 'c'));
    MachOrdner(t / "x");
    Link(caches + "/com.beispiel.app/behalten", t / "x/behalten");
    Einstellungen e;
    e.Ausgeschlossen = {t / "x/behalten"};
    Suche s(umgebung.Umgebung(heim), e);
    s.NurHeim = true;
    auto ergebnis = s.Laufen({}, {});
    std::vector<std::string> angeboten;
    for (const auto& f : ergebnis->CachesUndReste) angeboten.push_back(f->Pfad);
    EXPECT_EQ(angeboten, std::vector<std::string>{caches + "/com.anderes.app"});
    // Verbot on the cache folder itself: the folder holding the excluded one is refused, while the
    // other cache is not.
    EXPECT_EQ(s.Regeln()->Verbot(caches + "/com.beispiel.app", true), "ausgeschlossen");
    EXPECT_EQ(s.Regeln()->Verbot(caches + "/com.anderes.app", true), std::nullopt);
}

// A drive mounted where a cache folder was: measured, it would show the drive's size.
TEST_F(Identitaet, CacheOrdnerDerEinLaufwerkIstWirdNichtAngeboten) {
    // A tmpfs is mounted on a cache folder and filled with a 2,000,000-byte file; the offered
    // caches must still be only the other app's folder.
    MOUNTS_ODER_UEBERSPRINGEN();
    const std::string caches = heim + "/Library/Caches", laufwerk = caches + "/com.laufwerk.app";
    SchreibeDatei(caches + "/com.anderes.app/c.bin", std::string(1'200'000, 'c'));
    MachOrdner(laufwerk);
    Einhaengen tmpfs("sortello-test", laufwerk, "tmpfs", 0, "mode=0755");
    ASSERT_TRUE(tmpfs.Ok());
    SchreibeDatei(laufwerk + "/gross.bin", std::string(2'000'000, 'g'));
    auto ergebnis = Suchen({}, heim, true);
    std::vector<std::string> angeboten;
    for (const auto& f : ergebnis->CachesUndReste) angeboten.push_back(f->Pfad);
    EXPECT_EQ(angeboten, std::vector<std::string>{caches + "/com.anderes.app"});
}

// The user's Trash is the home Trash and this user's Trash folders on the drives the search
// walks, with or without a Library; links are not followed, and a file with two names in
// two of them counts once.
TEST_F(Identitaet, PapierkorbAufDemHeimUndDenDurchsuchtenLaufwerken) {
    // Trash names depend on the user id: .Trash-<uid> at a drive's top, or <uid> inside a shared
    // .Trash.
    const std::string uid = std::to_string(::getuid());
    const std::string usb = t / "usb", usb2 = t / "usb2", aus = t / "aus";
    // a is in the home Trash, b in the drive's own .Trash-<uid>, and c in the shared .Trash, which
    // is made sticky on the next lines.
    const std::string a = t / "daten/Trash/files/a", b = usb + "/.Trash-" + uid + "/files/b",
                      c = usb + "/.Trash/" + uid + "/files/ordner/c";
    SchreibeDatei(a, std::string(10'000, 'a'));
    SchreibeDatei(b, std::string(20'000, 'b'));
    SchreibeDatei(c, std::string(30'000, 'c'));
    ASSERT_EQ(::chmod((usb + "/.Trash").c_str(), 01777), 0);
    // A second name for a in the drive's Trash, which must not be counted again.
    ASSERT_EQ(::link(a.c_str(), (usb + "/.Trash-" + uid + "/files/a2").c_str()), 0);
    // A link inside the Trash to a large home file, which must not be followed.
    Link(heim + "/Documents/Film.mkv", usb + "/.Trash-" + uid + "/files/zeiger");
    // A Trash folder that is a link, a shared .Trash that is not sticky, a drive switched off.
    SchreibeDatei(t / "woanders/files/d", std::string(40'000, 'd'));
    MachOrdner(usb2);
    // On usb2 the own Trash is a link and the shared .Trash is not sticky, so neither d nor e
    // counts; aus is switched off through LaufwerkeAus below.
    Link(t / "woanders", usb2 + "/.Trash-" + uid);
    SchreibeDatei(usb2 + "/.Trash/" + uid + "/files/e", std::string(50'000, 'e'));
    ASSERT_EQ(::chmod((usb2 + "/.Trash").c_str(), 0777), 0);
    SchreibeDatei(aus + "/.Trash-" + uid + "/files/f", std::string(60'000, 'f'));
    for (const auto& l : {usb, usb2, aus})
        umgebung.laufwerke->liste.push_back(
            {l, std::string(Pfad::Name(l)), Plattform::LaufwerkArt::Extern, false, "ext4", 0, 0});
    // Occupied bytes are st_blocks × 512: on a file system with 4096-byte blocks, a 10,000-byte
    // file occupies 12,288.
    auto belegt = [](const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return static_cast<int64_t>(st.st_blocks) * 512;
    };
    const int64_t erwartet = belegt(a) + belegt(b) + belegt(c);

    Einstellungen e;
    e.LaufwerkeAus = {aus};
    for (bool mitLibrary : {true, false}) {
        SCOPED_TRACE(mitLibrary);
        // The Library is removed before the second run, and the total must stay the same.
        if (!mitLibrary) std::filesystem::remove_all(heim + "/Library");
        Suche s(umgebung.Umgebung(heim), e);
        auto ergebnis = s.Laufen({}, {});
        EXPECT_EQ(ergebnis->PapierkorbBytes, erwartet);
    }
    // Only the home Trash when no drive is walked.
    Suche nurHeim(umgebung.Umgebung(heim), e);
    nurHeim.NurHeim = true;
    EXPECT_EQ(nurHeim.Laufen({}, {})->PapierkorbBytes, belegt(a));
}

// A drive excluded under another spelling is not walked.
TEST_F(Identitaet, LaufwerkAusgeschlossenUeberEinenLink) {
    // The drive is listed under its real path but excluded through a link to it, so only the home
    // may be a root.
    const std::string usb = t / "usb";
    GrosseDatei(usb + "/Film.mkv");
    Link(usb, t / "usb-link");
    umgebung.laufwerke->liste.push_back({usb, "usb", Plattform::LaufwerkArt::Extern, false, "ext4", 0, 0});
    Einstellungen e;
    e.Ausgeschlossen = {t / "usb-link"};
    Suche s(umgebung.Umgebung(heim), e);
    auto ergebnis = s.Laufen({}, {});
    EXPECT_EQ(ergebnis->Wurzeln, std::vector<std::string>{heim});
    EXPECT_FALSE(Fundpfade(*ergebnis).contains(usb + "/Film.mkv"));
}
