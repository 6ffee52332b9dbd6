/*
 * Tests M::Anlegen, which builds a sample home tree from the table M::Zeilen and a seed. The tree
 * holds files of set sizes and ages, files with shared or nearly equal contents, a hard link and a
 * symbolic link. Lauf builds one tree in its own temporary folder and brackets the time it was
 * made. Digests hashes every file by its relative path, so trees can be compared without holding
 * them in memory. PruefeBaum checks one tree against the table, and PruefeBlockDatei checks the
 * large block-patterned files. The tests compare runs with the same and a different seed, a second
 * run over an existing tree, planted links and a FIFO, and a fixed moment.
 */
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Musterdaten.h"
#include "Sortello.Kern/Sha256.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <random>

namespace M = Sortello::Kern::Musterdaten;
using Sortello::Kern::Zeit::Jetzt;
using Sortello::Kern::Zeit::Sekunden;
using SortelloTest::LiesDatei;
using SortelloTest::MachOrdner;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;

namespace {

// The SHA-256 of the file's first hoechstens bytes (of all of it by default), read in pieces:
// the trees are compared by digest, never held in memory whole.
std::string Digest(const std::string& pfad, int64_t hoechstens = std::numeric_limits<int64_t>::max()) {
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("kann nicht lesen: " + pfad);
    Sortello::Kern::Sha256 sha;
    sha.Neu();
    std::string puffer(1 << 20, '\0');
    for (int64_t rest = hoechstens; rest > 0;) {
        // Each read asks for the smaller of what is left and the 1 MiB buffer. For example, with
        // hoechstens at 1.5 MiB it reads 1 MiB and then 0.5 MiB. A return of 0 or an error ends
        // the loop, so a shorter file is hashed whole.
        const auto n = ::read(fd, puffer.data(), static_cast<size_t>(std::min<int64_t>(rest, static_cast<int64_t>(puffer.size()))));
        if (n <= 0) break;
        sha.Dazu(puffer.data(), static_cast<size_t>(n));
        rest -= n;
    }
    ::close(fd);
    return sha.HexText();
}

struct Lauf {
    // t is declared before wurzel, so the folder exists when wurzel is built from it.
    std::unique_ptr<TempOrdner> t = std::make_unique<TempOrdner>();
    std::string wurzel = *t / "Heim";
    std::vector<M::Teil> teile;
    int64_t vorher = 0, nachher = 0;

