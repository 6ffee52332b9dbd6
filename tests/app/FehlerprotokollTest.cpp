#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "Sortello.Kern/Fehler.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using Sortello::App::Fehlerprotokoll;
using namespace SortelloTest;
namespace K = Sortello::Kern;

namespace {

// Every test starts on the fallback file inside its own temporary runtime folder.
class FehlerprotokollTest : public ::testing::Test {
protected:
    TempOrdner tmp;
    UmgebungsVariable laufzeit{"XDG_RUNTIME_DIR", tmp.Pfad()};
    void SetUp() override { Fehlerprotokoll::Festlegen(""); }
    void TearDown() override { Fehlerprotokoll::Festlegen(""); }
};

size_t Anzahl(const std::string& text, const std::string& teil) {
    size_t n = 0;
    for (size_t i = text.find(teil); i != std::string::npos; i = text.find(teil, i + teil.size())) ++n;
    return n;
}

} // namespace

TEST_F(FehlerprotokollTest, EintragHatZeitQuelleTextUndLeerzeile) {
    Fehlerprotokoll::Festlegen(tmp.Pfad());
    EXPECT_EQ(Fehlerprotokoll::Datei(), tmp / "Fehler.log");
    Fehlerprotokoll::Schreibe("Knopf", K::IoFehler("Platte voll"));
    try {
        try {
            throw std::runtime_error("innen");
        } catch (...) {
            std::throw_with_nested(K::ZugriffVerweigert("aussen"));
        }
    } catch (const std::exception& e) {
        Fehlerprotokoll::Schreibe("Oberfläche", e);
    }
    const std::string log = LiesDatei(tmp / "Fehler.log");
    const std::regex muster("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[Knopf\\] IoFehler: Platte voll\n\n"
                            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[Oberfläche\\] ZugriffVerweigert: aussen\n"
                            " ---> std::runtime_error: innen\n\n");
    EXPECT_TRUE(std::regex_match(log, muster)) << log;
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "Fehler.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FehlerprotokollTest, OhneOrdnerGehtEsInDieAusweichdateiJeBenutzer) {
    EXPECT_EQ(Fehlerprotokoll::Datei(), tmp / "FlinkwerkSortello-Fehler.log");
    Fehlerprotokoll::Schreibe("Start", K::IoFehler("x"));
    EXPECT_NE(LiesDatei(tmp / "FlinkwerkSortello-Fehler.log").find("[Start] IoFehler: x"), std::string::npos);

    // Without a runtime folder: the temporary folder, the user id in the name.
    UmgebungsVariable ohne("XDG_RUNTIME_DIR", std::nullopt);
    UmgebungsVariable temp("TMPDIR", tmp.Pfad());
    EXPECT_EQ(Fehlerprotokoll::Ausweichdatei(),
              tmp / ("FlinkwerkSortello-Fehler-" + std::to_string(::getuid()) + ".log"));
    UmgebungsVariable relativ("TMPDIR", std::string("relativ"));
    EXPECT_EQ(Fehlerprotokoll::Ausweichdatei(),
              "/tmp/FlinkwerkSortello-Fehler-" + std::to_string(::getuid()) + ".log");
}

TEST_F(FehlerprotokollTest, FolgtKeinerVerknuepfungUndVerliertFehlerStill) {
    // A link planted where the fallback file goes is never written through.
    SchreibeDatei(tmp / "ziel.txt", "unberuehrt");
    ASSERT_EQ(::symlink((tmp / "ziel.txt").c_str(), (tmp / "FlinkwerkSortello-Fehler.log").c_str()), 0);
    EXPECT_NO_THROW(Fehlerprotokoll::Schreibe("Knopf", K::IoFehler("x")));
    EXPECT_EQ(LiesDatei(tmp / "ziel.txt"), "unberuehrt");

    // A log folder that no longer exists: the entry is lost, the caller sees nothing.
    Fehlerprotokoll::Festlegen(tmp / "weg");
    EXPECT_NO_THROW(Fehlerprotokoll::Schreibe("Knopf", K::IoFehler("x")));
    struct stat st {};
    EXPECT_NE(::stat((tmp / "weg").c_str(), &st), 0);
}

