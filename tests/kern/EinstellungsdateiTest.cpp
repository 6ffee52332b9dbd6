// Several windows and hand edits on one settings file: a save writes only its own changes over
// what is stored now.
#include "Sortello.Kern/Einstellungsdatei.h"
#include "Sortello.Kern/Fehler.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Sortello::Kern;
using SortelloTest::LiesDatei;
using SortelloTest::MachOrdner;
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
// down to a rewrite of the same size that even keeps the modification time: whether it came
// before the save, or during it, after the window read the file and had its new text on the
// disk, right before that replaces the file.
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
    const std::string kaputt = "{\"Ausgeschlossen\": [\"/home/anna/Bbbb\"],}";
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
        {"kaputt", [&] { SchreibeDatei(datei_, kaputt); }, {"/home/anna/Aaaa"}, kaputt},
    };
    // When the edit comes: before the save, or during it once its text is on the disk (before
    // the last look, or after it, right before the file is replaced).
    using Schritt = Einstellungsdatei::Schritt;
    const std::optional<Schritt> zeitpunkte[] = {std::nullopt, Schritt::Geschrieben, Schritt::Nachgelesen};
    for (const auto& wann : zeitpunkte)
        for (const auto& f : faelle) {
            SCOPED_TRACE(std::string(f.wie) + (!wann ? ", vor dem Speichern"
                                               : *wann == Schritt::Geschrieben ? ", vor dem letzten Blick"
                                                                                : ", nach dem letzten Blick"));
            ::unlink((datei_ + ".defekt").c_str());
            start.Speichern(datei_);
            Einstellungsdatei fenster(datei_);
            Einstellungen live = fenster.Laden();
            bool bearbeitet = false;
            if (wann) {
                fenster.Zwischenschritt = [&](Schritt s) {
                    if (s != *wann || bearbeitet) return;
                    f.aendern();
                    bearbeitet = true;
                };
            } else {
                f.aendern();
            }
            live.GrossAb = 5;
            const auto beiseite = fenster.Speichern(live);
            if (wann) {
                EXPECT_TRUE(bearbeitet);
            }
            const Einstellungen gespeichert = Einstellungen::Laden(datei_);
            EXPECT_EQ(gespeichert.Ausgeschlossen, f.ausgeschlossen);
            EXPECT_EQ(gespeichert.GrossAb, 5);
            EXPECT_EQ(live, gespeichert);
            if (f.defekt.empty()) {
                EXPECT_NE(::access((datei_ + ".defekt").c_str(), F_OK), 0);
                EXPECT_FALSE(beiseite);
            } else {
                EXPECT_EQ(LiesDatei(datei_ + ".defekt"), f.defekt);
                ASSERT_TRUE(beiseite);
                EXPECT_EQ(beiseite->Name, datei_ + ".defekt");
                EXPECT_EQ(beiseite->Problem, "ist keine gültige Einstellungsdatei");
            }
            // No temporary file stays behind.
            EXPECT_EQ(SortelloTest::ZahlDerEintraege(ordner_.Pfad()), f.defekt.empty() ? 2u : 3u);
        }
}

// A save whose file keeps changing under it gives up after some rounds rather than write over
// an edit it has not read; its change stays pending, and the next save stores both.
TEST_F(EinstellungsdateiTest, LaufendeHandAenderungenGehenNichtVerloren) {
    Einstellungen{}.Speichern(datei_);
    Einstellungsdatei fenster(datei_);
    Einstellungen live = fenster.Laden();
    int runde = 0;
    fenster.Zwischenschritt = [&](Einstellungsdatei::Schritt) {
        Einstellungen hand = Einstellungen::Laden(datei_);
        hand.Ausgeschlossen.push_back("/home/anna/Hand" + std::to_string(runde++));
        hand.Speichern(datei_);
    };
    live.NurOrdner = {"/home/anna/Fotos"};
    EXPECT_THROW(fenster.Speichern(live), IoFehler);
    EXPECT_GT(runde, 1);
    EXPECT_TRUE(Einstellungen::Laden(datei_).NurOrdner.empty());
    fenster.Zwischenschritt = nullptr;
    fenster.Speichern(live);
    const Einstellungen gespeichert = Einstellungen::Laden(datei_);
    EXPECT_EQ(gespeichert.NurOrdner, Liste{"/home/anna/Fotos"});
    ASSERT_EQ(gespeichert.Ausgeschlossen.size(), static_cast<size_t>(runde));
    EXPECT_EQ(gespeichert.Ausgeschlossen.back(), "/home/anna/Hand" + std::to_string(runde - 1));
}

