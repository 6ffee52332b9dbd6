// What the report offers on real file systems: files of holes, clones on btrfs and XFS, and
// chosen folders on two file systems. Mounts are made in a child process with a private mount
// namespace and skipped where the machine does not allow them (not root, no loop device).
#include "ProzessHilfe.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

using namespace SortelloTest;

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

    // The report of a read-only search over the chosen folders, its home being heim.
    std::string Bericht(const std::vector<std::string>& nur) {
        std::vector<std::string> argumente{"--lesen", arbeit + "/bericht.txt", "--daten", arbeit + "/daten"};
        for (const auto& n : nur) argumente.insert(argumente.end(), {"--nur", n});
        auto p = Starte(argumente, arbeit, {{"HOME", heim}, {"XDG_DATA_HOME", t / "xdg"}, {"XDG_RUNTIME_DIR", t.Pfad()}});
        EXPECT_EQ(p.Code, 0) << p.Aus << p.Fehler;
        return LiesDatei(arbeit + "/bericht.txt");
    }
};

} // namespace

// A file of holes frees nothing: offered nowhere, and a pair of them is a group that frees
// nothing, dropped and counted. A small file is still offered for the little it frees.
TEST_F(Dateisysteme, DateienAusLoechernErscheinenNirgends) {
    Loecher(heim + "/Movies/Film 1.mov", 60'000'000);
    Loecher(heim + "/Movies/Film 2.mov", 60'000'000);
    Loecher(heim + "/Downloads/Abbild.iso", 2'000'000);
    SchreibeDatei(heim + "/Downloads/notiz.txt", "x");
    // A large file that holds its blocks, for comparison.
    BelegteDatei(heim + "/Movies/Ferien.mov", 61'000'000);
    for (const char* rel : {"Movies/Film 1.mov", "Movies/Film 2.mov", "Downloads/Abbild.iso", "Downloads/notiz.txt",
                            "Movies/Ferien.mov"})
        SetzeGeaendert(heim + "/" + rel, kAlt);

    const std::string bericht = Bericht({heim});
    for (const char* weg : {"Film 1.mov", "Film 2.mov", "Abbild.iso"})
        EXPECT_EQ(bericht.find(weg), std::string::npos) << weg << "\n" << bericht;
    EXPECT_NE(bericht.find(" · Klon-Gruppen 1 · "), std::string::npos) << bericht;
    EXPECT_EQ(Zeilen(bericht, " " + heim + "/Movies/Ferien.mov", true).size(), 1u) << bericht;
    EXPECT_EQ(Zeilen(bericht, " " + heim + "/Downloads/notiz.txt", true).size(), 1u) << bericht;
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

INSTANTIATE_TEST_SUITE_P(Dateisysteme, KloneImBericht, ::testing::Values("btrfs", "xfs"));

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
