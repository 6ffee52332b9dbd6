// Several windows and hand edits on one settings file: a save writes only its own changes over
// what is stored now.
#include "Sortello.Kern/Einstellungsdatei.h"
#include "Sortello.Kern/Fehler.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Sortello::Kern;
using SortelloTest::LiesDatei;
using SortelloTest::SchreibeDatei;

namespace {

using Liste = std::vector<std::string>;

class EinstellungsdateiTest : public ::testing::Test {
protected:
    SortelloTest::TempOrdner ordner_;
    const std::string datei_ = ordner_ / "Einstellungen.json";
};

} // namespace

TEST(Zusammenfuehren, JederWertUndJedeListeFuerSich) {
    struct Fall {
        const char* was;
        Liste basis, ihre, meine, erwartet;
    } listen[] = {
        {"keiner ändert", {"/a"}, {"/a"}, {"/a"}, {"/a"}},
        {"nur ihre ändern, auch Reihenfolge und Doppelte", {"/a", "/b"}, {"/b", "/a", "/a", ""}, {"/a", "/b"},
         {"/b", "/a", "/a", ""}},
        {"nur meine ändern, auch Reihenfolge", {"/a", "/b"}, {"/a", "/b"}, {"/b", "/c", "/a"}, {"/b", "/c", "/a"}},
        {"beide fügen an", {"/a", "/b"}, {"/a", "/b", "/c"}, {"/a", "/b", "/d"}, {"/a", "/b", "/c", "/d"}},
        {"ihre entfernen, meine fügen an", {"/a", "/b", "/c"}, {"/a", "/c"}, {"/a", "/b", "/c", "/d"},
         {"/a", "/c", "/d"}},
        {"meine entfernen, ihre fügen an", {"/a", "/b"}, {"/a", "/b", "/c"}, {"/b"}, {"/b", "/c"}},
        {"beide fügen dasselbe an", {"/a"}, {"/a", "/d"}, {"/d", "/a"}, {"/a", "/d"}},
        {"beide entfernen dasselbe", {"/a", "/b"}, {"/b", "/c"}, {"/b"}, {"/b", "/c"}},
        {"meine entfernen, was ihre doppelt haben", {"/a", "/b"}, {"/a", "/a", "/b", "/c"}, {"/b"}, {"/b", "/c"}},
        {"ein leerer Eintrag ist ein Eintrag", {"/a"}, {"/a", "/b"}, {"/a", ""}, {"/a", "/b", ""}},
    };
    for (const auto& f : listen) {
        SCOPED_TRACE(f.was);
        // The same rule for each of the four lists, the others left alone.
        for (auto feld : {&Einstellungen::Ausgeschlossen, &Einstellungen::Netzlaufwerke, &Einstellungen::LaufwerkeAus,
                          &Einstellungen::NurOrdner}) {
            Einstellungen basis, ihre, meine;
            basis.*feld = f.basis;
            ihre.*feld = f.ihre;
            meine.*feld = f.meine;
            Einstellungen erwartet;
            erwartet.*feld = f.erwartet;
            EXPECT_EQ(Einstellungen::Zusammenfuehren(basis, ihre, meine), erwartet);
        }
    }

    // Values: this window's change wins where it made one; elsewhere what is stored.
    Einstellungen basis;
    Einstellungen ihre = basis, meine = basis;
    ihre.GrossAb = 1;
    ihre.DuplikateAb = 2;
    ihre.IphoneBackupAlterTage = 3;
    meine.DuplikateAb = 20;
    meine.GrossAlterTage = 0;
    meine.InstallerAlterTage = 40;
    Einstellungen erwartet = basis;
    erwartet.GrossAb = 1;
    erwartet.DuplikateAb = 20;
    erwartet.IphoneBackupAlterTage = 3;
    erwartet.GrossAlterTage = 0;
    erwartet.InstallerAlterTage = 40;
    EXPECT_EQ(Einstellungen::Zusammenfuehren(basis, ihre, meine), erwartet);
    // Setting a value back to what the file held when it was read is a change as well.
    basis.DownloadsAlterTage = 30;
    ihre.DownloadsAlterTage = 365;
    meine.DownloadsAlterTage = 90;
    EXPECT_EQ(Einstellungen::Zusammenfuehren(basis, ihre, meine).DownloadsAlterTage, 90);
}

