#include "Sortello.Kern/Plattform/FristSonde.h"
#include "Sortello.Kern/Plattform/LinuxLaufwerke.h"
#include "Sortello.Kern/Plattform/Mounts.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <set>

using namespace Sortello::Kern::Plattform;
using Platzpaar = LinuxLaufwerke::Platzpaar;

namespace {

// Far beyond any deadline of these tests: only a caller that waits for a hung probe takes
// this long, however busy the machine.
constexpr auto kHaengt = std::chrono::seconds(30);

// Waits until every probe thread released by the test has ended.
bool ProbenAusgelaufen() {
    const auto ende = std::chrono::steady_clock::now() + kHaengt;
    while (FristSondeIntern::Laufend() > 0) {
        if (std::chrono::steady_clock::now() > ende) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A machine with a USB stick (blank in its name), a read-only CD, an NFS share, an sshfs
// mount, a Time Machine disk, pseudo file systems, an over-mounted disk and a disk outside
// the drive folders.
constexpr const char* kTabelle =
    "30 1 0:5 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "22 1 8:1 / / ro,relatime shared:1 - ext4 /dev/sda1 ro,errors=remount-ro\n"
    "31 22 0:6 / /sys rw,nosuid shared:2 - sysfs sysfs rw\n"
    "32 22 0:7 / /run rw,nosuid shared:3 - tmpfs tmpfs rw,mode=755\n"
    "40 22 8:17 / /media/anna/USB\\040Stick rw,nosuid,nodev shared:5 - vfat /dev/sdb1 rw,uid=1000\n"
    "41 22 11:0 / /mnt/cdrom ro,relatime shared:6 - iso9660 /dev/sr0 ro\n"
    "42 22 0:50 / /mnt/nas rw,relatime shared:7 - nfs4 server:/export rw,vers=4.2\n"
    "43 22 0:51 / /media/anna/rechner rw,nosuid shared:8 - fuse.sshfs anna@host: rw,user_id=1000\n"
    "44 22 8:33 / /run/media/anna/Sicherung rw shared:9 - exfat /dev/sdc1 rw\n"
    "45 22 8:49 / /mnt/doppelt rw shared:10 - ext4 /dev/sdd1 rw\n"
    "46 45 0:53 / /mnt/doppelt rw shared:11 - tmpfs tmpfs rw\n"
    "47 22 0:52 / /mnt/ram rw - tmpfs tmpfs rw\n"
    "48 22 8:65 / /srv/daten rw - ext4 /dev/sde1 rw\n"
    "49 22 0:54 / /mnt/auto rw - autofs systemd-1 rw\n"
    "50 22 8:81 / /mnt/neu rw - btrfs /dev/sdf1 rw\n"
    "51 50 8:97 / /mnt/neu rw - xfs /dev/sdg1 rw\n"
    "52 22 0:55 / /mnt/stumpf rw - unbekanntfs none rw\n"
    "kaputte zeile\n"
    "53 22 8:113 / /media rw - ext4 /dev/sdh1 rw\n";

struct Aufrufe {
    std::mutex m;
    std::vector<std::string> platz;
    std::vector<std::string> merkmal;
};

LinuxLaufwerke::Quellen Fixtur(std::string tabelle, std::shared_ptr<Aufrufe> aufrufe) {
    LinuxLaufwerke::Quellen q;
    q.MountTabelle = [tabelle] { return tabelle; };
    q.PlatzVon = [aufrufe](const std::string& p) -> Platzpaar {
        std::lock_guard g(aufrufe->m);
        aufrufe->platz.push_back(p);
        return {static_cast<int64_t>(p.size()) * 1000, static_cast<int64_t>(p.size()) * 10000};
    };
    q.TimeMachineMerkmal = [aufrufe](const std::string& p) {
        std::lock_guard g(aufrufe->m);
        aufrufe->merkmal.push_back(p);
        return p == "/run/media/anna/Sicherung";
    };
    return q;
}

Platzpaar PlatzFuer(const std::string& p) {
    return {static_cast<int64_t>(p.size()) * 1000, static_cast<int64_t>(p.size()) * 10000};
}

} // namespace

TEST(Mounts, SichtbarUndNetzNachDateisystem) {
    auto mounts = Mounts::Lesen(kTabelle);
    std::map<std::string, Mounts::Mount> nach;
    for (auto& m : mounts) nach[m.Pfad] = m;
    ASSERT_TRUE(nach.count("/media/anna/USB Stick"));
    struct Fall {
        const char* pfad;
        bool sichtbar;
        bool netz;
        bool nurLesen;
    } faelle[] = {
        {"/", true, false, true},
        {"/proc", false, false, false},
        {"/sys", false, false, false},
        {"/run", false, false, false},
        {"/media/anna/USB Stick", true, false, false},
        {"/mnt/cdrom", true, false, true},
        {"/mnt/nas", true, true, false},
        {"/media/anna/rechner", true, true, false},
        {"/run/media/anna/Sicherung", true, false, false},
        {"/mnt/doppelt", false, false, false}, // tmpfs laid over the disk
        {"/mnt/ram", false, false, false},
        {"/srv/daten", false, false, false},   // not below a drive folder
        {"/mnt/auto", false, false, false},
        {"/mnt/neu", true, false, false},      // the later disk wins
        {"/mnt/stumpf", false, false, false},  // unknown file system
        {"/media", false, false, false},       // the drive folder itself
    };
    for (auto f : faelle) {
        ASSERT_TRUE(nach.count(f.pfad)) << f.pfad;
        const auto& m = nach[f.pfad];
        EXPECT_EQ(m.Sichtbar(), f.sichtbar) << f.pfad;
        EXPECT_EQ(m.IstNetz(), f.netz) << f.pfad;
        EXPECT_EQ(m.NurLesen(), f.nurLesen) << f.pfad;
    }
    EXPECT_EQ(nach["/mnt/neu"].Dateisystem, "xfs");
    for (const char* typ : {"NFS", "cifs", "smb3", "smbfs", "sshfs", "fuse.rclone", "davfs", "9p", "ceph", "glusterfs", "afs"}) {
        Mounts::Mount m{"x", "/mnt/x", typ, {}};
        EXPECT_TRUE(m.IstNetz()) << typ;
        EXPECT_TRUE(m.Sichtbar()) << typ;
    }
}

TEST(Mounts, FelderAnEinzelnenLeerzeichen) {
    // An empty source shows as two blanks in a row; the fields behind it keep their places.
    struct Fall {
        const char* zeile;
        const char* geraet;
        const char* dateisystem;
        bool nurLesen;
    } faelle[] = {
        {"36 22 98:0 / /media/leer rw,noatime master:1 - ext4  ro,size=4k", "", "ext4", true},
        {"37 22 98:1 / /media/leer rw,noatime - ext4  rw", "", "ext4", false},
        {"38 22 98:2 / /media/leer rw - ext4 /dev/sdx1 ro", "/dev/sdx1", "ext4", true},
        {"39 22 98:3 / /media/leer ro shared:4 master:2 - vfat /dev/sdx2 rw", "/dev/sdx2", "vfat", true},
    };
    for (auto f : faelle) {
        auto mounts = Mounts::Lesen(f.zeile);
        ASSERT_EQ(mounts.size(), 1u) << f.zeile;
        EXPECT_EQ(mounts[0].Pfad, "/media/leer") << f.zeile;
        EXPECT_EQ(mounts[0].Geraet, f.geraet) << f.zeile;
        EXPECT_EQ(mounts[0].Dateisystem, f.dateisystem) << f.zeile;
        EXPECT_EQ(mounts[0].NurLesen(), f.nurLesen) << f.zeile;
        EXPECT_FALSE(mounts[0].Optionen.count("ro,size=4k")) << f.zeile;
    }
    // A read-only drive without a source is listed read-only.
    auto aufrufe = std::make_shared<Aufrufe>();
    auto liste = LinuxLaufwerke("/h", Fixtur(std::string(faelle[0].zeile) + "\n", aufrufe)).Alle();
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_TRUE(liste[1].NurLesen);
    EXPECT_EQ(liste[1].Dateisystem, "ext4");
}

TEST(Mounts, UeberlagerteMountpunkteNachIhrerLetztenZeile) {
    // Each point mounted twice; the second round runs backwards, so the result follows the
    // order of each point's last line. How the time grows with the table is measured in
    // bench/Mounts.cpp.
    constexpr int kPunkte = 20000;
    std::string tabelle;
    auto zeile = [&](int i, const char* typ) {
        tabelle += std::to_string(100 + i) + " 22 8:1 / /mnt/p" + std::to_string(i) + " rw - " + typ + " /dev/x rw\n";
    };
    for (int i = 0; i < kPunkte; ++i) zeile(i, "ext4");
    for (int i = kPunkte - 1; i >= 0; --i) zeile(i, "xfs");
    auto mounts = Mounts::Lesen(tabelle);
    ASSERT_EQ(mounts.size(), static_cast<size_t>(kPunkte));
    for (int k = 0; k < kPunkte; ++k) {
        ASSERT_EQ(mounts[static_cast<size_t>(k)].Pfad, "/mnt/p" + std::to_string(kPunkte - 1 - k));
        ASSERT_EQ(mounts[static_cast<size_t>(k)].Dateisystem, "xfs");
    }
}

TEST(LinuxLaufwerke, AlleOrdnetUndStuftEin) {
    auto aufrufe = std::make_shared<Aufrufe>();
    LinuxLaufwerke lw("/home/anna", Fixtur(kTabelle, aufrufe));
    auto liste = lw.Alle();
    std::vector<Laufwerk> erwartet{
        {"/", "Dieser Mac", LaufwerkArt::Intern, false, "ext4", PlatzFuer("/home/anna").second,
         PlatzFuer("/home/anna").first},
        {"/media/anna/USB Stick", "USB Stick", LaufwerkArt::Extern, false, "vfat",
         PlatzFuer("/media/anna/USB Stick").second, PlatzFuer("/media/anna/USB Stick").first},
        {"/mnt/cdrom", "cdrom", LaufwerkArt::Extern, true, "iso9660", PlatzFuer("/mnt/cdrom").second,
         PlatzFuer("/mnt/cdrom").first},
        {"/mnt/nas", "nas", LaufwerkArt::Netz, false, "nfs4", PlatzFuer("/mnt/nas").second, PlatzFuer("/mnt/nas").first},
        {"/media/anna/rechner", "rechner", LaufwerkArt::Netz, false, "fuse.sshfs",
         PlatzFuer("/media/anna/rechner").second, PlatzFuer("/media/anna/rechner").first},
        {"/run/media/anna/Sicherung", "Sicherung", LaufwerkArt::TimeMachine, false, "exfat",
         PlatzFuer("/run/media/anna/Sicherung").second, PlatzFuer("/run/media/anna/Sicherung").first},
        {"/mnt/neu", "neu", LaufwerkArt::Extern, false, "xfs", PlatzFuer("/mnt/neu").second, PlatzFuer("/mnt/neu").first},
    };
    ASSERT_EQ(liste.size(), erwartet.size());
    for (size_t i = 0; i < liste.size(); ++i) EXPECT_EQ(liste[i], erwartet[i]) << liste[i].Text();
    EXPECT_TRUE(liste[0].IstSystem());

    // The start-up volume is measured on the home folder, never on "/"; hidden mounts are
    // never probed.
    std::set<std::string> gemessen(aufrufe->platz.begin(), aufrufe->platz.end());
    EXPECT_TRUE(gemessen.count("/home/anna"));
    EXPECT_FALSE(gemessen.count("/"));
    for (const char* versteckt : {"/proc", "/mnt/doppelt", "/mnt/auto", "/srv/daten", "/mnt/ram"}) {
        EXPECT_FALSE(gemessen.count(versteckt)) << versteckt;
        EXPECT_EQ(std::count(aufrufe->merkmal.begin(), aufrufe->merkmal.end(), versteckt), 0) << versteckt;
    }
}

TEST(LinuxLaufwerke, NetzlaufwerkMitMarkeIstTimeMachine) {
    auto aufrufe = std::make_shared<Aufrufe>();
    auto q = Fixtur("42 22 0:50 / /mnt/nas rw - nfs server:/x rw\n", aufrufe);
    q.TimeMachineMerkmal = [](const std::string& p) { return p == "/mnt/nas"; };
    auto liste = LinuxLaufwerke("/heim", q).Alle();
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[1].Art, LaufwerkArt::TimeMachine);
}

TEST(LinuxLaufwerke, SystemFehltInDerTabelleUndStehtTrotzdemVorn) {
    for (const char* tabelle : {"", "nicht lesbar\n",
                                "40 22 8:17 / /media/usb rw - ext4 /dev/sdb1 rw\n"
                                "41 22 8:18 / /mnt/b rw - ntfs3 /dev/sdb2 rw\n"}) {
        auto aufrufe = std::make_shared<Aufrufe>();
        auto liste = LinuxLaufwerke("/home/b", Fixtur(tabelle, aufrufe)).Alle();
        ASSERT_FALSE(liste.empty());
        EXPECT_EQ(liste[0], (Laufwerk{"/", "Dieser Mac", LaufwerkArt::Intern, false, "", PlatzFuer("/home/b").second,
                                      PlatzFuer("/home/b").first}))
            << liste[0].Text();
        for (size_t i = 1; i < liste.size(); ++i) EXPECT_FALSE(liste[i].IstSystem());
    }
    // "/" mounted again late in the table still comes first.
    auto aufrufe = std::make_shared<Aufrufe>();
    auto liste = LinuxLaufwerke("/h", Fixtur("40 1 8:17 / /media/usb rw - ext4 /dev/sdb1 rw\n"
                                             "22 1 0:30 / / rw - overlay overlay rw\n",
                                             aufrufe))
                     .Alle();
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[0].Pfad, "/");
    EXPECT_EQ(liste[0].Dateisystem, "overlay");
    EXPECT_EQ(liste[1].Pfad, "/media/usb");
}

