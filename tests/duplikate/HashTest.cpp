/*
 * Tests the hashing side of the duplicate search on real temp files: the Sha256 wrapper, the
 * partial hash over three windows or over a whole small file, the full hash, and the checks that
 * keep a find from being read when the disk no longer matches what the walk recorded.
 * TestDateiSystem supplies the facts, and where Setze pins them, the read itself must notice that
 * the path now holds something else. TeilHash and VollerHash give a result that tests false when
 * they do not read the file, and VollerHash ends with Abgebrochen when its stop token is set.
 */
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Sha256.h"
#include "duplikate/DuplikateHilfen.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Sortello::Kern;
using namespace SortelloTest;
using Plattform::DateiArt;

namespace {

// Gives the reference digest for expected values, using the same Neu, Dazu, HexText sequence that
// the first test checks.
std::string ShaVon(std::string_view daten) {
    Sha256 sha;
    sha.Neu();
    sha.Dazu(daten.data(), daten.size());
    return sha.HexText();
}

} // namespace

TEST(Sha256, BekannteWerteUndWiederverwendung) {
    Sha256 sha;
    sha.Neu();
    // Feeding the input in two Dazu calls must give the same digest as one call over the joined
    // bytes.
    sha.Dazu("ab", 2);
    sha.Dazu("c", 1);
    EXPECT_EQ(sha.HexText(), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // Neu resets the object for reuse; the value expected after it is the digest of no input at
    // all.
    sha.Neu();
    EXPECT_EQ(sha.HexText(), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

TEST(Hash, TeilHashLiestDreiFensterOderDieGanzeKleineDatei) {
    TempOrdner t;
    TestDateiSystem ds;
    struct Fall {
        std::size_t groesse;
        std::string erwartet;
    };
    const std::string gross = Inhalt(3'200'000, 1);
    // klein is exactly 3 × 16,384 bytes, the largest size that is hashed whole; knapp is one byte
    // longer, the smallest size that uses windows.
    const std::string klein = Inhalt(49'152, 2);
    const std::string knapp = Inhalt(49'153, 3);
    // The windows are the first 16,384 bytes, the 16,384 starting at size/2 − 8,192, and the last
    // 16,384. For 49,153 bytes they are 0–16,383, 16,384–32,767 and 32,769–49,152, so byte 32,768
    // lies in none of them.
    const Fall faelle[] = {
        {1, ShaVon(klein.substr(0, 1))},
        {49'152, ShaVon(klein)},
        {49'153, ShaVon(knapp.substr(0, 16'384) + knapp.substr(49'153 / 2 - 8'192, 16'384) +
                        knapp.substr(49'153 - 16'384))},
        {3'200'000, ShaVon(gross.substr(0, 16'384) + gross.substr(1'600'000 - 8'192, 16'384) +
                           gross.substr(3'200'000 - 16'384))},
    };
    for (const auto& f : faelle) {
        // Each case writes a prefix of the matching source; size 1 takes klein's first byte.
        const std::string& quelle = f.groesse <= 49'152 ? klein : f.groesse == 49'153 ? knapp : gross;
        std::string pfad = t / ("f" + std::to_string(f.groesse));
        SchreibeDatei(pfad, quelle.substr(0, f.groesse));
        EXPECT_EQ(Duplikate::TeilHash(*FundVon(pfad), ds), f.erwartet) << f.groesse;
        // The full hash must equal the digest of the whole file at every size, windows or not.
        EXPECT_EQ(Duplikate::VollerHash(*FundVon(pfad), ds, {}), ShaVon(quelle.substr(0, f.groesse))) << f.groesse;
    }
}

TEST(Hash, FensterGrenzen) {
    // Two files that differ in one byte: does the partial hash see it?
    struct Fall {
        std::size_t groesse;
        std::size_t stelle;
        bool teilGleich;
    } faelle[] = {
        {49'152, 49'151, false},       // whole file hashed
        {49'153, 32'768, true},        // between the middle and the last window
        {49'153, 49'152, false},       // last byte
        {3'200'000, 1'600'000, false}, // middle window
        {3'200'000, 1'591'807, true},  // just before the middle window
        {3'200'000, 1'591'808, false}, // its first byte
        {3'200'000, 1'608'191, false}, // its last byte
        {3'200'000, 1'608'192, true},  // just after it
        {3'200'000, 16'383, false},
        {3'200'000, 16'384, true},
        {3'200'000, 3'183'615, true},
        {3'200'000, 3'183'616, false},
    };
    TempOrdner t;
    TestDateiSystem ds;
    for (const auto& f : faelle) {
        std::string a = Inhalt(f.groesse, 7);
        std::string b = a;
        // XOR with a nonzero value always changes the byte, so a and b differ in exactly one
        // place.
        b[f.stelle] = static_cast<char>(b[f.stelle] ^ 0x5A);
        SchreibeDatei(t / "a", a);
        SchreibeDatei(t / "b", b);
        auto ta = Duplikate::TeilHash(*FundVon(t / "a"), ds);
        auto tb = Duplikate::TeilHash(*FundVon(t / "b"), ds);
        ASSERT_TRUE(ta && tb);
        EXPECT_EQ(*ta == *tb, f.teilGleich) << f.groesse << " @ " << f.stelle;
        // Whatever the partial hash sees, the full hashes must always tell the two files apart.
        EXPECT_NE(Duplikate::VollerHash(*FundVon(t / "a"), ds, {}), Duplikate::VollerHash(*FundVon(t / "b"), ds, {}));
    }
}

TEST(Hash, DarfLesen) {
    TempOrdner t;
    SchreibeDatei(t / "x", "12345");
    TestDateiSystem ds;
    auto fund = FundVon(t / "x");
    EXPECT_TRUE(Duplikate::DarfLesen(*fund, ds));

    auto info = InfoVon(t / "x");
    struct Fall {
        const char* was;
        void (*aendern)(Plattform::DateiInfo&);
    } faelle[] = {
        {"nur online", [](Plattform::DateiInfo& i) { i.NurOnline = true; }},
        {"Ordner", [](Plattform::DateiInfo& i) { i.Art = DateiArt::Ordner; }},
        {"Verknuepfung", [](Plattform::DateiInfo& i) { i.Art = DateiArt::Verknuepfung; }},
        {"Anderes", [](Plattform::DateiInfo& i) { i.Art = DateiArt::Anderes; }},
        {"groesser", [](Plattform::DateiInfo& i) { i.Groesse += 1; }},
    };
    for (const auto& f : faelle) {
        // A fresh view per case keeps each override from leaking into the next case.
        TestDateiSystem fake;
        auto geaendert = info;
        f.aendern(geaendert);
        fake.Setze(fund->Pfad, geaendert);
        // Each single changed fact must stop all three: the check, the partial hash and the full
        // hash.
        EXPECT_FALSE(Duplikate::DarfLesen(*fund, fake)) << f.was;
        EXPECT_FALSE(Duplikate::TeilHash(*fund, fake)) << f.was;
        EXPECT_FALSE(Duplikate::VollerHash(*fund, fake, {})) << f.was;
    }
    ::unlink((t / "x").c_str());
    // Once the file is unlinked, the real view finds nothing, so the check fails.
    EXPECT_FALSE(Duplikate::DarfLesen(*fund, ds));
}

// The file changed after the walk recorded it.
TEST(Hash, GeaenderteDateiFaelltHeraus) {
    TempOrdner t;
    TestDateiSystem ds;
    const std::string inhalt = Inhalt(100'000, 3);

    SchreibeDatei(t / "gewachsen", inhalt);
    auto gewachsen = FundVon(t / "gewachsen");
    // The file is now one byte longer than the size the find recorded.
    SchreibeDatei(t / "gewachsen", inhalt + "x");
    EXPECT_FALSE(Duplikate::TeilHash(*gewachsen, ds));
    EXPECT_FALSE(Duplikate::VollerHash(*gewachsen, ds, {}));

    // Replaced by another file of the same size: a different inode is never read as the old one.
    SchreibeDatei(t / "ersetzt", inhalt);
    auto ersetzt = FundVon(t / "ersetzt");
    SchreibeDatei(t / "neu", inhalt);
    ASSERT_EQ(::rename((t / "neu").c_str(), (t / "ersetzt").c_str()), 0);
    // The replacement has the same size and kind, so the check still passes; only the hashes below
    // refuse it.
    EXPECT_TRUE(Duplikate::DarfLesen(*ersetzt, ds));
    EXPECT_FALSE(Duplikate::TeilHash(*ersetzt, ds));
    EXPECT_FALSE(Duplikate::VollerHash(*ersetzt, ds, {}));
}

// Swapped for a link or a FIFO between the check and the open: never followed, never
// waited on. The view still answers with the facts of the file it checked.
TEST(Hash, VertauschtNachDerPruefungWirdNieGelesen) {
    TempOrdner t;
    const std::string inhalt = Inhalt(60'000, 4);
    SchreibeDatei(t / "ziel", inhalt);
    struct Fall {
        const char* name;
        void (*tauschen)(const std::string& pfad, const std::string& ziel);
    } faelle[] = {
        {"Verknuepfung", [](const std::string& p, const std::string& z) { ASSERT_EQ(::symlink(z.c_str(), p.c_str()), 0); }},
        {"FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& f : faelle) {
        std::string pfad = t / f.name;
        SchreibeDatei(pfad, inhalt);
        auto fund = FundVon(pfad);
        TestDateiSystem veraltet;
        // The view is pinned to the facts of the regular file before the swap, so the check passes
        // and only the read itself can notice the swap.
        veraltet.Setze(pfad, InfoVon(pfad));
        ASSERT_EQ(::unlink(pfad.c_str()), 0);
        f.tauschen(pfad, t / "ziel");
        EXPECT_FALSE(Duplikate::TeilHash(*fund, veraltet)) << f.name;
        EXPECT_FALSE(Duplikate::VollerHash(*fund, veraltet, {})) << f.name;
        // Even a find that knows no identity is not read through a link or a FIFO.
        auto ohneId = std::make_shared<Sortello::Kern::Fund>(*fund);
        // With Inode 0 there is no identity to compare, and the read must still refuse the link or
        // FIFO.
        ohneId->Inode = 0;
        EXPECT_FALSE(Duplikate::TeilHash(*ohneId, veraltet)) << f.name;
        EXPECT_FALSE(Duplikate::VollerHash(*ohneId, veraltet, {})) << f.name;
    }
}

TEST(Hash, VollerHashBrichtAb) {
    TempOrdner t;
    TestDateiSystem ds;
    SchreibeDatei(t / "x", Inhalt(3'000'000, 5));
    std::stop_source quelle;
    // The token is stopped before the call, so the full hash must throw Abgebrochen rather than
    // return a result.
    quelle.request_stop();
    EXPECT_THROW(Duplikate::VollerHash(*FundVon(t / "x"), ds, quelle.get_token()), Abgebrochen);
}
