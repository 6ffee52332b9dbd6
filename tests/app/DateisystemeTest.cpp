// What the report offers on real file systems: files of holes, clones on btrfs and XFS, and
// chosen folders on two file systems. Mounts are made in a child process with a private mount
// namespace and skipped where the machine does not allow them (not root, no loop device).
#include "ProzessHilfe.h"
#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Suche.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace SortelloTest;
namespace Format = Sortello::Kern::Format;

namespace {

// Two years back: old for every list.
const int64_t kAlt = static_cast<int64_t>(std::time(nullptr)) - 730 * 86400;

// A file of this length that holds nothing but holes.
void Loecher(const std::string& pfad, int64_t groesse) {
    SchreibeFest(pfad, "");
    ASSERT_EQ(::truncate(pfad.c_str(), groesse), 0);
}

// The report's lines that begin with beginn (or, with irgendwo, hold it anywhere).
std::vector<std::string> Zeilen(const std::string& text, const std::string& beginn, bool irgendwo = false) {
    std::vector<std::string> aus;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        std::string z = text.substr(i, j - i);
        if (irgendwo ? z.find(beginn) != std::string::npos : z.starts_with(beginn)) aus.push_back(std::move(z));
        i = j + 1;
    }
    return aus;
}

// A report without the lines of the clock.
std::string OhneZeit(const std::string& bericht) {
    std::string aus;
    for (const auto& z : Zeilen(bericht, ""))
        if (!z.starts_with("flinkwerk - ") && !z.starts_with("Dauer: ")) aus += z + "\n";
    return aus;
}

class Dateisysteme : public ::testing::Test {
protected:
    TempOrdner t;
    std::string heim = t / "heim";
    const std::string arbeit = t / "arbeit";

    void SetUp() override {
        SORTELLO_BRAUCHT_EIGENE_SPERRORTE();
        MachOrdner(arbeit);
        // The lowest size step, so files of tens of megabytes count as large.
        SchreibeDatei(arbeit + "/daten/Einstellungen.json", "{\"GrossAb\": 50000000}\n");
    }

    // The report of a read-only search over the chosen folders, its home being heim; with
    // offeneDateien under that limit of descriptors.
    std::string Bericht(const std::vector<std::string>& nur, std::optional<unsigned> offeneDateien = std::nullopt) {
        std::vector<std::string> argumente{"--lesen", arbeit + "/bericht.txt", "--daten", arbeit + "/daten"};
        for (const auto& n : nur) argumente.insert(argumente.end(), {"--nur", n});
        auto p = Starte(argumente, arbeit, {{"HOME", heim}, {"XDG_DATA_HOME", t / "xdg"}, {"XDG_RUNTIME_DIR", t.Pfad()}},
                        600, offeneDateien);
        EXPECT_EQ(p.Code, 0) << p.Aus << p.Fehler;
        return LiesDatei(arbeit + "/bericht.txt");
    }
};

} // namespace

// A file of holes frees nothing: no large file, and a pair of them is a group that frees
// nothing, dropped and counted. A download is offered for what moving it frees, however little.
TEST_F(Dateisysteme, DateienAusLoechernSindKeineGrossenDateien) {
    Loecher(heim + "/Movies/Film 1.mov", 60'000'000);
    Loecher(heim + "/Movies/Film 2.mov", 60'000'000);
    Loecher(heim + "/Movies/leer.mov", int64_t{2} << 30);
    Loecher(heim + "/Downloads/Abbild.iso", 2'000'000);
    // A download begun and left: 1 MiB long, 4 KiB of it written.
    Loecher(heim + "/Downloads/angefangen.bin", 1 << 20);
    UeberschreibeFest(heim + "/Downloads/angefangen.bin", std::string(4096, 'a'), 0);
    SchreibeDatei(heim + "/Downloads/notiz.txt", "x");
    // A large file that holds its blocks, for comparison.
    BelegteDatei(heim + "/Movies/Ferien.mov", 61'000'000);
    for (const char* rel : {"Movies/Film 1.mov", "Movies/Film 2.mov", "Movies/leer.mov", "Downloads/Abbild.iso",
                            "Downloads/angefangen.bin", "Downloads/notiz.txt", "Movies/Ferien.mov"})
        SetzeGeaendert(heim + "/" + rel, kAlt);
    struct stat angefangen {};
    ASSERT_EQ(::stat((heim + "/Downloads/angefangen.bin").c_str(), &angefangen), 0);

    const std::string bericht = Bericht({heim});
    for (const char* weg : {"Film 1.mov", "Film 2.mov", "leer.mov"})
        EXPECT_EQ(bericht.find(weg), std::string::npos) << weg << "\n" << bericht;
    EXPECT_NE(bericht.find(" · Klon-Gruppen 1 · "), std::string::npos) << bericht;
    EXPECT_EQ(Zeilen(bericht, " " + heim + "/Movies/Ferien.mov", true).size(), 1u) << bericht;
    EXPECT_EQ(Zeilen(bericht, " " + heim + "/Downloads/notiz.txt", true).size(), 1u) << bericht;
    auto abbild = Zeilen(bericht, " " + heim + "/Downloads/Abbild.iso", true);
    ASSERT_EQ(abbild.size(), 1u) << bericht;
    EXPECT_TRUE(abbild[0].starts_with("      0 Byte ")) << abbild[0];
    auto begonnen = Zeilen(bericht, " " + heim + "/Downloads/angefangen.bin", true);
    ASSERT_EQ(begonnen.size(), 1u) << bericht;
    const std::string frei = Format::Groesse(static_cast<int64_t>(angefangen.st_blocks) * 512);
    EXPECT_TRUE(begonnen[0].starts_with("   " + std::string(9 - frei.size(), ' ') + frei + " ")) << begonnen[0];
}