TEST(LinuxLaufwerke, HaengendesNetzlaufwerkHaeltNichtAuf) {
    std::promise<void> los;
    std::shared_future<void> freigabe = los.get_future().share();
    auto haengend = std::make_shared<std::atomic<int>>(0);
    LinuxLaufwerke::Quellen q;
    q.MountTabelle = [] {
        return std::string("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "42 22 0:50 / /mnt/nas rw - nfs4 server:/x rw\n"
                           "43 22 0:51 / /mnt/ok rw - cifs //s/x rw\n");
    };
    q.PlatzVon = [freigabe, haengend](const std::string& p) -> Platzpaar {
        if (p == "/mnt/nas" || p == "/heim/nas") {
            ++*haengend;
            freigabe.wait();
        }
        return {1, 2};
    };
    q.TimeMachineMerkmal = [](const std::string&) { return false; };
    q.Frist = std::chrono::seconds(1);  // long enough for a probe that answers, on a busy machine too
    LinuxLaufwerke lw("/heim", q);

    auto start = std::chrono::steady_clock::now();
    auto liste = lw.Alle();
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_EQ(liste[1], (Laufwerk{"/mnt/nas", "nas", LaufwerkArt::Netz, false, "nfs4", 0, 0}));
    EXPECT_EQ(liste[2], (Laufwerk{"/mnt/ok", "ok", LaufwerkArt::Netz, false, "cifs", 2, 1}));
    EXPECT_EQ(liste[0].Gesamt, 2);

    // Asking again joins the probe still hanging instead of starting another one.
    liste = lw.Alle();
    EXPECT_EQ(liste[1].Gesamt, 0);
    EXPECT_EQ(lw.Platz("/heim/nas"), (Platzpaar{0, 0}));
    EXPECT_EQ(lw.Platz("/heim/nas"), (Platzpaar{0, 0}));
    EXPECT_EQ(lw.Platz("/heim"), (Platzpaar{1, 2}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHaengt);
    EXPECT_EQ(haengend->load(), 2);

    los.set_value();
    // Once the mount answers, the figures come back.
    EXPECT_TRUE(ProbenAusgelaufen());
    EXPECT_EQ(lw.Alle()[1].Gesamt, 2);
}

TEST(LinuxLaufwerke, HaengendesFuseLaufwerkHaeltNichtAuf) {
    // A user-space driver that stalls blocks statvfs and lstat just like a dead server.
    std::promise<void> los;
    std::shared_future<void> freigabe = los.get_future().share();
    LinuxLaufwerke::Quellen q;
    q.MountTabelle = [] {
        return std::string("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "40 22 8:17 / /media/ntfs rw - fuseblk /dev/sdb1 rw,user_id=0\n"
                           "41 22 0:60 / /mnt/cloud rw - fuse.rclone cloud: rw\n"
                           "42 22 8:33 / /media/usb rw - ext4 /dev/sdc1 rw\n");
    };
    auto haengt = [](const std::string& p) { return p == "/media/ntfs" || p == "/mnt/cloud"; };
    q.PlatzVon = [freigabe, haengt](const std::string& p) -> Platzpaar {
        if (haengt(p)) freigabe.wait();
        return {1, 2};
    };
    q.TimeMachineMerkmal = [freigabe, haengt](const std::string& p) {
        if (haengt(p)) freigabe.wait();
        return false;
    };
    q.Frist = std::chrono::seconds(1);  // long enough for a probe that answers, on a busy machine too
    LinuxLaufwerke lw("/heim", q);

    auto start = std::chrono::steady_clock::now();
    auto liste = lw.Alle();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHaengt);
    los.set_value();
    ASSERT_EQ(liste.size(), 4u);
    EXPECT_EQ(liste[1], (Laufwerk{"/media/ntfs", "ntfs", LaufwerkArt::Extern, false, "fuseblk", 0, 0}));
    EXPECT_EQ(liste[2], (Laufwerk{"/mnt/cloud", "cloud", LaufwerkArt::Netz, false, "fuse.rclone", 0, 0}));
    EXPECT_EQ(liste[3], (Laufwerk{"/media/usb", "usb", LaufwerkArt::Extern, false, "ext4", 2, 1}));

    ASSERT_TRUE(ProbenAusgelaufen());
    // Once the driver answers, a FUSE drive gets its figures and stays local.
    liste = lw.Alle();
    EXPECT_EQ(liste[1], (Laufwerk{"/media/ntfs", "ntfs", LaufwerkArt::Extern, false, "fuseblk", 2, 1}));

    for (const char* typ : {"fuse", "fuseblk", "fuse.sshfs", "FUSE.gvfsd-fuse", "nfs"})
        EXPECT_TRUE((Mounts::Mount{"x", "/mnt/x", typ, {}}).KannHaengen()) << typ;
    for (const char* typ : {"ext4", "vfat", "btrfs", "tmpfs"})
        EXPECT_FALSE((Mounts::Mount{"x", "/mnt/x", typ, {}}).KannHaengen()) << typ;
}

