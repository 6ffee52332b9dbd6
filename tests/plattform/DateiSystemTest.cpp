/*
 * Tests the Linux file system layer on real temporary files: listing a folder, describing one
 * entry through DateiInfo, and reading small files under a size cap. They also cover telling
 * packages by their ending, extended attributes, and the Nativ calls that here answer only false
 * or -1. DateiInfo::Frei is tested on its own, case by case, for which byte count it chooses.
 * EchtesHeim is checked for how it shapes the home folder taken from HOME. Each test builds and
 * removes its own temporary folder.
 */
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Plattform/Pakete.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

using namespace Sortello::Kern;
using namespace Sortello::Kern::Plattform;
using SortelloTest::TempOrdner;

namespace {

// Namen promises no order, so results are sorted before comparison.
std::vector<std::string> Sortiert(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(LinuxDateiSystem, NamenListetAllesMitVersteckten) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / ".DS_Store", "x");
    SortelloTest::SchreibeDatei(t / "a.txt", "a");
    SortelloTest::MachOrdner(t / "b");
    SortelloTest::SchreibeDatei(t / "b/tief.txt", "nicht rekursiv");
    LinuxDateiSystem fs;
    // Hidden names are included, only direct children are listed, and "." and ".." are not.
    EXPECT_EQ(Sortiert(fs.Namen(t.Pfad())), (std::vector<std::string>{".DS_Store", "a.txt", "b"}));
    // A path with ".." is accepted as it stands.
    EXPECT_TRUE(fs.Namen(t / "b/../b").size() == 1);
    SortelloTest::MachOrdner(t / "leer");
    // An empty folder gives an empty list rather than an error.
    EXPECT_TRUE(fs.Namen(t / "leer").empty());
}

TEST(LinuxDateiSystem, NamenWirftFuerWasKeinLesbarerOrdnerIst) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "datei", "x");
    SortelloTest::MachOrdner(t / "ziel");
    ASSERT_EQ(::symlink((t / "ziel").c_str(), (t / "link").c_str()), 0);
    LinuxDateiSystem fs;
    EXPECT_THROW(fs.Namen(t / "fehlt"), DateiFehlt);
    // A missing path and a plain file raise the same DateiFehlt.
    EXPECT_THROW(fs.Namen(t / "datei"), DateiFehlt);
    // A link to a folder is not followed.
    EXPECT_THROW(fs.Namen(t / "link"), Fehler);
    // The message of the error carries the path that failed.
    try {
        fs.Namen(t / "fehlt");
    } catch (const Fehler& f) {
        EXPECT_NE(std::string(f.what()).find(t / "fehlt"), std::string::npos);
    }
}