    Lauf(bool gross, int32_t saat) {
        // These two whole-second stamps bracket the moment of creation and give the window that
        // the file dates are checked against.
        vorher = Sekunden(Jetzt());
        teile = M::Anlegen(wurzel, gross, saat);
        nachher = Sekunden(Jetzt());
    }
    std::string Pfad(std::string_view rel) const { return wurzel + "/" + std::string(rel); }
    std::string Lies(std::string_view rel) const { return LiesDatei(Pfad(rel)); }
    std::string DigestVon(std::string_view rel) const { return Digest(Pfad(rel)); }
};

// Gives the age of each class in days, with 0 for files dated now. The return after the switch
// covers a value outside the enum.
int Tage(M::Alter a) {
    switch (a) {
    case M::Alter::Alt: return M::AltTage;
    case M::Alter::Mitte: return M::MitteTage;
    case M::Alter::Neu: return M::NeuTage;
    case M::Alter::Jetzt: return 0;
    }
    return 0;
}

std::vector<const M::Zeile*> Reihen(bool gross) {
    std::vector<const M::Zeile*> aus;
    // Keeps the table order and leaves out the big-only rows unless gross is set.
    for (const auto& z : M::Zeilen)
        if (gross || !z.NurGross) aus.push_back(&z);
    return aus;
}

// The digest of every file of the tree by its relative path.
std::map<std::string, std::string> Digests(const Lauf& l, bool gross) {
    std::map<std::string, std::string> aus;
    for (const auto* z : Reihen(gross)) aus.emplace(z->Pfad, l.DigestVon(z->Pfad));
    return aus;
}

// Every file has the digest it had in the run before.
void PruefeGleich(const std::map<std::string, std::string>& digests, const std::map<std::string, std::string>& vorher) {
    // With equal sizes, at() below throws for any path that the new run does not have.
    ASSERT_EQ(digests.size(), vorher.size());
    for (const auto& [pfad, digest] : vorher) EXPECT_EQ(digests.at(pfad), digest) << pfad;
}

// Paths, sizes, dates, links and the shared contents of one run (digests from Digests).
void PruefeBaum(const Lauf& l, bool gross, const std::map<std::string, std::string>& digests) {
    auto reihen = Reihen(gross);
    // 37 rows with the big files and 35 without means the table has exactly two big-only rows.
    ASSERT_EQ(reihen.size(), gross ? 37u : 35u);
    // Anlegen returns one Teil per row in table order, followed by the hard link and then the
    // symbolic link.
    ASSERT_EQ(l.teile.size(), reihen.size() + 2);
    for (size_t i = 0; i < reihen.size(); ++i) {
        const auto& z = *reihen[i];
        EXPECT_EQ(l.teile[i], (M::Teil{l.Pfad(z.Pfad), std::string(z.Erwartung)}));
        struct stat st {};
        ASSERT_EQ(::lstat(l.Pfad(z.Pfad).c_str(), &st), 0) << z.Pfad;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << z.Pfad;
        EXPECT_EQ(st.st_size, z.Groesse) << z.Pfad;
        // A row of d days made between seconds V and N must have its mtime between V − d·86400 and
        // N − d·86400. For example, with d = 10, V = 1000 and N = 1001, the mtime must lie between
        // 1000 − 864000 and 1001 − 864000.
        int64_t tage = Tage(z.Datum) * 86400LL;
        EXPECT_GE(st.st_mtim.tv_sec, l.vorher - tage) << z.Pfad;
        // Rows dated now get one extra second of slack and keep their fraction of a second. Dates
        // that are set have whole seconds.
        EXPECT_LE(st.st_mtim.tv_sec, l.nachher - tage + (z.Datum == M::Alter::Jetzt ? 1 : 0)) << z.Pfad;
        if (z.Datum != M::Alter::Jetzt) {
            EXPECT_EQ(st.st_mtim.tv_nsec, 0) << z.Pfad;
        }
    }
    EXPECT_EQ(l.teile[reihen.size()], (M::Teil{l.Pfad(M::HardlinkPfad), "nie angeboten (Hardlink)"}));
    EXPECT_EQ(l.teile[reihen.size() + 1], (M::Teil{l.Pfad(M::VerknuepfungPfad), "nie angeboten (Verknüpfung)"}));

    struct stat vertrag {}, hardlink {};
    ASSERT_EQ(::lstat(l.Pfad("Documents/Vertrag.pdf").c_str(), &vertrag), 0);
    ASSERT_EQ(::lstat(l.Pfad(M::HardlinkPfad).c_str(), &hardlink), 0);
    // The hard link shares Vertrag.pdf's inode, and that inode has exactly two names.
    EXPECT_EQ(vertrag.st_ino, hardlink.st_ino);
    EXPECT_EQ(vertrag.st_nlink, 2u);
    char ziel[4096] = {};
    // readlink writes no terminating zero, so the buffer starts zeroed and one byte is kept free.
    ASSERT_GT(::readlink(l.Pfad(M::VerknuepfungPfad).c_str(), ziel, sizeof ziel - 1), 0);
    EXPECT_EQ(std::string(ziel), l.Pfad("Documents/Projekte/Offerte Muster AG.pdf"));

    std::string info = l.Lies(std::string(M::BackupOrdner) + "/Info.plist");
    // The plist must be written byte for byte from M::BackupInfo, which is 247 bytes long.
    EXPECT_EQ(info.size(), 247u);
    EXPECT_EQ(info, M::BackupInfo);
    EXPECT_EQ(l.Lies("Documents/Code/rechner/.git/HEAD"), "ref: refs/heads/main\n");

    // Shared contents.
    const std::string& a = digests.at("Documents/Projekte/Offerte Muster AG.pdf");
    for (auto p : {"Downloads/Offerte Muster AG.pdf", "Documents/Projekte/Offerte Muster AG Kopie.pdf",
                   "Library/CloudStorage/OneDrive-Muster/Offerten/Offerte Muster AG.pdf", "Library/Mail/V10/Anhang.pdf"})
        EXPECT_EQ(digests.at(p), a) << p;
    const std::string& b = digests.at("Pictures/Ferien 2019/IMG_4711.jpg");
    for (auto p : {"Desktop/Strand.jpg", "Music/Music/Media.localized/Music/Band/Lied.m4a",
                   "Documents/Code/rechner/bilder/strand.jpg"})
        EXPECT_EQ(digests.at(p), b) << p;
    // B is drawn after A, not A's beginning again.
    EXPECT_NE(Digest(l.Pfad("Documents/Projekte/Offerte Muster AG.pdf"), M::GroesseB), b);

    std::string c = l.Lies("Documents/Bericht Version A.pdf");
    std::string c2 = l.Lies("Documents/Bericht Version B.pdf");
    ASSERT_EQ(c.size(), c2.size());
    std::vector<size_t> unterschiede;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] != c2[i]) unterschiede.push_back(i);
    // The two reports differ in exactly one byte, at offset 750000, where B holds the bitwise
    // complement of A's byte.
    ASSERT_EQ(unterschiede, std::vector<size_t>{750'000});
    EXPECT_EQ(static_cast<unsigned char>(c2[750'000]), static_cast<unsigned char>(~static_cast<unsigned char>(c[750'000])));

    // Equal sizes, different bytes.
    for (auto gruppe : {std::vector<std::string>{"Movies/Kurzfilm.mp4", "Applications/Grosses Programm.app/Contents/MacOS/programm",
                                                 "Pictures/Photos Library.photoslibrary/originals/A/IMG_0001.heic",
                                                 ".versteckt/gross.bin", "Documents/Code/webseite/node_modules/paket/gross.bin"},
                        std::vector<std::string>{"Library/Caches/com.apple.Safari/Cache.db", "Library/Caches/askpermissiond/Cache.db",
                                                 "Library/Application Support/Musterchat/Offline/Verlauf.db",
                                                 "Library/Application Support/Fotobuch/Cache/Seite 1.jpg"}}) {
        std::map<std::string, std::string> gesehen;
        for (const auto& p : gruppe) {
            // emplace keyed by digest fails on a digest already seen, so neu is false for any two
            // files in a group with the same bytes.
            auto [it, neu] = gesehen.emplace(digests.at(p), p);
            EXPECT_TRUE(neu) << p << " gleicht " << it->second;
        }
    }
}