TEST(FristSonde, BegrenztDieZahlDerLaeufe) {
    std::promise<void> los;
    std::shared_future<void> freigabe = los.get_future().share();
    auto bis = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(20); };
    std::vector<FristSonde<int>::Auftrag> auftraege;
    for (int i = 0; i < FristSondeIntern::kMaxLaeufe; ++i)
        auftraege.push_back(FristSonde<int>::Starten("test|" + std::to_string(i), [freigabe] {
            freigabe.wait();
            return 1;
        }));
    EXPECT_EQ(FristSondeIntern::Laufend(), FristSondeIntern::kMaxLaeufe);
    EXPECT_FALSE(auftraege[0].Ergebnis(bis()));
    // No slot left: a new probe is not started and answers none at once.
    auto voll = FristSonde<int>::Starten("test|neu", [] { return 7; });
    EXPECT_FALSE(voll.Ergebnis(bis()));
    los.set_value();
    for (auto& a : auftraege) EXPECT_EQ(a.Ergebnis(bis() + kHaengt), 1);
    ASSERT_TRUE(ProbenAusgelaufen());
    EXPECT_EQ(FristSonde<int>::Starten("test|neu", [] { return 7; }).Ergebnis(bis() + kHaengt), 7);
    // A probe that throws answers none.
    EXPECT_FALSE(FristSonde<int>::Starten("test|wirft", []() -> int { throw std::runtime_error("x"); })
                     .Ergebnis(bis() + kHaengt));
}