// Two windows on one file: each keeps what the other stored, additions and removals alike.
TEST_F(EinstellungsdateiTest, ZweiFensterBehaltenWasDasAndereGespeichertHat) {
    Einstellungen start;
    start.Ausgeschlossen = {"/home/anna/Alt"};
    start.Speichern(datei_);
    Einstellungsdatei eins(datei_), zwei(datei_);
    Einstellungen a = eins.Laden(), b = zwei.Laden();

    a.Ausgeschlossen.push_back("/home/anna/Geheim");
    eins.Speichern(a);
    b.GrossAb = 50'000'000;
    zwei.Speichern(b);
    Einstellungen erwartet = start;
    erwartet.Ausgeschlossen.push_back("/home/anna/Geheim");
    erwartet.GrossAb = 50'000'000;
    EXPECT_EQ(Einstellungen::Laden(datei_), erwartet);
    EXPECT_EQ(b, erwartet);

    // The second window removes both; the first, still holding them, saves a chip later.
    b.Ausgeschlossen.clear();
    zwei.Speichern(b);
    a.GrossAlterTage = 0;
    eins.Speichern(a);
    erwartet.Ausgeschlossen.clear();
    erwartet.GrossAlterTage = 0;
    EXPECT_EQ(Einstellungen::Laden(datei_), erwartet);
    EXPECT_EQ(a, erwartet);

    // Looking again shows the stored state without writing anything.
    const std::string vorher = LiesDatei(datei_);
    b.NurOrdner = {"/home/anna/Fotos"};
    EXPECT_TRUE(zwei.Auffrischen(b));
    EXPECT_EQ(b.GrossAlterTage, 0);
    EXPECT_EQ(b.NurOrdner, Liste{"/home/anna/Fotos"});
    EXPECT_FALSE(zwei.Auffrischen(b));
    EXPECT_EQ(LiesDatei(datei_), vorher);
}