// A file above the block threshold is one block whose first byte counts up per write; read
// one block at a time.
void PruefeBlockDatei(const std::string& pfad, int64_t groesse) {
    struct stat st {};
    ASSERT_EQ(::stat(pfad.c_str(), &st), 0) << pfad;
    ASSERT_EQ(st.st_size, groesse) << pfad;
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << pfad;
    const size_t block = M::BlockGroesse;
    std::string erster(block, '\0'), dieser(block, '\0');
    // read may return fewer bytes than asked for, so it loops. It returns false on end of file or
    // an error before n bytes have arrived.
    auto lies = [&](std::string& in, size_t n) {
        size_t da = 0;
        while (da < n) {
            const auto k = ::read(fd, in.data() + da, n - da);
            if (k <= 0) break;
            da += static_cast<size_t>(k);
        }
        return da == n;
    };
    int64_t schreibvorgaenge = 0;
    // The last block may be short and is compared over its own n bytes. For example, a size of 2.5
    // blocks gives three blocks, the last one half a block long.
    for (int64_t start = 0; start < groesse; start += static_cast<int64_t>(block), ++schreibvorgaenge) {
        const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block), groesse - start));
        std::string& ziel = schreibvorgaenge == 0 ? erster : dieser;
        ASSERT_TRUE(lies(ziel, n)) << "Block " << schreibvorgaenge;
        // The first byte of block k is the first block's first byte plus k, wrapping at 256
        // through unsigned char.
        EXPECT_EQ(static_cast<unsigned char>(ziel[0]),
                  static_cast<unsigned char>(static_cast<unsigned char>(erster[0]) + schreibvorgaenge));
        EXPECT_EQ(ziel.compare(1, n - 1, erster, 1, n - 1), 0) << "Block " << schreibvorgaenge;
    }
    ::close(fd);
    // The number of blocks is the size rounded up to whole blocks.
    EXPECT_EQ(schreibvorgaenge, (groesse + M::BlockGroesse - 1) / M::BlockGroesse);
}

} // namespace