TEST(LinuxLaufwerke, PlatzOhneUeberlauf) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr uint64_t kU = std::numeric_limits<uint64_t>::max();
    struct Fall {
        uint64_t frei, alle, block;
        Platzpaar erwartet;
    } faelle[] = {
        {10, 20, 4096, {40960, 81920}},
        {0, 0, 4096, {0, 0}},
        {kU, kU, 4096, {kMax, kMax}},
        {uint64_t{1} << 52, uint64_t{1} << 53, 4096, {kMax, kMax}},
        {uint64_t{1} << 40, uint64_t{1} << 52, 4096, {int64_t{1} << 52, kMax}},
    };
    for (auto f : faelle) EXPECT_EQ(LinuxLaufwerke::PlatzAus(f.frei, f.alle, f.block), f.erwartet) << f.frei;

    SortelloTest::TempOrdner t;
    auto [frei, gesamt] = LinuxLaufwerke::PlatzVon(t.Pfad());
    struct statvfs s;
    ASSERT_EQ(::statvfs(t.Pfad().c_str(), &s), 0);
    EXPECT_EQ(gesamt, static_cast<int64_t>(s.f_blocks * s.f_frsize));
    EXPECT_GT(frei, 0);
    EXPECT_LE(frei, gesamt);
    EXPECT_EQ(LinuxLaufwerke::PlatzVon(t / "fehlt"), (Platzpaar{0, 0}));
    EXPECT_EQ(LinuxLaufwerke::PlatzVon(""), (Platzpaar{0, 0}));
    // Through the service, on the real file system of a temporary folder.
    LinuxLaufwerke lw(t.Pfad());
    EXPECT_EQ(lw.Platz(t / "fehlt"), (Platzpaar{0, 0}));
    EXPECT_EQ(lw.Platz(t.Pfad()).second, gesamt);
}