class KloneImBericht : public Dateisysteme, public ::testing::WithParamInterface<std::string> {};

// On btrfs and XFS: a reflinked copy frees nothing and its group is dropped and counted; a
// plain copy is offered; a copy rewritten in part frees what it no longer shares.
TEST_P(KloneImBericht, ReflinkKopieLoecherUndTeilkopie) {
    const std::string art = GetParam();
    const int code = ImKindprozess([&] {
        // The home lies on the image (its root would be a drive root, judged as one).
        AbbildEinhaengen(art, t / "abbild.img", t / "fs");
        heim = t / "fs/heim";
        SchreibeFest(heim + "/Documents/Bericht.pdf", Zufallsbytes(5'000'000, 1));
        Reflink(heim + "/Documents/Bericht.pdf", heim + "/Documents/Bericht Kopie.pdf");
        const std::string foto = Zufallsbytes(5'000'000, 2);
        SchreibeFest(heim + "/Documents/Foto.jpg", foto);
        SchreibeFest(heim + "/Documents/Foto Kopie.jpg", foto);
        Loecher(heim + "/Movies/Film 1.mov", 60'000'000);
        Loecher(heim + "/Movies/Film 2.mov", 60'000'000);
        SchreibeFest(heim + "/Downloads/Archiv.zip", Zufallsbytes(5'000'000, 3));
        Reflink(heim + "/Downloads/Archiv.zip", heim + "/Downloads/Archiv neu.zip");
        UeberschreibeFest(heim + "/Downloads/Archiv neu.zip", Zufallsbytes(1 << 20, 4), 0);
        for (const char* rel : {"Movies/Film 1.mov", "Movies/Film 2.mov", "Downloads/Archiv.zip", "Downloads/Archiv neu.zip"})
            SetzeGeaendert(heim + "/" + rel, kAlt);

        const std::string bericht = Bericht({heim});
        // The reflinked pair and the pair of holes.
        EXPECT_NE(bericht.find(" · Klon-Gruppen 2 · "), std::string::npos) << bericht;
        for (const char* weg : {"Bericht", "Film 1.mov", "Film 2.mov"})
            EXPECT_EQ(bericht.find(weg), std::string::npos) << weg << "\n" << bericht;
        EXPECT_EQ(Zeilen(bericht, "   weg    "),
                  std::vector<std::string>{"   weg    " + heim + "/Documents/Foto Kopie.jpg · «Kopie» im Namen · 5.0 MB"})
            << bericht;
        auto neu = Zeilen(bericht, " " + heim + "/Downloads/Archiv neu.zip", true);
        ASSERT_EQ(neu.size(), 1u) << bericht;
        EXPECT_TRUE(neu[0].starts_with("      1.0 MB ")) << neu[0];
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs." << art;
    EXPECT_EQ(code, 0);
}

namespace {

// The used bytes of the file system mounted at m, once what was freed is written out.
int64_t Belegt(const std::string& m) {
    const int fd = ::open(m.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << m;
    if (fd < 0) return -1;
    ::syncfs(fd);
    struct statvfs s {};
    EXPECT_EQ(::fstatvfs(fd, &s), 0);
    ::close(fd);
    return static_cast<int64_t>(s.f_blocks - s.f_bfree) * static_cast<int64_t>(s.f_frsize);
}

constexpr int64_t kLied = 8 << 20;

// The lines of one duplicate group: its head line ("-- ") and the lines up to the next head.
std::vector<std::vector<std::string>> Gruppen(const std::string& bericht) {
    std::vector<std::vector<std::string>> gruppen;
    bool drin = false;
    for (const auto& z : Zeilen(bericht, "")) {
        if (z.starts_with("== ")) drin = z.starts_with("== Doppelte Dateien");
        else if (drin && z.starts_with("-- ")) gruppen.push_back({z});
        else if (drin && !gruppen.empty() && z.starts_with("   ")) gruppen.back().push_back(z);
    }
    return gruppen;
}

} // namespace

// A plain original stays; a download of it and that download's reflinked copy go. Each of the
// two frees nothing by itself, together they free the whole file, once: the group is offered
// for that, and the disk's used space drops by that much when both are gone. A full reflink
// of the copy that stays still frees nothing and its group is dropped. A group whose copy that
// stays is a clone is ordered by what its copies going free.
TEST_P(KloneImBericht, KopienDieNurUntereinanderTeilenGebenZusammenFrei) {
    const std::string art = GetParam();
    const int code = ImKindprozess([&] {
        AbbildEinhaengen(art, t / "abbild.img", t / "fs");
        const std::string m = t / "fs";
        heim = m + "/heim";
        const std::string lied = Zufallsbytes(kLied, 1);
        SchreibeFest(heim + "/Music/album/lied.bin", lied);
        SchreibeFest(heim + "/Downloads/lied.bin", lied);
        Reflink(heim + "/Downloads/lied.bin", heim + "/Downloads/lied (1).bin");
        SchreibeFest(heim + "/Documents/Bericht.pdf", Zufallsbytes(5'000'000, 2));
        Reflink(heim + "/Documents/Bericht.pdf", heim + "/Documents/Bericht Kopie.pdf");
        // The copy that stays shares its blocks with a file outside the home; the download of it
        // is a plain copy.
        const std::string foto = Zufallsbytes(kLied, 3);
        SchreibeFest(heim + "/Pictures/foto.raw", foto);
        MachOrdner(m + "/anderswo");
        Reflink(heim + "/Pictures/foto.raw", m + "/anderswo/foto.raw");
        SchreibeFest(heim + "/Downloads/foto.raw", foto);
        const std::string brief = Zufallsbytes(2'000'000, 4);
        SchreibeFest(heim + "/Documents/Brief.pdf", brief);
        SchreibeFest(heim + "/Documents/Brief Kopie.pdf", brief);
        for (const char* rel : {"Music/album/lied.bin", "Pictures/foto.raw", "Documents/Brief.pdf"})
            SetzeGeaendert(heim + "/" + rel, kAlt);

        const std::string bericht = Bericht({heim});
        EXPECT_NE(bericht.find(" · Klon-Gruppen 1 · "), std::string::npos) << bericht;
        EXPECT_EQ(bericht.find("Bericht"), std::string::npos) << bericht;
        EXPECT_NE(bericht.find("== Doppelte Dateien: 3 Gruppen, Vorschlag 4 Dateien, " +
                               Format::Groesse(2 * kLied + 2'000'000) + "\n"),
                  std::string::npos)
            << bericht;
        const auto gruppen = Gruppen(bericht);
        ASSERT_EQ(gruppen.size(), 3u) << bericht;
        // Equal gains by the first file's name: foto.raw, then lied (1).bin.
        EXPECT_EQ(gruppen[0], (std::vector<std::string>{
                                  "-- 2 gleiche, je 8.4 MB, frei 8.4 MB",
                                  "   bleibt " + heim + "/Pictures/foto.raw · Ort «heim › Bilder»",
                                  "   weg    " + heim + "/Downloads/foto.raw · liegt in Downloads · 8.4 MB"}))
            << bericht;
        EXPECT_EQ(gruppen[1], (std::vector<std::string>{
                                  "-- 3 gleiche, je 8.4 MB, frei 8.4 MB",
                                  "   bleibt " + heim + "/Music/album/lied.bin · Ort «heim › Musik › album»",
                                  "   weg    " + heim + "/Downloads/lied (1).bin · liegt in Downloads · 0 Byte · Klon",
                                  "   weg    " + heim + "/Downloads/lied.bin · liegt in Downloads · 0 Byte · Klon"}))
            << bericht;
        EXPECT_EQ(gruppen[2].front(), "-- 2 gleiche, je 2.0 MB, frei 2.0 MB") << bericht;

        // What the disk says: both copies gone free the file once; one alone frees nothing.
        const int64_t vorher = Belegt(m);
        ASSERT_EQ(::unlink((heim + "/Downloads/lied.bin").c_str()), 0);
        const int64_t zwischen = Belegt(m);
        ASSERT_EQ(::unlink((heim + "/Downloads/lied (1).bin").c_str()), 0);
        // XFS gives the blocks of a removed file back in the background.
        int64_t nachher = Belegt(m);
        for (int i = 0; i < 400 && zwischen - nachher < kLied - kLied / 8; ++i) {
            ::usleep(50'000);
            nachher = Belegt(m);
        }
        EXPECT_LT(std::abs(vorher - zwischen), kLied / 8) << vorher << " " << zwischen;
        EXPECT_GT(zwischen - nachher, kLied - kLied / 8) << zwischen << " " << nachher;
        EXPECT_LT(zwischen - nachher, kLied + kLied / 8) << zwischen << " " << nachher;
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs." << art;
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Dateisysteme, KloneImBericht, ::testing::Values("btrfs", "xfs"));

// Whether a file shares its blocks is asked again when no descriptor is free, never answered
// "no clone": under a limit of a handful of descriptors the report is the one of 1024.
TEST_F(Dateisysteme, KloneBeiWenigenDeskriptorenWieSonst) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    const int code = ImKindprozess([&] {
        AbbildEinhaengen("btrfs", t / "abbild.img", t / "fs");
        heim = t / "fs/heim";
        for (int i = 1; i <= 4; ++i) {
            const std::string a = heim + "/Documents/a" + std::to_string(i) + ".bin";
            SchreibeFest(a, Zufallsbytes(5'000'000, static_cast<uint32_t>(i)));
            Reflink(a, heim + "/Documents/a" + std::to_string(i) + " Kopie.bin");
        }
        const std::string p = Zufallsbytes(2'500'000, 9);
        SchreibeFest(heim + "/Documents/p.bin", p);
        SchreibeFest(heim + "/Documents/p Kopie.bin", p);
        SchreibeFest(heim + "/Movies/gross.mov", Zufallsbytes(60'000'000, 10));
        Reflink(heim + "/Movies/gross.mov", heim + "/Movies/gross 2.mov");
        SchreibeFest(heim + "/Downloads/d.zip", Zufallsbytes(3'000'000, 11));
        Reflink(heim + "/Downloads/d.zip", heim + "/Downloads/d 2.zip");
        for (const char* rel : {"Movies/gross.mov", "Movies/gross 2.mov", "Downloads/d.zip", "Downloads/d 2.zip"})
            SetzeGeaendert(heim + "/" + rel, kAlt);

        const std::string sonst = OhneZeit(Bericht({heim}, 1024));
        ASSERT_NE(sonst.find(" · Klon-Gruppen 6 · "), std::string::npos) << sonst;
        ASSERT_NE(sonst.find("== Doppelte Dateien: 1 Gruppen, Vorschlag 1 Datei, 2.5 MB"), std::string::npos) << sonst;
        for (unsigned n = 5; n <= 16; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(OhneZeit(Bericht({heim}, n)), sonst);
        }
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs.btrfs";
    EXPECT_EQ(code, 0);
}

// A snapshot of the whole home shares every block of it: copies that share blocks only among
// themselves within the home share them with the snapshot too. Nothing is offered.
TEST_F(Dateisysteme, SchnappschussDesHeimsBietetNichtsAn) {
    const int code = ImKindprozess([&] {
        AbbildEinhaengen("btrfs", t / "abbild.img", t / "fs");
        const std::string m = t / "fs";
        heim = m + "/heim";
        ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "create", heim}), 0);
        const std::string lied = Zufallsbytes(kLied, 1);
        SchreibeFest(heim + "/Music/album/lied.bin", lied);
        SchreibeFest(heim + "/Downloads/lied.bin", lied);
        Reflink(heim + "/Downloads/lied.bin", heim + "/Downloads/lied (1).bin");
        const std::string brief = Zufallsbytes(2'000'000, 4);
        SchreibeFest(heim + "/Documents/Brief.pdf", brief);
        SchreibeFest(heim + "/Documents/Brief Kopie.pdf", brief);
        SetzeGeaendert(heim + "/Music/album/lied.bin", kAlt);
        ASSERT_NE(Bericht({heim}).find("== Doppelte Dateien: 2 Gruppen"), std::string::npos);

        for (const char* schnappschuss : {"/schnappschuss", "/heim/.schnappschuss"}) {
            SCOPED_TRACE(schnappschuss);
            ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "snapshot", "-r", heim, m + schnappschuss}), 0);
            const std::string bericht = Bericht({heim});
            EXPECT_NE(bericht.find("== Doppelte Dateien: 0 Gruppen"), std::string::npos) << bericht;
            EXPECT_NE(bericht.find(" · Klon-Gruppen 2 · "), std::string::npos) << bericht;
            ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "delete", m + schnappschuss}), 0);
        }
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs.btrfs";
    EXPECT_EQ(code, 0);
}