TEST(Musterdaten, TabelleUndInfoPlist) {
    int64_t summe = 0;
    int geschuetzt = 0;
    for (const auto& z : M::Zeilen) {
        // The big-only rows are left out of the sum, so it covers the tree that is built without
        // gross.
        if (!z.NurGross) summe += z.Groesse;
        bool nie = z.Erwartung.starts_with(M::NieAngeboten);
        if (nie) ++geschuetzt;
        // A row that is never offered must not name an offer.
        EXPECT_FALSE(nie && z.Angebot.has_value()) << z.Pfad;
    }
    EXPECT_EQ(summe, 378'302'021);
    EXPECT_EQ(geschuetzt, 15);
    EXPECT_EQ(M::BackupInfo.size(), 247u);
    EXPECT_EQ((M::Teil{"/a", "b"}).Text(), "Teil { Pfad = /a, Erwartung = b }");
}

TEST(Musterdaten, GleicheSaatGleicheBytesAndereSaatAndereBytes) {
    // One tree at a time: each is compared with the others by its digests, then removed.
    std::map<std::string, std::string> erste;
    {
        Lauf erster(false, 2026);
        erste = Digests(erster, false);
        PruefeBaum(erster, false, erste);
        // The bytes are those of the standard's fully specified engine, little-endian: the
        // same on every machine and library.
        std::mt19937_64 motor(2026);
        std::string a = erster.Lies("Documents/Projekte/Offerte Muster AG.pdf").substr(0, 32);
        for (int wort = 0; wort < 4; ++wort) {
            uint64_t w = motor();
            for (int k = 0; k < 8; ++k, w >>= 8)
                EXPECT_EQ(static_cast<unsigned char>(a[wort * 8 + k]), w & 0xff) << wort * 8 + k;
        }
        PruefeBlockDatei(erster.Pfad("Movies/Kurzfilm.mp4"), 60'000'000);
    }
    {
        Lauf zweiter(false, 2026);
        // 35 rows plus the two links.
        ASSERT_EQ(zweiter.teile.size(), 37u);
        PruefeGleich(Digests(zweiter, false), erste);
    }
    Lauf anderer(false, 2027);
    const auto andere = Digests(anderer, false);
    PruefeBaum(anderer, false, andere);
    for (const auto* z : Reihen(false)) {
        // The git HEAD file has fixed text that does not depend on the seed. Every other file must
        // differ between seeds 2026 and 2027.
        if (z->Art == M::Inhalt::GitKopf) continue;
        EXPECT_NE(andere.at(std::string(z->Pfad)), erste.at(std::string(z->Pfad))) << z->Pfad;
    }
}