TEST(Ordner, KleineDateiNurGewoehnlichUndBegrenzt) {
    using Art = Ordner::KleinerInhalt::Art;
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "vier", "1234");
    SortelloTest::SchreibeDatei(t / "fuenf", "12345");
    SortelloTest::SchreibeDatei(t / "leer", "");
    SortelloTest::MachOrdner(t / "ordner");
    ASSERT_EQ(::symlink((t / "vier").c_str(), (t / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    struct Fall {
        const char* rel;
        Art art;
    } faelle[] = {
        {"vier", Art::Gelesen},
        {"leer", Art::Gelesen},
        {"fuenf", Art::ZuGross},
        {"fehlt", Art::KeineDatei},
        {"vier/unter", Art::KeineDatei},
        {"ordner", Art::KeineDatei},
        {"link", Art::KeineDatei},
        {"fifo", Art::KeineDatei}, // a pipe without a writer does not block
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.rel);
        // The cap is 4 bytes and inclusive: "vier" with exactly 4 is read, while "fuenf" with 5 is
        // ZuGross. Anything that is not a plain file, including a path through a file, gives
        // KeineDatei.
        auto inhalt = Ordner::KleineDateiLesen(t / f.rel, 4);
        EXPECT_EQ(inhalt.Ergebnis, f.art);
        // Bytes is filled only on success; an oversized file yields nothing partial.
        EXPECT_EQ(inhalt.Bytes, f.rel == std::string("vier") ? "1234" : "");
        // KleineDatei holds a value exactly when KleineDateiLesen would report Gelesen.
        EXPECT_EQ(Ordner::KleineDatei(t / f.rel, 4).has_value(), f.art == Art::Gelesen);
    }
    // A file in /proc reports no size; it is read to its end all the same.
    auto tabelle = Ordner::KleineDateiLesen("/proc/self/mountinfo", 64 << 20);
    EXPECT_EQ(tabelle.Ergebnis, Art::Gelesen);
    EXPECT_FALSE(tabelle.Bytes.empty());
}

TEST(LinuxDateiSystem, InfoBeschreibtDateiOrdnerLinkUndFifo) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "gross.bin", std::string(10000, 'x'));
    SortelloTest::SetzeGeaendert(t / "gross.bin", 1700000000);
    SortelloTest::MachOrdner(t / "ordner");
    SortelloTest::SetzeGeaendert(t / "ordner", 1600000000);
    ASSERT_EQ(::symlink((t / "gross.bin").c_str(), (t / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    LinuxDateiSystem fs;

    DateiInfo d;
    ASSERT_TRUE(fs.Info(t / "gross.bin", d));
    struct stat st;
    ASSERT_EQ(::lstat((t / "gross.bin").c_str(), &st), 0);
    EXPECT_EQ(d.Art, DateiArt::Datei);
    EXPECT_EQ(d.Groesse, 10000);
    // st_blocks counts 512-byte units, so Belegt is that count times 512.
    EXPECT_EQ(d.Belegt, static_cast<int64_t>(st.st_blocks) * 512);
    EXPECT_TRUE(d.BelegtBekannt);
    EXPECT_EQ(d.Geaendert, Zeit::AusSekunden(1700000000));
    EXPECT_EQ(d.Geraet, static_cast<int64_t>(st.st_dev));
    EXPECT_EQ(d.Inode, static_cast<int64_t>(st.st_ino));
    EXPECT_EQ(d.Links, 1);
    EXPECT_FALSE(d.Hinzugefuegt);
    EXPECT_FALSE(d.NurOnline);
    EXPECT_FALSE(d.IstKlon);
    // -1 marks the private byte count as unknown.
    EXPECT_EQ(d.Privat, -1);
    EXPECT_FALSE(d.IstMountWurzel);

    DateiInfo o;
    ASSERT_TRUE(fs.Info(t / "ordner", o));
    EXPECT_EQ(o.Art, DateiArt::Ordner);
    // A folder reports size 0, no known allocation and Links 1, the same as a plain file.
    EXPECT_EQ(o.Groesse, 0);
    EXPECT_EQ(o.Belegt, 0);
    EXPECT_FALSE(o.BelegtBekannt);
    EXPECT_EQ(o.Links, 1);
    EXPECT_EQ(o.Geaendert, Zeit::AusSekunden(1600000000));

    // The link itself, not the 10000-byte file it points to.
    DateiInfo l;
    ASSERT_TRUE(fs.Info(t / "link", l));
    EXPECT_EQ(l.Art, DateiArt::Verknuepfung);
    EXPECT_EQ(l.Groesse, 0);
    EXPECT_EQ(l.Belegt, 0);
    // The link is described through lstat, so it has its own inode and no size.
    EXPECT_NE(l.Inode, d.Inode);

    DateiInfo f;
    ASSERT_TRUE(fs.Info(t / "fifo", f));
    EXPECT_EQ(f.Art, DateiArt::Anderes);
    EXPECT_EQ(f.Groesse, 0);
    EXPECT_EQ(f.Links, 1);
}

TEST(LinuxDateiSystem, InfoZaehltHarteLinks) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "a", "inhalt");
    ASSERT_EQ(::link((t / "a").c_str(), (t / "b").c_str()), 0);
    ASSERT_EQ(::link((t / "a").c_str(), (t / "c").c_str()), 0);
    LinuxDateiSystem fs;
    DateiInfo a, b;
    ASSERT_TRUE(fs.Info(t / "a", a));
    ASSERT_TRUE(fs.Info(t / "b", b));
    // Two extra hard links make three names for one inode, with the same device and inode number
    // on each.
    EXPECT_EQ(a.Links, 3);
    EXPECT_EQ(a.Inode, b.Inode);
    EXPECT_EQ(a.Geraet, b.Geraet);
}