// A btrfs subvolume inside the home has a device of its own but is no mount: it is searched
// with the home, under the same rules (hidden folders, exclusions); a drive mounted inside it is
// not.
TEST_F(Dateisysteme, UntervolumenImHeimWirdMitDurchsucht) {
    const int code = ImKindprozess([&] {
        AbbildEinhaengen("btrfs", t / "abbild.img", t / "fs");
        heim = t / "fs/heim";
        MachOrdner(heim);
        ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "create", heim + "/Videos"}), 0);
        const std::string clip = Zufallsbytes(2'000'000, 6);
        SchreibeFest(heim + "/Videos/clip.mp4", clip);
        SchreibeFest(heim + "/Videos/clip Kopie.mp4", clip);
        BelegteDatei(heim + "/Videos/Ferien/gross.mkv", 60'000'000);
        BelegteDatei(heim + "/Videos/.versteckt/gross.mkv", 60'000'000);
        for (const char* rel : {"Videos/Ferien/gross.mkv", "Videos/.versteckt/gross.mkv"})
            SetzeGeaendert(heim + "/" + rel, kAlt);
        if (!MountTmpfs(heim + "/Videos/usb")) KindUeberspringen("tmpfs lässt sich nicht einhängen");
        BelegteDatei(heim + "/Videos/usb/gross.mkv", 60'000'000);
        SetzeGeaendert(heim + "/Videos/usb/gross.mkv", kAlt);
        // An excluded subvolume is known by what it is, as any excluded folder.
        ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "create", heim + "/Privat"}), 0);
        BelegteDatei(heim + "/Privat/gross.mkv", 60'000'000);
        SetzeGeaendert(heim + "/Privat/gross.mkv", kAlt);
        SchreibeDatei(arbeit + "/daten/Einstellungen.json",
                      "{\"GrossAb\": 50000000, \"Ausgeschlossen\": [\"" + heim + "/Privat\"]}\n");

        const std::string bericht = Bericht({heim});
        EXPECT_EQ(Zeilen(bericht, "   weg    "),
                  std::vector<std::string>{"   weg    " + heim + "/Videos/clip Kopie.mp4 · «Kopie» im Namen · 2.0 MB"})
            << bericht;
        EXPECT_EQ(Zeilen(bericht, " " + heim + "/Videos/Ferien/gross.mkv", true).size(), 1u) << bericht;
        EXPECT_EQ(bericht.find(".versteckt"), std::string::npos) << bericht;
        EXPECT_EQ(bericht.find("/usb/"), std::string::npos) << bericht;
        EXPECT_EQ(bericht.find("/Privat/"), std::string::npos) << bericht;
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs.btrfs";
    EXPECT_EQ(code, 0);
}