// Every way a hand or another program can change the file is seen before the window writes,
// down to a rewrite of the same size that even keeps the modification time.
TEST_F(EinstellungsdateiTest, HandAenderungWirdVorDemSpeichernGelesen) {
    Einstellungen start;
    start.Ausgeschlossen = {"/home/anna/Aaaa"};
    Einstellungen hand = start;
    hand.Ausgeschlossen = {"/home/anna/Bbbb"};  // the same length in the file
    auto alteZeit = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(datei_.c_str(), &st), 0);
        return st.st_mtim;
    };
    auto zeitZurueck = [&](timespec zeit) {
        const timespec zeiten[2] = {zeit, zeit};
        ASSERT_EQ(::utimensat(AT_FDCWD, datei_.c_str(), zeiten, 0), 0);
    };
    struct Fall {
        const char* wie;
        std::function<void()> aendern;
        Liste ausgeschlossen;  // what the save leaves in the file
        std::string defekt;    // what it keeps aside
    } faelle[] = {
        {"an Ort und Stelle, gleiche Grösse, gleiche Änderungszeit",
         [&] {
             const timespec zeit = alteZeit();
             const int fd = ::open(datei_.c_str(), O_WRONLY | O_TRUNC);
             ASSERT_GE(fd, 0);
             const std::string text = hand.JsonText();
             ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
             ::close(fd);
             zeitZurueck(zeit);
         },
         {"/home/anna/Bbbb"}, ""},
        {"ersetzt, gleiche Grösse, gleiche Änderungszeit",
         [&] {
             const timespec zeit = alteZeit();
             hand.Speichern(datei_);
             zeitZurueck(zeit);
         },
         {"/home/anna/Bbbb"}, ""},
        // A file that cannot be read says nothing of the user's will: the exclusion stays,
        // and the broken file is kept aside.
        {"kaputt", [&] { SchreibeDatei(datei_, "{\"Ausgeschlossen\": [\"/home/anna/Bbbb\"],}"); },
         {"/home/anna/Aaaa"}, "{\"Ausgeschlossen\": [\"/home/anna/Bbbb\"],}"},
        // Deleted or emptied by hand: nothing is set there any more.
        {"gelöscht", [&] { ASSERT_EQ(::unlink(datei_.c_str()), 0); }, {}, ""},
        {"geleert", [&] { SchreibeDatei(datei_, ""); }, {}, ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wie);
        ::unlink((datei_ + ".defekt").c_str());
        start.Speichern(datei_);
        Einstellungsdatei fenster(datei_);
        Einstellungen live = fenster.Laden();
        f.aendern();
        live.GrossAb = 5;
        fenster.Speichern(live);
        const Einstellungen gespeichert = Einstellungen::Laden(datei_);
        EXPECT_EQ(gespeichert.Ausgeschlossen, f.ausgeschlossen);
        EXPECT_EQ(gespeichert.GrossAb, 5);
        EXPECT_EQ(live, gespeichert);
        if (f.defekt.empty()) {
            EXPECT_NE(::access((datei_ + ".defekt").c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(LiesDatei(datei_ + ".defekt"), f.defekt);
        }
    }
}

// Windows saving at the same moment take turns: no exclusion of either is lost.
TEST_F(EinstellungsdateiTest, GleichzeitigesSpeichernVerliertNichts) {
    Einstellungen{}.Speichern(datei_);
    constexpr int kJe = 40;
    auto fenster = [&](const std::string& name) {
        Einstellungsdatei datei(datei_);
        Einstellungen live = datei.Laden();
        for (int i = 0; i < kJe; ++i) {
            live.Ausgeschlossen.push_back("/home/anna/" + name + std::to_string(i));
            datei.Speichern(live);
        }
    };
    std::thread a(fenster, "a"), b(fenster, "b");
    a.join();
    b.join();
    const Einstellungen gespeichert = Einstellungen::Laden(datei_);
    EXPECT_EQ(gespeichert.Ausgeschlossen.size(), size_t{2 * kJe});
    for (const char* name : {"a", "b"})
        for (int i = 0; i < kJe; ++i) {
            const std::string p = "/home/anna/" + std::string(name) + std::to_string(i);
            EXPECT_NE(std::find(gespeichert.Ausgeschlossen.begin(), gespeichert.Ausgeschlossen.end(), p),
                      gespeichert.Ausgeschlossen.end())
                << p;
        }
}

// A save that cannot have its turn gives up with a message and writes nothing; its change
// stays pending and goes into the file with the next save.
TEST_F(EinstellungsdateiTest, BesetzteDateiWirdNichtUeberschrieben) {
    Einstellungen{}.Speichern(datei_);
    Einstellungsdatei fenster(datei_);
    fenster.Wartezeit = std::chrono::milliseconds(50);
    Einstellungen live = fenster.Laden();
    live.Ausgeschlossen = {"/home/anna/Geheim"};
    {
        const int fd = ::open(Einstellungsdatei::Sperrdatei(datei_).c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_THROW(fenster.Speichern(live), IoFehler);
        EXPECT_EQ(Einstellungen::Laden(datei_), Einstellungen{});
        ::close(fd);
    }
    live.GrossAb = 5;
    fenster.Speichern(live);
    const Einstellungen gespeichert = Einstellungen::Laden(datei_);
    EXPECT_EQ(gespeichert.Ausgeschlossen, Liste{"/home/anna/Geheim"});
    EXPECT_EQ(gespeichert.GrossAb, 5);
}
