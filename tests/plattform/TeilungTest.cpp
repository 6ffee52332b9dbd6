// Which part of a file shares its blocks with others: FIEMAP's answers read page by page, the
// question asked only of the file that was found, and real btrfs and XFS images.
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Plattform/Teilung.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace Sortello::Kern::Plattform;
using namespace SortelloTest;

namespace {

using A = Teilung::Ausdehnung;
constexpr uint32_t kGeteilt = FIEMAP_EXTENT_SHARED, kLetzte = FIEMAP_EXTENT_LAST;
constexpr uint64_t kMiB = 1 << 20;

struct Seite {
    uint64_t anfang;
    std::size_t angefragt;
    std::vector<A> ausdehnungen;
};

struct Fall {
    const char* name;
    std::vector<Seite> seiten;  // each page starts where the one before said
    bool geteilt;
    uint64_t privat;
    bool unklar = false;
};

} // namespace

TEST(Teilung, EinordnenSeiteFuerSeite) {
    const Fall faelle[] = {
        {"leer", {{0, 128, {}}}, false, 0},
        {"eigen", {{0, 128, {{0, 8192, kLetzte}}}}, false, 8192},
        {"ganz geteilt", {{0, 128, {{0, 5 * kMiB, kGeteilt | kLetzte}}}}, true, 0},
        {"vorn neu geschrieben", {{0, 128, {{0, kMiB, 0}, {kMiB, 4 * kMiB, kGeteilt | kLetzte}}}}, true, kMiB},
        {"inline bei den Metadaten",
         {{0, 128, {{0, 4096, kLetzte | FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_DATA_INLINE}}}}, false, 4096},
        {"noch nicht geschrieben",
         {{0, 128, {{0, 65536, kLetzte | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_UNKNOWN}}}}, false, 65536},
        {"vorbelegt", {{0, 128, {{0, kMiB, kLetzte | FIEMAP_EXTENT_UNWRITTEN}}}}, false, kMiB},
        {"Löcher zählen nicht", {{0, 128, {{0, 4096, 0}, {uint64_t{1} << 30, 4096, kLetzte}}}}, false, 8192},
        {"zwei Seiten",
         {{0, 2, {{0, 4096, 0}, {8192, 4096, kGeteilt}}}, {12288, 2, {{12288, 4096, kLetzte}}}},
         true,
         8192},
        {"weniger als erbeten ohne Schlussmarke", {{0, 2, {{0, 4096, 0}}}}, false, 4096},
        {"wiederholte Ausdehnung zählt ab dem Seitenanfang",
         {{0, 1, {{0, 8192, 0}}}, {8192, 1, {{4096, 8192, kLetzte}}}},
         false,
         12288},
        {"kein Fortschritt", {{12288, 1, {{0, 4096, 0}}}}, false, 0, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Teilung::Bilanz b;
        std::optional<uint64_t> weiter = f.seiten.front().anfang;
        for (std::size_t i = 0; i < f.seiten.size(); ++i) {
            ASSERT_EQ(weiter, f.seiten[i].anfang) << "Seite " << i;
            weiter = Teilung::Einordnen(f.seiten[i].ausdehnungen, f.seiten[i].angefragt, f.seiten[i].anfang, b);
        }
        EXPECT_EQ(weiter, std::nullopt);
        EXPECT_EQ(b.Geteilt, f.geteilt);
        EXPECT_EQ(b.Privat, f.privat);
        EXPECT_EQ(b.Unklar, f.unklar);
    }
}

// Where the shared extents lie: only those, each from where the page begins; a compressed one
// repeated by a page only once, since its place does not tell where its part begins.
TEST(Teilung, EinordnenMerktDieOrteGeteilterAusdehnungen) {
    struct OrtFall {
        const char* name;
        std::vector<Seite> seiten;
        std::vector<Teilbild::Stueck> geteilt;
        bool unklar = false;
    };
    constexpr uint32_t kGepackt = FIEMAP_EXTENT_ENCODED;
    const OrtFall faelle[] = {
        {"eigen und geteilt", {{0, 128, {{0, 4096, 0, 1 << 20}, {4096, 8192, kGeteilt | kLetzte, 9 << 20}}}}, {{9 << 20, 8192}}},
        {"gepackt", {{0, 128, {{0, 131072, kGeteilt | kGepackt | kLetzte, 5 << 20}}}}, {{5 << 20, 131072, true}}},
        {"wiederholt ab dem Seitenanfang",
         {{0, 1, {{0, 8192, kGeteilt, 1 << 20}}}, {8192, 1, {{4096, 8192, kGeteilt | kLetzte, 2 << 20}}}},
         {{1 << 20, 8192}, {(2 << 20) + 4096, 4096}}},
        {"gepackt wiederholt",
         {{0, 1, {{0, 8192, kGeteilt | kGepackt, 1 << 20}}}, {8192, 1, {{4096, 8192, kGeteilt | kGepackt | kLetzte, 1 << 20}}}},
         {{1 << 20, 8192, true}}},
        {"Ort nicht bekannt", {{0, 128, {{0, 4096, kGeteilt | FIEMAP_EXTENT_UNKNOWN | kLetzte, 0}}}}, {}, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Teilung::Bilanz b;
        Teilbild bild;
        std::optional<uint64_t> weiter = f.seiten.front().anfang;
        for (const auto& seite : f.seiten) {
            ASSERT_EQ(weiter, seite.anfang);
            weiter = Teilung::Einordnen(seite.ausdehnungen, seite.angefragt, seite.anfang, b, &bild);
        }
        EXPECT_TRUE(b.Geteilt);
        EXPECT_EQ(bild.Geteilt, f.geteilt);
        EXPECT_EQ(bild.Unklar, f.unklar);
    }
}

TEST(Teilung, NurDateisystemeDieBloeckeTeilen) {
    const std::pair<int64_t, bool> faelle[] = {
        {0x9123683E, true},   // btrfs
        {0x58465342, true},   // XFS
        {0xCA451A4E, true},   // bcachefs
        {0xEF53, false},      // ext2/3/4
        {0x01021994, false},  // tmpfs
        {0x6969, false},      // NFS
        {0x65735546, false},  // FUSE
    };
    for (auto [typ, teilt] : faelle) EXPECT_EQ(Teilung::KannTeilen(typ), teilt) << std::hex << typ;
    EXPECT_FALSE(Teilung::KannTeilen(std::string("/gibt/es/nicht")));
}

TEST(LinuxDateiSystem, DateiAusLoechernBelegtNichts) {
    TempOrdner t;
    const std::string p = t / "leer.mov";
    SortelloTest::SchreibeDatei(p, "");
    ASSERT_EQ(::truncate(p.c_str(), int64_t{2} << 30), 0);
    DateiInfo d;
    ASSERT_TRUE(LinuxDateiSystem().Info(p, d));
    EXPECT_EQ(d.Groesse, int64_t{2} << 30);
    EXPECT_TRUE(d.BelegtBekannt);
    // Whatever the file system keeps for it, a file of holes frees that and no more.
    EXPECT_LT(d.Belegt, 1 << 20);
    EXPECT_EQ(d.Frei(), d.Belegt);
}

// The question goes to the file that was found: never through a link, never to a FIFO or
// another file put in its place.
TEST(LinuxDateiSystem, KlonFragtNurDieGefundeneDatei) {
    TempOrdner t;
    LinuxDateiSystem fs;
    const std::string p = t / "echt/datei.bin";
    SortelloTest::SchreibeDatei(p, std::string(10000, 'x'));
    SortelloTest::SchreibeDatei(t / "andere.bin", std::string(10000, 'y'));
    DateiInfo gefunden;
    ASSERT_TRUE(fs.Info(p, gefunden));

    // A link on the way to it.
    ASSERT_EQ(::symlink((t / "echt").c_str(), (t / "link").c_str()), 0);
    DateiInfo d = gefunden;
    EXPECT_FALSE(fs.Klon(t / "link/datei.bin", d));
    EXPECT_EQ(d, gefunden);

    // Not a file.
    DateiInfo ordner;
    ASSERT_TRUE(fs.Info(t / "echt", ordner));
    d = ordner;
    EXPECT_FALSE(fs.Klon(t / "echt", d));
    EXPECT_EQ(d, ordner);

    // Something else in its place: a link, another file, a FIFO nobody writes to.
    auto ersetzen = [&](auto machen) {
        ASSERT_EQ(::unlink(p.c_str()), 0);
        machen();
        DateiInfo e = gefunden;
        EXPECT_FALSE(fs.Klon(p, e));
        EXPECT_EQ(e, gefunden);
        ::unlink(p.c_str());
        SortelloTest::SchreibeDatei(p, "z");
    };
    ersetzen([&] { ASSERT_EQ(::symlink((t / "andere.bin").c_str(), p.c_str()), 0); });
    ersetzen([&] { ASSERT_EQ(::link((t / "andere.bin").c_str(), p.c_str()), 0); });
    ersetzen([&] { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); });

    // The file itself: on a file system that cannot share blocks nothing is added.
    ASSERT_TRUE(fs.Info(p, gefunden));
    d = gefunden;
    if (!fs.KannTeilen(t.Pfad())) {
        EXPECT_FALSE(fs.Klon(p, d));
        EXPECT_EQ(d, gefunden);
    } else {
        EXPECT_TRUE(fs.Klon(p, d));
        EXPECT_FALSE(d.IstKlon);
    }
}

namespace {

DateiInfo Fakten(const LinuxDateiSystem& fs, const std::string& pfad) {
    DateiInfo d;
    EXPECT_TRUE(fs.Info(pfad, d)) << pfad;
    EXPECT_TRUE(fs.Klon(pfad, d)) << pfad;
    return d;
}

// Where the file's shared blocks lie, asked of the open file as the duplicate phase asks it.
Teilbild Bild(const LinuxDateiSystem& fs, const std::string& pfad) {
    DateiInfo d;
    Teilbild bild;
    EXPECT_TRUE(fs.Info(pfad, d)) << pfad;
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << pfad;
    EXPECT_TRUE(fs.KlonOffen(pfad, fd, d, bild)) << pfad;
    ::close(fd);
    return bild;
}

} // namespace

class KloneEcht : public ::testing::TestWithParam<std::string> {};

TEST_P(KloneEcht, ReflinkTeilkopieLoecherUndSchnappschuss) {
    const std::string art = GetParam();
    TempOrdner t;
    const int code = SortelloTest::ImKindprozess([&] {
        const std::string m = t / art;
        SortelloTest::AbbildEinhaengen(art, t / (art + ".img"), m);
        LinuxDateiSystem fs;
        EXPECT_TRUE(fs.KannTeilen(m));

        const std::string inhalt = Zufallsbytes(5'000'000, 1);
        SchreibeFest(m + "/quelle.bin", inhalt);
        Reflink(m + "/quelle.bin", m + "/klon.bin");
        SchreibeFest(m + "/eigen.bin", inhalt);
        SchreibeFest(m + "/teil-quelle.bin", Zufallsbytes(5'000'000, 2));
        Reflink(m + "/teil-quelle.bin", m + "/teil.bin");
        UeberschreibeFest(m + "/teil.bin", Zufallsbytes(1 << 20, 3), 0);
        SchreibeFest(m + "/loecher.bin", "");
        ASSERT_EQ(::truncate((m + "/loecher.bin").c_str(), 60'000'000), 0);
        // More extents than one FIEMAP page holds: 300 blocks with holes between them.
        SchreibeFest(m + "/viele.bin", "");
        for (int i = 0; i < 300; ++i) UeberschreibeFest(m + "/viele.bin", std::string(4096, 'v'), int64_t{i} * 8192);
        const DateiInfo viele = Fakten(fs, m + "/viele.bin");
        Reflink(m + "/viele.bin", m + "/viele-klon.bin");

        for (const char* n : {"quelle.bin", "klon.bin"}) {
            DateiInfo d = Fakten(fs, m + "/" + n);
            EXPECT_TRUE(d.IstKlon) << n;
            EXPECT_EQ(d.Privat, 0) << n;
            EXPECT_EQ(d.Frei(), 0) << n;
        }
        // Both hold the same places, all of the file, on one file system; the plain copy none.
        const Teilbild quelle = Bild(fs, m + "/quelle.bin");
        EXPECT_EQ(Bild(fs, m + "/klon.bin"), quelle);
        EXPECT_FALSE(quelle.Unklar);
        uint64_t zusammen = 0;
        for (const auto& s : quelle.Geteilt) zusammen += s.Laenge;
        EXPECT_GE(zusammen, 5'000'000u);
        EXPECT_TRUE(Bild(fs, m + "/eigen.bin").Geteilt.empty());
        DateiInfo eigen = Fakten(fs, m + "/eigen.bin");
        EXPECT_FALSE(eigen.IstKlon);
        EXPECT_EQ(eigen.Privat, eigen.Belegt);
        EXPECT_GE(eigen.Frei(), 5'000'000);

        // A copy rewritten in part frees what it no longer shares.
        DateiInfo teil = Fakten(fs, m + "/teil.bin");
        EXPECT_TRUE(teil.IstKlon);
        EXPECT_GE(teil.Frei(), 1 << 20);
        EXPECT_LE(teil.Frei(), (1 << 20) + (256 << 10));

        DateiInfo loecher = Fakten(fs, m + "/loecher.bin");
        EXPECT_FALSE(loecher.IstKlon);
        EXPECT_EQ(loecher.Frei(), 0);

        EXPECT_FALSE(viele.IstKlon);
        EXPECT_GE(viele.Privat, 300 * 4096);
        EXPECT_LE(viele.Privat, viele.Belegt);
        // The clone got the written blocks; blocks only reserved (XFS reserves ahead) stay
        // with the original.
        DateiInfo klon = Fakten(fs, m + "/viele-klon.bin");
        EXPECT_TRUE(klon.IstKlon);
        EXPECT_EQ(klon.Frei(), 0);
        DateiInfo nachher = Fakten(fs, m + "/viele.bin");
        EXPECT_TRUE(nachher.IstKlon);
        EXPECT_EQ(nachher.Frei(), viele.Privat - 300 * 4096);

        if (art == "btrfs") {
            // A snapshot shares every block of the files it holds.
            ASSERT_EQ(SortelloTest::Ausfuehren({"btrfs", "subvolume", "create", m + "/sv"}), 0);
            SchreibeFest(m + "/sv/film.mov", Zufallsbytes(3'000'000, 4));
            ASSERT_EQ(SortelloTest::Ausfuehren({"btrfs", "subvolume", "snapshot", m + "/sv", m + "/schnappschuss"}), 0);
            DateiInfo film = Fakten(fs, m + "/sv/film.mov");
            EXPECT_TRUE(film.IstKlon);
            EXPECT_EQ(film.Frei(), 0);
            // Each subvolume has a device of its own; the places are the one file system's.
            DateiInfo kopie = Fakten(fs, m + "/schnappschuss/film.mov");
            EXPECT_NE(kopie.Geraet, film.Geraet);
            const Teilbild im = Bild(fs, m + "/sv/film.mov");
            EXPECT_FALSE(im.Geteilt.empty());
            EXPECT_EQ(Bild(fs, m + "/schnappschuss/film.mov"), im);
            EXPECT_EQ(im.Dateisystem, quelle.Dateisystem);
        }
    });
    if (code == SortelloTest::kUebersprungen)
        GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs." << art;
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Dateisysteme, KloneEcht, ::testing::Values("btrfs", "xfs"));