// A subvolume made read-only (a read-only snapshot) is left out as a read-only drive is: nothing
// in it could ever be moved. A writable one in its place is searched.
TEST_F(Dateisysteme, NurLesbaresUntervolumenWirdNichtDurchsucht) {
    for (const bool nurLesen : {true, false}) {
        SCOPED_TRACE(nurLesen ? "nur lesbar" : "beschreibbar");
        const int code = ImKindprozess([&] {
            AbbildEinhaengen("btrfs", t / (nurLesen ? "nur.img" : "schreib.img"), t / "fs");
            heim = t / "fs/heim";
            MachOrdner(heim);
            ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "create", heim + "/Videos"}), 0);
            const std::string clip = Zufallsbytes(2'000'000, 7);
            SchreibeFest(heim + "/Videos/clip.mp4", clip);
            BelegteDatei(heim + "/Videos/Ferien/gross.mkv", 60'000'000);
            SetzeGeaendert(heim + "/Videos/Ferien/gross.mkv", kAlt);
            // Listed after Videos, so walked while Videos waits on the walk's stack.
            const std::string stand = heim + "/Sicherung/Videos-Stand";
            MachOrdner(heim + "/Sicherung");
            std::vector<std::string> schnappschuss{"btrfs", "subvolume", "snapshot"};
            if (nurLesen) schnappschuss.push_back("-r");
            schnappschuss.insert(schnappschuss.end(), {heim + "/Videos", stand});
            ASSERT_EQ(Ausfuehren(schnappschuss), 0);
            // Since then: the clip written anew in other blocks, the large file gone. The
            // snapshot's copies now hold blocks of their own.
            ASSERT_EQ(::unlink((heim + "/Videos/clip.mp4").c_str()), 0);
            SchreibeFest(heim + "/Videos/clip.mp4", clip);
            ASSERT_EQ(::unlink((heim + "/Videos/Ferien/gross.mkv").c_str()), 0);

            const std::string bericht = Bericht({heim});
            if (nurLesen) {
                EXPECT_EQ(bericht.find("Videos-Stand"), std::string::npos) << bericht;
                EXPECT_NE(bericht.find("== Doppelte Dateien: 0 Gruppen"), std::string::npos) << bericht;
                // Only the clip in the home was looked at.
                EXPECT_EQ(Zeilen(bericht, "Dateien: 1 · ").size(), 1u) << bericht;
                // With a handful of descriptors the walk holds every one when it meets the
                // snapshot; the question waits for one as the walk's other questions do.
                if (!kSanitizer) {
                    for (unsigned n = 5; n <= 16; ++n) EXPECT_EQ(OhneZeit(Bericht({heim}, n)), OhneZeit(bericht)) << n;
                }
            } else {
                EXPECT_NE(bericht.find("== Doppelte Dateien: 1 Gruppen"), std::string::npos) << bericht;
                EXPECT_EQ(Zeilen(bericht, " " + stand + "/clip.mp4 · ", true).size(), 1u) << bericht;
                EXPECT_EQ(Zeilen(bericht, " " + stand + "/Ferien/gross.mkv", true).size(), 1u) << bericht;
            }
        });
        if (code == kUebersprungen)
            GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs.btrfs";
        EXPECT_EQ(code, 0);
    }
}