TEST(Mounts, NummerUndWurzelWerdenGelesen) {
    auto mounts = Mounts::Lesen("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                "50 22 8:1 /home/anna/Library/Application\\040Support/App /mnt/y rw - ext4 /dev/sda1 rw\n"
                                "51 22 0:44 /@home//anna/ /home rw - btrfs /dev/sdb2 rw,subvol=/@home\n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].Nummer, "8:1");
    EXPECT_EQ(mounts[0].Wurzel, "/");
    EXPECT_EQ(mounts[1].Wurzel, "/home/anna/Library/Application Support/App");
    EXPECT_EQ(mounts[2].Nummer, "0:44");
    EXPECT_EQ(mounts[2].Wurzel, "/@home/anna");
}

// Bind mounts of folders, nested roots, a source shown nowhere else and btrfs subvolumes.
TEST(Mounts, AndereSchreibweiseFuehrtZumOrtDenEinBindMountZeigt) {
    const std::string tabelle =
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 22 8:1 /home/anna/Library/Preferences/sub /mnt/x rw - ext4 /dev/sda1 rw\n"
        "41 22 8:1 /home/anna/Library/Application\\040Support/App /mnt/y rw - ext4 /dev/sda1 rw\n"
        // Nested: a bind of a folder inside another bind.
        "42 22 8:1 /home/anna/Library/Preferences/sub/tief /mnt/z rw - ext4 /dev/sda1 rw\n"
        // A disk mounted only through one of its folders: nowhere else to be seen.
        "43 22 8:33 /daten/teil /mnt/nur rw - ext4 /dev/sdc1 rw\n"
        // btrfs: two subvolumes of one file system, and its top level mounted as well.
        "44 22 0:50 /@home /users rw - btrfs /dev/sdb2 rw,subvol=/@home\n"
        "45 22 0:50 /@home/bob/Library /mnt/lib rw - btrfs /dev/sdb2 rw,subvol=/@home\n"
        "46 22 0:50 / /mnt/btrfs rw - btrfs /dev/sdb2 rw,subvol=/\n"
        // Only subvolume roots, no top level: the longest root that holds the folder wins.
        "47 22 0:60 /@ /srv/a rw - btrfs /dev/sdd1 rw\n"
        "48 22 0:60 /@/data /srv/b rw - btrfs /dev/sdd1 rw\n"
        "49 22 0:60 /@/data/app /mnt/app rw - btrfs /dev/sdd1 rw\n"
        // Over the spot the other mount would show it: hidden there, so not that spelling.
        "60 22 8:65 /x/y /mnt/verdeckt rw - ext4 /dev/sde1 rw\n"
        "61 22 8:65 / /srv/e rw - ext4 /dev/sde1 rw\n"
        "62 61 0:70 / /srv/e/x rw - tmpfs tmpfs rw\n";
    const auto mounts = Mounts::Lesen(tabelle);
    struct Fall {
        std::string pfad;
        std::optional<std::string> erwartet;
    } faelle[] = {
        {"/mnt/x", "/home/anna/Library/Preferences/sub"},
        {"/mnt/x/a/b.txt", "/home/anna/Library/Preferences/sub/a/b.txt"},
        {"/mnt/y/Cache", "/home/anna/Library/Application Support/App/Cache"},
        {"/mnt/z/f", "/home/anna/Library/Preferences/sub/tief/f"},
        {"/mnt/xx/f", std::nullopt},  // only a name that starts like /mnt/x
        {"/mnt/nur/f", std::nullopt},
        {"/home/anna/f", std::nullopt}, // a mount of the whole file system spells it already
        {"/mnt/lib/Preferences", "/mnt/btrfs/@home/bob/Library/Preferences"},
        {"/users/bob/Library", "/mnt/btrfs/@home/bob/Library"},
        {"/mnt/app/f", "/srv/b/app/f"},
        {"/srv/b/f", "/srv/a/data/f"},
        {"/srv/a/f", std::nullopt},
        {"/mnt/verdeckt/f", std::nullopt},
        {"/mnt/x/../etc", std::nullopt}, // not in normal form
    };
    for (const auto& f : faelle) EXPECT_EQ(Mounts::AndereSchreibweise(mounts, f.pfad), f.erwartet) << f.pfad;
}

// One drive per file system: every mount of it stands for it through the same mount point.
TEST(Mounts, VertreterEinesDateisystems) {
    const std::string tabelle =
        "22 1 8:1 /@ / rw - btrfs /dev/sda1 rw,subvol=/@\n"
        "23 22 8:1 /@home /home rw - btrfs /dev/sda1 rw,subvol=/@home\n"
        "24 23 0:40 / /home/anna/ram rw - tmpfs tmpfs rw\n"
        "25 23 0:41 / /home/anna/noch-ein-ram rw - tmpfs tmpfs rw\n"
        // A stick, shown under /media and bound into the home, and mounted whole elsewhere.
        "30 22 8:17 /Fotos /home/anna/Fotos rw - vfat /dev/sdb1 rw\n"
        "31 22 8:17 / /srv/stick rw - vfat /dev/sdb1 rw\n"
        "32 22 8:17 / /media/anna/STICK rw - vfat /dev/sdb1 rw\n"
        // A disk seen only through folders of it: the mount showing the shortest part.
        "40 22 8:33 /daten/teil/tief /srv/tief rw - ext4 /dev/sdc1 rw\n"
        "41 22 8:33 /daten /opt/daten rw - ext4 /dev/sdc1 rw\n"
        // Without a device number: the mount that holds the path.
        "50 22  / /mnt/ohne rw - ext4 /dev/sdd1 rw\n";
    const auto mounts = Mounts::Lesen(tabelle);
    struct Fall {
        const char* pfad;
        const char* vertreter;
    } faelle[] = {
        {"/home/anna/Dokumente", "/"},
        {"/var/x", "/"},
        {"/home/anna/ram/a", "/home/anna/ram"},
        {"/home/anna/noch-ein-ram", "/home/anna/noch-ein-ram"},
        {"/home/anna/Fotos/2020", "/media/anna/STICK"},
        {"/srv/stick/x", "/media/anna/STICK"},
        {"/srv/tief/x", "/opt/daten"},
        {"/mnt/ohne/x", "/mnt/ohne"},
    };
    for (const auto& f : faelle) {
        const Mounts::Mount* m = Mounts::Vertreter(mounts, f.pfad);
        ASSERT_NE(m, nullptr) << f.pfad;
        EXPECT_EQ(m->Pfad, f.vertreter) << f.pfad;
    }
    EXPECT_EQ(Mounts::Vertreter({}, "/home/anna"), nullptr);

    auto aufrufe = std::make_shared<Aufrufe>();
    LinuxLaufwerke lw("/home/anna", Fixtur(tabelle, aufrufe));
    EXPECT_EQ(lw.DateisystemVon("/home/anna/ram/a"), "/home/anna/ram");
    EXPECT_EQ(lw.DateisystemVon("/home/anna/Fotos"), "/media/anna/STICK");
    EXPECT_EQ(LinuxLaufwerke("/home/anna", Fixtur("", aufrufe)).DateisystemVon("/home/anna"), std::nullopt);
}