TEST(LinuxDateiSystem, InfoScheitertMitNullen) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "datei", "x");
    LinuxDateiSystem fs;
    // The empty path fails as well.
    for (const std::string& p : {t / "fehlt", t / "datei/darunter", std::string()}) {
        DateiInfo d;
        d.Groesse = 99;
        d.Links = 7;
        EXPECT_FALSE(fs.Info(p, d)) << p;
        // On failure the values set beforehand (99 and 7) are reset to a default DateiInfo.
        EXPECT_EQ(d, DateiInfo{}) << p;
    }
}

TEST(LinuxDateiSystem, InfoGibtUnbrauchbareZeitenAlsEpoche) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "alt", "x");
    SortelloTest::SetzeGeaendert(t / "alt", 0);
    SortelloTest::SchreibeDatei(t / "vorher", "x");
    SortelloTest::SetzeGeaendert(t / "vorher", -86400);
    LinuxDateiSystem fs;
    DateiInfo d;
    ASSERT_TRUE(fs.Info(t / "alt", d));
    // A time of 0 or before it is reported as the epoch.
    EXPECT_EQ(d.Geaendert, Zeit::Epoche());
    ASSERT_TRUE(fs.Info(t / "vorher", d));
    EXPECT_EQ(d.Geaendert, Zeit::Epoche());

    struct Fall {
        int64_t sekunden;
        int64_t erwartet;
    } faelle[] = {{0, 0}, {1, 1}, {-1, 0}, {253402300799, 253402300799}, {253402300800, 0},
                  {std::numeric_limits<int64_t>::max(), 0}, {std::numeric_limits<int64_t>::min(), 0}};
    // The 999999999 nanoseconds are dropped: 1 stays 1. 253402300799 is the largest second kept;
    // one more, any negative and both int64 extremes give 0.
    for (auto f : faelle) EXPECT_EQ(Nativ::Zeit(f.sekunden, 999999999), Zeit::AusSekunden(f.erwartet)) << f.sekunden;
}

TEST(LinuxDateiSystem, InfoKenntMountWurzeln) {
    TempOrdner t;
    LinuxDateiSystem fs;
    DateiInfo d;
    ASSERT_TRUE(fs.Info(t.Pfad(), d));
    // The temporary folder is a folder below some mount, not a mount root itself.
    EXPECT_FALSE(d.IstMountWurzel);
    // Reading the facts of "/" changes nothing; every process has it as a mount root.
    ASSERT_TRUE(fs.Info("/", d));
    EXPECT_TRUE(d.IstMountWurzel);
}

TEST(DateiInfo, FreiFolgtDerReihenfolgeDerRegeln) {
    struct Fall {
        bool klon;
        int64_t privat;
        int64_t belegt;
        bool bekannt;  // the system reported the allocated bytes
        bool online;
        int64_t groesse;
        int64_t frei;
    } faelle[] = {
        {true, 300, 4096, true, false, 5000, 300}, // clone: its private bytes
        {true, -1, 4096, false, false, 5000, 0},   // clone with unknown private size: at least 0
        {false, 300, 4096, true, false, 5000, 4096},
        {false, -1, 0, false, true, 5000, 0},       // online only, nothing allocated
        {false, -1, 8192, false, true, 5000, 8192}, // allocated wins over online-only
        {false, -1, 0, false, false, 5000, 5000},   // allocation not reported: the logical size
        {false, -1, 0, true, false, 5000, 0},       // reported as none (holes only): frees nothing
        {true, 0, 0, true, false, 5000, 0},
    };
    for (auto f : faelle) {
        DateiInfo d;
        d.IstKlon = f.klon;
        d.Privat = f.privat;
        d.Belegt = f.belegt;
        d.BelegtBekannt = f.bekannt;
        d.NurOnline = f.online;
        d.Groesse = f.groesse;
        // Traced: a clone gives Privat, or 0 when that is -1. Otherwise allocated bytes count when
        // known or above zero, so 8192 beats online-only. Online-only with nothing allocated gives
        // 0. An unreported allocation falls back to the logical 5000, and a reported 0 stays 0.
        EXPECT_EQ(d.Frei(), f.frei) << f.klon << " " << f.privat << " " << f.belegt << " " << f.bekannt << " " << f.online;
    }
}