TEST(Musterdaten, GrosseDateienUndZweiterLauf) {
    Lauf l(true, 2026);
    const auto vorher = Digests(l, true);
    PruefeBaum(l, true, vorher);
    PruefeBlockDatei(l.Pfad("Movies/Hochzeit Rohschnitt.mov"), 130'000'000);
    PruefeBlockDatei(l.Pfad("Documents/Archiv/Server-Abbild 2022.iso"), 110'000'000);

    // Again on the same root: every file rewritten (two spoilt ones come back as they were),
    // the two links exist already.
    SchreibeDatei(l.Pfad("Movies/Kurzfilm.mp4"), "verdorben");
    // One file is replaced by short text and another by 900000 bytes of filler; the second run
    // must restore both.
    SchreibeDatei(l.Pfad("Downloads/Kontoauszug 2023.pdf"), std::string(900'000, 'x'));
    auto wieder = M::Anlegen(l.wurzel, true, 2026);
    // With the links already in place, the second run returns as many entries as the table has
    // rows, and its last entry is Vertrag.pdf's path.
    ASSERT_EQ(wieder.size(), 37u);
    EXPECT_EQ(wieder.back().Pfad, l.Pfad("Documents/Vertrag.pdf"));
    PruefeGleich(Digests(l, true), vorher);
    struct stat st {};
    ASSERT_EQ(::lstat(l.Pfad(M::HardlinkPfad).c_str(), &st), 0);
    // The second run neither breaks the hard link nor adds a third name.
    EXPECT_EQ(st.st_nlink, 2u);
}

TEST(Musterdaten, FolgtKeinerFremdenVerknuepfung) {
    // A link planted where a file of the tree belongs.
    {
        TempOrdner t;
        SchreibeDatei(t / "fremd.txt", "bleibt");
        MachOrdner(t / "Heim/Downloads");
        ASSERT_EQ(::symlink((t / "fremd.txt").c_str(), (t / "Heim/Downloads/Offerte Muster AG.pdf").c_str()), 0);
        // Anlegen must throw rather than write through the planted link, and the file outside the
        // tree keeps its text.
        EXPECT_THROW(M::Anlegen(t / "Heim", false, 2026), Sortello::Kern::IoFehler);
        EXPECT_EQ(LiesDatei(t / "fremd.txt"), "bleibt");
    }
    // A link planted where a folder of the tree belongs.
    {
        TempOrdner t;
        MachOrdner(t / "fremd");
        MachOrdner(t / "Heim");
        ASSERT_EQ(::symlink((t / "fremd").c_str(), (t / "Heim/Desktop").c_str()), 0);
        EXPECT_THROW(M::Anlegen(t / "Heim", false, 2026), Sortello::Kern::Fehler);
        struct stat st {};
        // Nothing is written through the planted folder link: Strand.jpg never appears in the
        // outside folder.
        EXPECT_NE(::lstat((t / "fremd/Strand.jpg").c_str(), &st), 0);
    }
    // A FIFO where a file belongs must not block the run.
    {
        TempOrdner t;
        MachOrdner(t / "Heim/Documents/Projekte");
        ASSERT_EQ(::mkfifo((t / "Heim/Documents/Projekte/Offerte Muster AG.pdf").c_str(), 0644), 0);
        // Opening a FIFO for writing blocks until a reader appears, so this test only ends if
        // Anlegen refuses the FIFO with an error instead of waiting on it.
        EXPECT_THROW(M::Anlegen(t / "Heim", false, 2026), Sortello::Kern::Fehler);
    }
}

// With a fixed moment every date of the tree counts back from it, the fresh rows included:
// nothing depends on the day the tree is made.
TEST(Musterdaten, FesterZeitpunktGibtFesteDaten) {
    TempOrdner t;
    const auto fest = Sortello::Kern::Zeit::AusUtc(2026, 6, 15, 12);
    M::Anlegen(t / "Heim", false, 2026, fest);
    for (const auto* z : Reihen(false)) {
        struct stat st {};
        ASSERT_EQ(::lstat((t / "Heim/" + std::string(z->Pfad)).c_str(), &st), 0) << z->Pfad;
        // Each mtime is exactly the fixed moment minus the row's age, with no fraction of a
        // second, including the rows dated now.
        EXPECT_EQ(st.st_mtim.tv_sec, Sekunden(fest) - Tage(z->Datum) * 86400LL) << z->Pfad;
        EXPECT_EQ(st.st_mtim.tv_nsec, 0) << z->Pfad;
    }
}