namespace {

// Every entry below ordner whose name begins with anfang, the folders of subvolumes included.
std::vector<std::string> EintraegeMit(const std::string& ordner, const std::string& anfang) {
    std::vector<std::string> aus;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(ordner, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename().string().starts_with(anfang)) aus.push_back(it->path().string());
    EXPECT_FALSE(ec) << ec.message();
    return aus;
}

} // namespace

// Nothing renames out of a btrfs subvolume that no mount holds, neither into the home Trash nor
// into one at the drive's top: a copy proposed there stays, with a reason that says why, and no
// Trash folder or info file is left anywhere. A copy in the home moves as before, also where
// the home is a subvolume itself.
TEST_F(Dateisysteme, AusUntervolumenNichtsInDenPapierkorb) {
    namespace K = Sortello::Kern;
    for (const bool heimUntervolumen : {false, true}) {
        SCOPED_TRACE(heimUntervolumen ? "Heim ist ein Subvolume" : "Heim ist ein Ordner");
        const int code = ImKindprozess([&] {
            AbbildEinhaengen("btrfs", t / (heimUntervolumen ? "heim-sv.img" : "heim.img"), t / "fs");
            const std::string m = t / "fs";
            heim = m + "/heim";
            if (heimUntervolumen)
                ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "create", heim}), 0);
            else
                MachOrdner(heim);
            ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "create", heim + "/Videos"}), 0);
            const std::string clip = Zufallsbytes(2'000'000, 8), brief = Zufallsbytes(1'500'000, 9);
            SchreibeFest(heim + "/Videos/clip.mp4", clip);
            SchreibeFest(heim + "/Videos/clip Kopie.mp4", clip);
            SchreibeFest(heim + "/Documents/Brief.pdf", brief);
            SchreibeFest(heim + "/Documents/Brief Kopie.pdf", brief);
            K::Einstellungen einstellungen;
            einstellungen.NurOrdner = {heim};
            UmgebungsVariable home("HOME", heim);
            UmgebungsVariable xdg("XDG_DATA_HOME", heim + "/.local/share");

            // Both proposed copies ticked, as the window ticks them.
            const auto umgebung = K::Plattform::Umgebung::FuerDiesenComputer(heim);
            K::Suche suche(umgebung, einstellungen);
            const auto ergebnis = suche.Laufen({}, {});
            std::vector<K::Posten> posten;
            for (const auto& g : ergebnis->Duplikate)
                for (const auto& f : g->Dateien)
                    if (g->Vorschlag.contains(f->Pfad)) posten.push_back({f, K::Bereich::Duplikate, g});
            ASSERT_EQ(posten.size(), 2u);
            auto auftrag = K::AufraeumAuftrag::Neu(posten);
            K::Plattform::FreedesktopPapierkorb korb;
            const auto bericht =
                K::Aufraeumer::InDenPapierkorb(auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), false), korb,
                                               *umgebung.Dateien, *suche.Regeln());

            const std::string papierkorb = heim + "/.local/share/Trash";
            std::string uebersprungen;
            for (const auto& u : bericht.Uebersprungen) uebersprungen += u.Pfad + ": " + u.Grund + "\n";
            EXPECT_EQ(uebersprungen, heim + "/Videos/clip Kopie.mp4: liegt in einem btrfs-Subvolume, aus dem der "
                                            "Papierkorb nichts aufnehmen kann\n");
            ASSERT_EQ(bericht.Verschoben.size(), 1u);
            EXPECT_EQ(bericht.Verschoben[0].Pfad, heim + "/Documents/Brief Kopie.pdf");
            EXPECT_EQ(bericht.Verschoben[0].Ziel, papierkorb + "/files/Brief Kopie.pdf");
            EXPECT_EQ(LiesDatei(heim + "/Videos/clip Kopie.mp4"), clip);
            EXPECT_EQ(LiesDatei(papierkorb + "/files/Brief Kopie.pdf"), brief);
            EXPECT_EQ(EintraegeMit(m, ".Trash"), std::vector<std::string>{});
            EXPECT_EQ(EintraegeMit(m, "clip Kopie.mp4"), std::vector<std::string>{heim + "/Videos/clip Kopie.mp4"});
            EXPECT_EQ(EintraegeMit(papierkorb + "/info", ""),
                      std::vector<std::string>{papierkorb + "/info/Brief Kopie.pdf.trashinfo"});
        });
        if (code == kUebersprungen)
            GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs.btrfs";
        EXPECT_EQ(code, 0);
    }
}