TEST_F(FehlerprotokollTest, KuerztErstUeberEinerMillionBytes) {
    Fehlerprotokoll::Festlegen(tmp.Pfad());
    const std::string log = tmp / "Fehler.log";

    // Exactly 1,000,000 bytes: appended to unchanged.
    const std::string million(1'000'000, 'a');
    SchreibeDatei(log, million);
    Fehlerprotokoll::Schreibe("Knopf", K::IoFehler("eins"));
    std::string text = LiesDatei(log);
    EXPECT_EQ(text.substr(0, million.size()), million);
    EXPECT_NE(text.find("[Knopf] IoFehler: eins\n\n"), std::string::npos);

    // 1,000,001 bytes of which the last characters are two-byte umlauts: cut by characters.
    std::string inhalt = std::string(999'001, 'b');
    for (int i = 0; i < 500; ++i) inhalt += "ä";
    ASSERT_EQ(inhalt.size(), 1'000'001u);
    SchreibeDatei(log, inhalt);
    ::chmod(log.c_str(), 0600);
    Fehlerprotokoll::Schreibe("Knopf", K::IoFehler("zwei"));
    text = LiesDatei(log);
    // 999,501 characters: the last 249,875 are kept, 500 umlauts and 249,375 "b".
    const std::string behalten = std::string(249'375, 'b') + inhalt.substr(999'001);
    ASSERT_GT(text.size(), 4 + behalten.size());
    EXPECT_EQ(text.substr(0, 4), "\xE2\x80\xA6\n");
    EXPECT_EQ(text.substr(4, behalten.size()), behalten);
    EXPECT_EQ(Anzahl(text, "[Knopf]"), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Bytes this process has read so far, as the kernel counts them.
int64_t GeleseneBytes() {
    std::ifstream io("/proc/self/io");
    std::string name;
    int64_t wert = -1;
    while (io >> name >> wert)
        if (name == "rchar:") return wert;
    return -1;
}

// A log that grew far beyond the limit (by hand, or by a tool) is cut by reading only the
// quarter that is kept, in pieces: neither time nor memory grows with what is dropped.
TEST_F(FehlerprotokollTest, RiesigesProtokollWirdNurAmEndeGelesen) {
    if (GeleseneBytes() < 0) GTEST_SKIP() << "/proc/self/io fehlt";
    Fehlerprotokoll::Festlegen(tmp.Pfad());
    const std::string log = tmp / "Fehler.log";
    // Mostly a hole: 64 MiB that take no room. The cut falls into an umlaut, whose second
    // byte is dropped with it; euro signs across several pieces and a broken byte follow.
    constexpr off_t kGroesse = off_t{64} << 20;
    constexpr off_t kSchnitt = kGroesse - kGroesse / 4;
    const std::string euro = [] {
        std::string e;
        for (int i = 0; i < 1'000'000; ++i) e += "€";
        return e;
    }();
    const std::string ende = "\xFF Ende\n";
    {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kGroesse), 0);
        ASSERT_EQ(::pwrite(fd, "ä", 2, kSchnitt - 1), 2);
        ASSERT_EQ(::pwrite(fd, euro.data(), euro.size(), kSchnitt + 100), static_cast<ssize_t>(euro.size()));
        ASSERT_EQ(::pwrite(fd, ende.data(), ende.size(), kGroesse - static_cast<off_t>(ende.size())),
                  static_cast<ssize_t>(ende.size()));
        ::close(fd);
    }
    const int64_t vorher = GeleseneBytes();
    Fehlerprotokoll::Schreibe("Knopf", K::IoFehler("danach"));
    const int64_t gelesen = GeleseneBytes() - vorher;
    EXPECT_LE(gelesen, kGroesse / 4 + (int64_t{2} << 20)) << gelesen;

    const std::string text = LiesDatei(log);
    std::string erwartet = "\xE2\x80\xA6\n";
    erwartet += std::string(99, '\0') + euro;
    erwartet += std::string(static_cast<size_t>(kGroesse / 4) - 1 - 99 - euro.size() - ende.size(), '\0');
    erwartet += "\xEF\xBF\xBD Ende\n";
    ASSERT_GT(text.size(), erwartet.size());
    EXPECT_TRUE(text.compare(0, erwartet.size(), erwartet) == 0);
    EXPECT_EQ(text.substr(erwartet.size()).find("[Knopf] IoFehler: danach\n\n"), 20u);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FehlerprotokollText, GekuerztBehaeltDasLetzteViertelDerZeichen) {
    EXPECT_EQ(Fehlerprotokoll::Gekuerzt("abcdefgh"), "\xE2\x80\xA6\ngh");
    EXPECT_EQ(Fehlerprotokoll::Gekuerzt("abc"), "\xE2\x80\xA6\n");
    EXPECT_EQ(Fehlerprotokoll::Gekuerzt("üüüüüüüü"), "\xE2\x80\xA6\nüü");
    // A broken byte counts as one replacement character.
    EXPECT_EQ(Fehlerprotokoll::Gekuerzt("abc\xff"), "\xE2\x80\xA6\n\xEF\xBF\xBD");
}

TEST_F(FehlerprotokollTest, ZweiFadenSchreibenGanzeEintraege) {
    Fehlerprotokoll::Festlegen(tmp.Pfad());
    constexpr int kJe = 200;
    auto schreiber = [](const char* quelle) {
        for (int i = 0; i < kJe; ++i) Fehlerprotokoll::Schreibe(quelle, K::IoFehler(std::string(300, 'x')));
    };
    std::thread a(schreiber, "Eins");
    std::thread b(schreiber, "Zwei");
    a.join();
    b.join();
    const std::string text = LiesDatei(tmp / "Fehler.log");
    EXPECT_EQ(Anzahl(text, "[Eins] IoFehler: " + std::string(300, 'x') + "\n\n"), size_t{kJe});
    EXPECT_EQ(Anzahl(text, "[Zwei] IoFehler: " + std::string(300, 'x') + "\n\n"), size_t{kJe});
    EXPECT_EQ(text.size(), 2u * kJe * (19 + 8 + 10 + 300 + 2));
}

TEST_F(FehlerprotokollTest, UnbehandelterFehlerWirdProtokolliertBevorDerProzessEndet) {
    // The default ("fast") style forks, so the child writes into this test's folder.
    const std::string ordner = tmp.Pfad();
    EXPECT_DEATH(
        {
            Fehlerprotokoll::Festlegen(ordner);
            Fehlerprotokoll::Anmelden();
            Fehlerprotokoll::Anmelden(); // a second call must not chain to itself
            std::thread([] { throw K::UngueltigeOperation("niemand faengt mich"); }).join();
        },
        "");
    const std::string text = LiesDatei(tmp / "Fehler.log");
    EXPECT_NE(text.find("[Unbehandelt] UngueltigeOperation: niemand faengt mich\n\n"), std::string::npos) << text;
    EXPECT_EQ(Anzahl(text, "[Unbehandelt]"), 1u);
}