// Editors empty the file before they write it anew (nano, "cat >", a shell's ">") or move it
// away first (vim's backup). Met by a save or a look after this window read the settings, such
// a file says nothing: the save keeps every stored exclusion and value beside its own change,
// the look changes nothing. Only a window that never saw settings there takes it for defaults.
TEST_F(EinstellungsdateiTest, GeleerteOderWeggeschobeneDateiSagtNichts) {
    Einstellungen start;
    start.Ausgeschlossen = {"/home/anna/Alt", "/home/anna/Geheim", "/home/anna/Steuern"};
    start.GrossAb = 50'000'000;
    start.DownloadsAlterTage = 30;
    start.LaufwerkeAus = {"/media/anna/USB"};
    struct Fall {
        const char* wie;
        std::function<void()> aendern;
    } faelle[] = {
        {"an Ort und Stelle geleert",
         [&] {
             const int fd = ::open(datei_.c_str(), O_WRONLY | O_TRUNC);
             ASSERT_GE(fd, 0);
             ::close(fd);
         }},
        {"nur Leerraum", [&] { SchreibeDatei(datei_, "\n  \n"); }},
        {"weggeschoben", [&] { ASSERT_EQ(::rename(datei_.c_str(), (datei_ + "~").c_str()), 0); }},
        {"gelöscht", [&] { ASSERT_EQ(::unlink(datei_.c_str()), 0); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wie);
        ::unlink((datei_ + "~").c_str());
        start.Speichern(datei_);

        // A look (before a search): the window keeps what it knows.
        Einstellungsdatei schauen(datei_);
        Einstellungen gesehen = schauen.Laden();
        f.aendern();
        EXPECT_FALSE(schauen.Auffrischen(gesehen));
        EXPECT_EQ(gesehen, start);

        // A save: what this window knows as stored, and its own change on top.
        start.Speichern(datei_);
        Einstellungsdatei fenster(datei_);
        Einstellungen live = fenster.Laden();
        f.aendern();
        live.Ausgeschlossen.push_back("/home/anna/Neu");
        EXPECT_FALSE(fenster.Speichern(live));
        Einstellungen erwartet = start;
        erwartet.Ausgeschlossen.push_back("/home/anna/Neu");
        EXPECT_EQ(Einstellungen::Laden(datei_), erwartet);
        EXPECT_EQ(live, erwartet);
        // Nothing was set aside: there was nothing to keep.
        EXPECT_NE(::access((datei_ + ".defekt").c_str(), F_OK), 0);

        // What the editor writes next is read as usual.
        Einstellungen hand = erwartet;
        hand.DownloadsAlterTage = 365;
        hand.Speichern(datei_);
        EXPECT_TRUE(schauen.Auffrischen(gesehen));
        EXPECT_EQ(gesehen, hand);

        // In the gap of a save the same holds, before its last look and after it.
        for (auto wann : {Einstellungsdatei::Schritt::Geschrieben, Einstellungsdatei::Schritt::Nachgelesen}) {
            ::unlink((datei_ + "~").c_str());
            start.Speichern(datei_);
            Einstellungsdatei spalt(datei_);
            live = spalt.Laden();
            bool einmal = false;
            spalt.Zwischenschritt = [&](Einstellungsdatei::Schritt s) {
                if (s == wann && !einmal) f.aendern();
                einmal = einmal || s == wann;
            };
            live.GrossAlterTage = 0;
            EXPECT_FALSE(spalt.Speichern(live));
            EXPECT_TRUE(einmal);
            erwartet = start;
            erwartet.GrossAlterTage = 0;
            EXPECT_EQ(Einstellungen::Laden(datei_), erwartet);
            EXPECT_NE(::access((datei_ + ".defekt").c_str(), F_OK), 0);
        }
    }

    // An editor that empties the file and writes it a moment later, while a save waits: its
    // text is read, not replaced.
    start.Speichern(datei_);
    Einstellungsdatei fenster(datei_);
    fenster.EditorWartezeit = std::chrono::seconds(60);
    Einstellungen live = fenster.Laden();
    Einstellungen hand = start;
    hand.Ausgeschlossen.push_back("/home/anna/VonHand");
    std::thread editor;
    fenster.Zwischenschritt = [&](Einstellungsdatei::Schritt) {
        if (editor.joinable()) return;
        const int fd = ::open(datei_.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        editor = std::thread([&, fd] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            const std::string text = hand.JsonText();
            EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(fd);
        });
    };
    live.GrossAlterTage = 0;
    fenster.Speichern(live);
    editor.join();
    Einstellungen erwartet = hand;
    erwartet.GrossAlterTage = 0;
    EXPECT_EQ(Einstellungen::Laden(datei_), erwartet);

    // A window that never saw settings there (none at its start) takes no file for the defaults.
    ASSERT_EQ(::unlink(datei_.c_str()), 0);
    Einstellungsdatei neu(datei_);
    live = neu.Laden();
    start.Speichern(datei_);
    EXPECT_TRUE(neu.Auffrischen(live));
    EXPECT_EQ(live, start);
    // From then on it has seen them.
    SchreibeDatei(datei_, "");
    EXPECT_FALSE(neu.Auffrischen(live));
    EXPECT_EQ(live, start);
    // Deleting the file to start afresh gives the defaults at the next start.
    ASSERT_EQ(::unlink(datei_.c_str()), 0);
    EXPECT_EQ(Einstellungsdatei(datei_).Laden(), Einstellungen{});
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

namespace {

// Runs prozesse processes at once, each a window that loads the file and then saves je times,
// adding an exclusion of its own before each save. A save that gives up is tried again (its
// change stays pending). Answers the stored exclusions afterwards.
Liste GleichzeitigSpeichern(const std::string& datei, int prozesse, int je) {
    int tor[2];
    if (::pipe(tor) != 0) throw std::runtime_error("pipe");
    std::vector<pid_t> kinder;
    for (int k = 0; k < prozesse; ++k) {
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t kind = ::fork();
        if (kind < 0) throw std::runtime_error("fork");
        if (kind == 0) {
            int code = 0;
            try {
                ::close(tor[1]);
                char c;
                while (::read(tor[0], &c, 1) < 0 && errno == EINTR) {
                }
                Einstellungsdatei fenster(datei);
                fenster.Wartezeit = std::chrono::seconds(60);
                Einstellungen live = fenster.Laden();
                for (int i = 0; i < je; ++i) {
                    live.Ausgeschlossen.push_back("/home/anna/p" + std::to_string(k) + "-" + std::to_string(i));
                    for (int versuch = 0;; ++versuch) {
                        try {
                            fenster.Speichern(live);
                            break;
                        } catch (const Fehler&) {
                            if (versuch >= 100) throw;
                        }
                    }
                }
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        kinder.push_back(kind);
    }
    ::close(tor[0]);
    ::close(tor[1]);  // all start now
    for (pid_t kind : kinder) {
        int status = 0;
        while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return Einstellungen::Laden(datei).Ausgeschlossen;
}

} // namespace

// Where the lock file cannot be used (a link, a FIFO, another user's file), saves still take
// turns: processes saving at the same moment lose nothing, and the thing at the lock file's
// place is neither followed nor written.
TEST_F(EinstellungsdateiTest, UnbrauchbareSperrdateiLaesstKeinSpeichernOhneSperre) {
    const std::string sperre = Einstellungsdatei::Sperrdatei(datei_);
    const std::string ziel = ordner_ / "ziel";
    struct Fall {
        const char* was;
        std::function<void()> anlegen;
        std::function<void()> unveraendert;
    } faelle[] = {
        {"Verknüpfung auf eine Datei",
         [&] {
             SchreibeDatei(ziel, "fremd");
             ASSERT_EQ(::symlink(ziel.c_str(), sperre.c_str()), 0);
         },
         [&] {
             EXPECT_EQ(LiesDatei(ziel), "fremd");
             struct stat st {};
             ASSERT_EQ(::lstat(sperre.c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode));
         }},
        {"Verknüpfung ins Leere", [&] { ASSERT_EQ(::symlink((ordner_ / "nichts").c_str(), sperre.c_str()), 0); },
         [&] { EXPECT_NE(::access((ordner_ / "nichts").c_str(), F_OK), 0); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(sperre.c_str(), 0600), 0); },
         [&] {
             struct stat st {};
             ASSERT_EQ(::lstat(sperre.c_str(), &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode));
         }},
        // Only root can give a file to another user.
        {"Datei eines anderen Benutzers",
         [&] {
             if (::geteuid() != 0) return;
             SchreibeDatei(sperre, "");
             ASSERT_EQ(::chown(sperre.c_str(), 4242, 4242), 0);
             ASSERT_EQ(::chmod(sperre.c_str(), 0644), 0);
         },
         [&] {
             struct stat st {};
             ASSERT_EQ(::lstat(sperre.c_str(), &st), 0);
             if (::geteuid() == 0) {
                 EXPECT_EQ(st.st_uid, 4242u);
                 EXPECT_EQ(st.st_mode & 07777, 0644u);
             }
         }},
    };
    constexpr int kProzesse = 6, kJe = 30;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        ::unlink(sperre.c_str());
        ::unlink(ziel.c_str());
        Einstellungen start;
        start.Ausgeschlossen = {"/home/anna/Alt", "/home/anna/Geheim"};
        start.GrossAb = 5;
        start.Speichern(datei_);
        f.anlegen();
        const Liste gespeichert = GleichzeitigSpeichern(datei_, kProzesse, kJe);
        int fehlen = 0;
        for (const auto& p : start.Ausgeschlossen)
            if (std::find(gespeichert.begin(), gespeichert.end(), p) == gespeichert.end()) ++fehlen;
        for (int k = 0; k < kProzesse; ++k)
            for (int i = 0; i < kJe; ++i) {
                const std::string p = "/home/anna/p" + std::to_string(k) + "-" + std::to_string(i);
                if (std::find(gespeichert.begin(), gespeichert.end(), p) == gespeichert.end()) ++fehlen;
            }
        EXPECT_EQ(fehlen, 0) << "von " << kProzesse * kJe + 2 << " Ausschlüssen";
        EXPECT_EQ(gespeichert.size(), size_t{kProzesse * kJe + 2});
        EXPECT_EQ(Einstellungen::Laden(datei_).GrossAb, 5);
        f.unveraendert();
    }
}

// Where neither the settings' folder nor the lock file can be locked, nothing is saved: the
// save says why, and its change stays pending for the next one.
TEST_F(EinstellungsdateiTest, OhneJedeSperreWirdNichtGespeichert) {
    const std::string daten = ordner_ / "daten";
    const std::string datei = daten + "/Einstellungen.json";
    MachOrdner(daten);
    Einstellungen start;
    start.Ausgeschlossen = {"/home/anna/Alt"};
    start.Speichern(datei);
    ASSERT_EQ(::symlink((ordner_ / "woanders").c_str(), Einstellungsdatei::Sperrdatei(datei).c_str()), 0);
    // A folder its user may not read cannot be opened to lock it; root may read any, so as
    // root the check runs as another user.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(ordner_.Pfad().c_str(), 0711), 0);
        for (const auto& p : {daten, datei})
            ASSERT_EQ(::lchown(p.c_str(), 4242, 4242), 0);
    }
    const int code = SortelloTest::ImKindprozess(
        [&] {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(4242) != 0 || ::setuid(4242) != 0))
                SortelloTest::KindUeberspringen("kann nicht zu einem anderen Benutzer wechseln");
            ASSERT_EQ(::chmod(daten.c_str(), 0300), 0);
            Einstellungsdatei fenster(datei);
            Einstellungen live = fenster.Laden();
            live.Ausgeschlossen.push_back("/home/anna/Neu");
            try {
                fenster.Speichern(live);
                ADD_FAILURE() << "ohne Sperre gespeichert";
            } catch (const IoFehler& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Die Einstellungen lassen sich nicht sicher speichern: weder ihr Ordner noch die Sperrdatei «" +
                              Einstellungsdatei::Sperrdatei(datei) +
                              "» lässt sich sperren. Diese Änderung ist noch nicht gespeichert.");
            }
            EXPECT_EQ(Einstellungen::Laden(datei), start);
            EXPECT_NE(::access((ordner_ / "woanders").c_str(), F_OK), 0);
            // With a lock file that can be used, the pending change is written.
            ASSERT_EQ(::unlink(Einstellungsdatei::Sperrdatei(datei).c_str()), 0);
            live.GrossAb = 5;
            fenster.Speichern(live);
            const Einstellungen gespeichert = Einstellungen::Laden(datei);
            EXPECT_EQ(gespeichert.Ausgeschlossen, (Liste{"/home/anna/Alt", "/home/anna/Neu"}));
            EXPECT_EQ(gespeichert.GrossAb, 5);
        },
        false);
    if (code == SortelloTest::kUebersprungen) GTEST_SKIP() << "kann nicht zu einem anderen Benutzer wechseln";
    EXPECT_EQ(code, 0);
}