// Chosen folders on two file systems are two drives: each keeps a copy. Folders on one file
// system stay one drive.
TEST_F(Dateisysteme, GewaehlteOrdnerAufZweiDateisystemen) {
    const int code = ImKindprozess([&] {
        if (!MountTmpfs(heim + "/ram")) KindUeberspringen("tmpfs lässt sich nicht einhängen");
        const std::string inhalt = Zufallsbytes(2'000'000, 5);
        SchreibeFest(heim + "/Platte/eins/Brief.pdf", inhalt);
        SchreibeFest(heim + "/Platte/zwei/Brief Kopie.pdf", inhalt);
        SchreibeFest(heim + "/ram/Brief.pdf", inhalt);
        SchreibeFest(heim + "/ram/Brief Kopie.pdf", inhalt);

        const std::string bericht = Bericht({heim + "/Platte/eins", heim + "/Platte/zwei", heim + "/ram"});
        EXPECT_EQ(Zeilen(bericht, "   weg    "),
                  (std::vector<std::string>{
                      "   weg    " + heim + "/Platte/zwei/Brief Kopie.pdf · «Kopie» im Namen · 2.0 MB",
                      "   weg    " + heim + "/ram/Brief Kopie.pdf · «Kopie» im Namen · 2.0 MB"}))
            << bericht;
        EXPECT_EQ(Zeilen(bericht, "   bleibt ").size(), 2u) << bericht;
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht root und einen eigenen Mount-Namensraum";
    EXPECT_EQ(code, 0);
}