TEST(LinuxDateiSystem, PaketeNachEndung) {
    struct Fall {
        const char* name;
        bool endung; // Pakete::IstPaketEndung
        bool paket;  // IstPaket of a folder with this name
    } faelle[] = {
        {"Pages.app", true, true},     {"Foto.PhotosLibrary", true, true}, {"x.prefpane", true, true},
        {"Kram.dSYM", true, true},     {"a.vbox-extpack", true, true},     {".versteckt.app", true, true},
        {"app", false, false},         {".app", false, false},             {"name.", false, false},
        {"archiv.tar", false, false},  {"Ordner", false, false},           {"x.app.zip", false, false},
        {"Mein Projekt.xcodeproj", true, true},
    };
    TempOrdner t;
    LinuxDateiSystem fs;
    for (auto f : faelle) {
        // Only the last ending counts ("x.app.zip" is no package), it needs text before it (".app"
        // and "name." fail), and a leading dot before a name is allowed.
        EXPECT_EQ(Pakete::IstPaketEndung(f.name), f.endung) << f.name;
        // Nothing is created under t, yet the answer matches the ending test, so for these names
        // it comes from the name alone.
        EXPECT_EQ(fs.IstPaket(t / f.name, f.name), f.paket) << f.name;
    }
}

TEST(LinuxDateiSystem, HatAttributOhneLinkZuFolgen) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "markiert", "x");
    SortelloTest::SchreibeDatei(t / "ohne", "x");
    ASSERT_EQ(::symlink((t / "markiert").c_str(), (t / "link").c_str()), 0);
    // Skipped on a file system that refuses user attributes.
    if (::setxattr((t / "markiert").c_str(), "user.sortello.test", "1", 1, 0) != 0)
        GTEST_SKIP() << "Dateisystem ohne erweiterte Attribute";
    LinuxDateiSystem fs;
    EXPECT_TRUE(fs.HatAttribut(t / "markiert", "user.sortello.test"));
    EXPECT_FALSE(fs.HatAttribut(t / "ohne", "user.sortello.test"));
    // The link is not followed, so the mark on its target is not seen.
    EXPECT_FALSE(fs.HatAttribut(t / "link", "user.sortello.test"));
    // A missing file gives false rather than an error.
    EXPECT_FALSE(fs.HatAttribut(t / "fehlt", "user.sortello.test"));
    // A name without a Linux namespace is simply absent.
    EXPECT_FALSE(fs.HatAttribut(t / "markiert", "com.apple.file-provider-domain-id"));
}

TEST(Nativ, StandInsOhneMacFunktionen) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "a", "x");
    // Setting the added time is not supported here and reports false.
    EXPECT_FALSE(Nativ::SetzeHinzugefuegt(t / "a", Zeit::AusSekunden(86400)));
    EXPECT_FALSE(Nativ::UeberRosetta());
    // -1 marks the free space as unknown.
    EXPECT_EQ(Nativ::FreierPlatz(t.Pfad()), -1);
    // Decided by the ending alone; neither path exists.
    EXPECT_TRUE(Nativ::IstPaket(t / "X.app"));
    EXPECT_FALSE(Nativ::IstPaket(t / "X.txt"));
}

TEST(Umgebung, EchtesHeimAusHomeSonstAusDemKonto) {
    TempOrdner t;
    {
        SortelloTest::UmgebungsVariable home("HOME", t.Pfad() + "/");
        // The trailing slash of HOME is removed.
        EXPECT_EQ(EchtesHeim(), t.Pfad());
    }
    for (const char* wert : {"", "relativ/heim"}) {
        SortelloTest::UmgebungsVariable home("HOME", std::string(wert));
        std::string h = EchtesHeim();
        // With an empty or relative HOME, only the shape is checked: the result is absolute and in
        // normal form.
        EXPECT_TRUE(!h.empty() && h[0] == '/') << h;
        EXPECT_TRUE(Sortello::Kern::Pfad::IstNormal(h)) << h;
    }
}
