/*
 * Tests the settings type: its defaults and the exact bytes it saves, what loading accepts or
 * turns into defaults (strict JSON, integer ranges, list shapes, nesting depth, size limit, byte
 * order marks), which files are read at all, how unusable files are set aside under numbered
 * ".defekt" names at the next save, copies, the age text, and the largest file the writer makes.
 * The fixture gives each test a fresh temporary folder and sets HOME and XDG_DATA_HOME to it and
 * to its "daten" subfolder. Most tests write or save a file, load it, and compare with defaults
 * changed as expected.
 */
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Fehler.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <climits>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace Sortello::Kern;
using SortelloTest::LiesDatei;
using SortelloTest::SchreibeDatei;

namespace Sortello::Kern {
// Readable failure messages.
void PrintTo(const Einstellungen& e, std::ostream* os) { *os << e.JsonText(); }
} // namespace Sortello::Kern

namespace {

// Folder of the golden JSON files compared byte for byte below; its path comes from the
// SORTELLO_TESTDATEN build definition.
const std::string kDaten = SORTELLO_TESTDATEN;

class EinstellungenTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not initializer order, so ordner_ must stay declared
    // first: home_, daten_ and datei_ all take its path.
    EinstellungenTest() : home_("HOME", ordner_.Pfad()), daten_("XDG_DATA_HOME", ordner_ / "daten") {}

    // Writes inhalt to a settings file and loads it.
    Einstellungen LadeText(std::string_view inhalt) {
        SchreibeDatei(datei_, inhalt);
        return Einstellungen::Laden(datei_);
    }
    // Names in the temporary folder, without "." and "..": used to prove that a save leaves no
    // temporary file and no stray ".defekt" behind.
    std::set<std::string> Namen() const {
        std::set<std::string> namen;
        DIR* d = ::opendir(ordner_.Pfad().c_str());
        while (dirent* e = ::readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") namen.insert(e->d_name);
        ::closedir(d);
        return namen;
    }

    SortelloTest::TempOrdner ordner_;
    SortelloTest::UmgebungsVariable home_;
    SortelloTest::UmgebungsVariable daten_;
    const std::string datei_ = ordner_ / "Einstellungen.json";
};

// Settings holding every kind of character the writer escapes.
Einstellungen MitSonderzeichen() {
    // Covers the edges of every integer field (negative, the int32 and int64 limits, zero), an
    // empty list entry, and one byte that is not UTF-8.
    Einstellungen e;
    e.GrossAb = -1;
    e.GrossAlterTage = std::numeric_limits<int32_t>::min();
    e.DownloadsAlterTage = 0;
    e.InstallerAlterTage = std::numeric_limits<int32_t>::max();
    e.DuplikateAb = std::numeric_limits<int64_t>::max();
    e.Ausgeschlossen = {"/home/anna/Bücher",
                        "/Preise €",
                        "/q\"&'+<>`",
                        "/tab\tlf\ncr\rbs\bff\fback\\slash",
                        "/ctl\x01\x1f\x7f",
                        "/emoji 😀",
                        ""};
    // The lone 0xFF byte is no UTF-8; it comes back from a load as U+FFFD, so the round trip below
    // must expect that in place of the original.
    e.Netzlaufwerke = {"/mnt/nas", "/kaputt\xff"};
    e.NurOrdner = {"/a/b"};
    return e;
}

} // namespace

TEST_F(EinstellungenTest, StandardWerteUndIhreDatei) {
    Einstellungen e;
    EXPECT_EQ(e.GrossAb, 100000000);
    EXPECT_EQ(e.GrossAlterTage, 365);
    EXPECT_EQ(e.DownloadsAlterTage, 90);
    EXPECT_EQ(e.InstallerAlterTage, 14);
    EXPECT_EQ(e.DuplikateAb, 1000000);
    EXPECT_EQ(e.IphoneBackupAlterTage, 180);
    EXPECT_TRUE(e.Ausgeschlossen.empty() && e.Netzlaufwerke.empty() && e.LaufwerkeAus.empty() && e.NurOrdner.empty());

    e.Speichern(datei_);
    // The default file must match the golden file byte for byte, so any change in key order,
    // spacing or number format fails here.
    EXPECT_EQ(LiesDatei(datei_), LiesDatei(kDaten + "/einstellungen-standard.json"));
    EXPECT_EQ(Einstellungen::Laden(datei_), Einstellungen{});
    EXPECT_EQ(Namen(), (std::set<std::string>{"Einstellungen.json"})); // no temporary left behind
}

TEST_F(EinstellungenTest, SpeichernMaskiertJedesZeichenUndLiestEsZurueck) {
    const std::string golden = LiesDatei(kDaten + "/einstellungen-escapes.json");
    MitSonderzeichen().Speichern(datei_);
    EXPECT_EQ(LiesDatei(datei_), golden);

    // Everything reads back unchanged, except the broken byte, which the file cannot hold.
    Einstellungen erwartet = MitSonderzeichen();
    // EF BF BD is U+FFFD in UTF-8, the replacement for the 0xFF byte.
    erwartet.Netzlaufwerke[1] = "/kaputt\xEF\xBF\xBD";
    Einstellungen gelesen = Einstellungen::Laden(datei_);
    EXPECT_EQ(gelesen, erwartet);
    // Saving what was read gives the golden bytes again: the writer stores 0xFF and U+FFFD the
    // same way, so a second round trip changes nothing.
    gelesen.Speichern(datei_);
    EXPECT_EQ(LiesDatei(datei_), golden);
}

// Each case pairs a file text with the change it must make to the defaults. Shown here: keys match
// only in exact case; unknown keys of any shape are skipped; of a repeated key the last wins, and
// a last null leaves a list empty; -0 reads as 0; the full int32 and int64 ranges are accepted;
// whitespace and CRLF around the object are allowed.
TEST_F(EinstellungenTest, LadenSetztWasDieDateiHaelt) {
    struct Fall {
        const char* inhalt;
        std::function<void(Einstellungen&)> aendern;
    } faelle[] = {
        {"{\"GrossAb\": 5}", [](Einstellungen& e) { e.GrossAb = 5; }},
        {"{}", [](Einstellungen&) {}},
        {"{\"grossab\": 5, \"GROSSAB\": 6}", [](Einstellungen&) {}},
        {"{\"Neu\": {\"a\": [1, {\"b\": null}], \"c\": 1.5}, \"Liste\": [[], {}], \"Zahl\": -1.5e300, \"GrossAb\": 7}",
         [](Einstellungen& e) { e.GrossAb = 7; }},
        {"{\"GrossAb\": 5, \"GrossAb\": 6}", [](Einstellungen& e) { e.GrossAb = 6; }},
        {"{\"NurOrdner\": [\"/x\"], \"NurOrdner\": [\"/y\"]}", [](Einstellungen& e) { e.NurOrdner = {"/y"}; }},
        {"{\"NurOrdner\": null}", [](Einstellungen&) {}},
        {"{\"NurOrdner\": [\"/x\"], \"NurOrdner\": null}", [](Einstellungen&) {}},
        {" \n{\"GrossAlterTage\": -2147483648, \"IphoneBackupAlterTage\": 2147483647, \"DownloadsAlterTage\": -0,"
         " \"GrossAb\": -9223372036854775808, \"DuplikateAb\": 9223372036854775807}\r\n",
         [](Einstellungen& e) {
             e.GrossAlterTage = std::numeric_limits<int32_t>::min();
             e.IphoneBackupAlterTage = std::numeric_limits<int32_t>::max();
             e.DownloadsAlterTage = 0;
             e.GrossAb = std::numeric_limits<int64_t>::min();
             e.DuplikateAb = std::numeric_limits<int64_t>::max();
         }},
        // Paths are made normal; what is no absolute path is dropped; null stays a blank entry.
        {"{\"Ausgeschlossen\": [\"/a/./b/\", null, \"relativ/c\", \"\", \"/c//d/../e\", \"/\", \"/n\\u0000ul\"]}",
         [](Einstellungen& e) { e.Ausgeschlossen = {"/a/b", "", "/c/e", "/"}; }},
        {"{\"Netzlaufwerke\": [\"/Volumes/NAS\"], \"LaufwerkeAus\": [\"/media/USB/\"]}",
         [](Einstellungen& e) {
             e.Netzlaufwerke = {"/Volumes/NAS"};
             e.LaufwerkeAus = {"/media/USB"};
         }},
        // Bytes that are no UTF-8 become U+FFFD.
        {"{\"NurOrdner\": [\"/a\xff\"]}", [](Einstellungen& e) { e.NurOrdner = {"/a\xEF\xBF\xBD"}; }},
    };
    // Each case starts from fresh defaults; the file text is printed on failure.
    for (const auto& f : faelle) {
        Einstellungen erwartet;
        f.aendern(erwartet);
        EXPECT_EQ(LadeText(f.inhalt), erwartet) << f.inhalt;
    }
}

TEST_F(EinstellungenTest, UngueltigeDateiGibtDieStandardwerte) {
    // Refused: fractions and exponents even when the value is whole (1.0, 5E0), day counts beyond
    // int32, strings or null for numbers, lists holding anything but strings, JSON extensions, a
    // lone surrogate escape, a raw tab inside a string, any top level but an object, and two byte
    // order marks where one is read.
    const char* faelle[] = {
        "", " \n\t ", "null",
        // numbers that do not fit
        "{\"GrossAlterTage\": 365.5}", "{\"GrossAlterTage\": \"365\"}", "{\"GrossAlterTage\": 3000000000}",
        "{\"GrossAlterTage\": -2147483649}", "{\"GrossAb\": 1e3}", "{\"GrossAb\": 1.0}", "{\"GrossAb\": 5E0}",
        "{\"GrossAb\": 9223372036854775808}", "{\"GrossAb\": -9223372036854775809}",
        "{\"GrossAb\": 99999999999999999999999}", "{\"GrossAb\": null}", "{\"GrossAb\": true}",
        "{\"GrossAb\": [1]}", "{\"GrossAb\": {}}",
        // lists that do not fit
        "{\"NurOrdner\": \"/a\"}", "{\"NurOrdner\": [1]}", "{\"NurOrdner\": [[\"/a\"]]}", "{\"NurOrdner\": [{}]}",
        "{\"NurOrdner\": [false]}", "{\"NurOrdner\": {}}", "{\"NurOrdner\": 0}",
        // not strict JSON, or no object
        "{\"GrossAb\": 5,}", "{\"GrossAb\": 5} // Notiz", "/* Notiz */ {\"GrossAb\": 5}", "{\"GrossAb\": 5} x",
        "{\"GrossAb\": 5}{}", "{'GrossAb': 5}", "{\"GrossAb\": 05}", "{\"GrossAb\": +5}", "{\"GrossAb\": 0x5}",
        "{\"GrossAb\": 5", "{\"NurOrdner\": [\"/a\",]}", "{\"NurOrdner\": [\"\\uD800\"]}",
        "{\"NurOrdner\": [\"/a\tb\"]}", "[]", "5", "\"text\"", "true", "nul",
        "\xEF\xBB\xBF\xEF\xBB\xBF{\"GrossAb\": 5}",
    };
    // A file that sets something first shows that the defaults come back, not a half-read file.
    for (const char* f : faelle) {
        std::string inhalt = f;
        EXPECT_EQ(LadeText(inhalt), Einstellungen{}) << inhalt;
        // Worked: "{\"GrossAb\": 1e3}" becomes "{\"DuplikateAb\": 3, \"NurOrdner\": [\"/x\"],
        // \"GrossAb\": 1e3}", so valid keys come before the bad one and must still be thrown away.
        if (inhalt.size() > 2 && inhalt.front() == '{') {
            std::string mitWert = "{\"DuplikateAb\": 3, \"NurOrdner\": [\"/x\"], " + inhalt.substr(1);
            EXPECT_EQ(LadeText(mitWert), Einstellungen{}) << mitWert;
        }
    }
}

TEST_F(EinstellungenTest, NulNachDemWertMachtDieDateiUngueltig) {
    using namespace std::string_literals;
    // Raw NUL bytes anywhere in the file, even after a complete object or in whitespace, make it
    // invalid.
    const std::string faelle[] = {
        "{\"GrossAb\":5}\0{kaputt"s,
        "{\"GrossAb\":5}\0"s,
        "{\"GrossAb\":5}\n\0\n"s,
        "\0{\"GrossAb\":5}"s,
        "{\"GrossAb\":5,\0\"DuplikateAb\":7}"s,
        // UTF-16 (little end first): the NUL only shows after decoding.
        "\xFF\xFE{\0}\0\0\0"s,
    };
    for (const auto& inhalt : faelle) {
        EXPECT_EQ(LadeText(inhalt), Einstellungen{}) << inhalt;
        // AusBytes is handed the same bytes directly, without a file, and must refuse them as
        // well.
        EXPECT_FALSE(Einstellungen::AusBytes(inhalt)) << inhalt;
        // Saving over it keeps the broken file.
        const std::string defekt = Einstellungen::DefektName(datei_, 1);
        ::unlink(defekt.c_str());
        // Saving defaults over the invalid file must first move its bytes aside unchanged.
        Einstellungen{}.Speichern(datei_);
        EXPECT_EQ(LiesDatei(defekt), inhalt);
    }
    // An escaped NUL inside a string is valid JSON; such a path cannot exist and is dropped.
    auto e = LadeText("{\"GrossAb\": 5, \"NurOrdner\": [\"/a\\u0000b\", \"/c\"]}");
    // The rest of the object stays in force around the dropped path.
    EXPECT_EQ(e.GrossAb, 5);
    EXPECT_EQ(e.NurOrdner, std::vector<std::string>{"/c"});
}

TEST_F(EinstellungenTest, ByteFolgeMarkeWaehltDieKodierung) {
    using namespace std::string_literals;
    // Writes each 16-bit unit as two bytes, high first when gross: '{' (0x007B) gives 00 7B big
    // end first, 7B 00 little end first. The emoji is a surrogate pair, so pair decoding is tested
    // too.
    auto utf16 = [](std::u16string_view s, bool gross) {
        std::string aus;
        for (char16_t c : s) {
            char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            aus += gross ? std::string{hi, lo} : std::string{lo, hi};
        }
        return aus;
    };
    // Writes each code point as four bytes; stelle picks the byte, 3 - k for big end first, so 'ü'
    // (0xFC) gives 00 00 00 FC or FC 00 00 00.
    auto utf32 = [](std::u32string_view s, bool gross) {
        std::string aus;
        for (char32_t c : s)
            for (int k = 0; k < 4; ++k) {
                int stelle = gross ? 3 - k : k;
                aus.push_back(static_cast<char>((c >> (8 * stelle)) & 0xFF));
            }
        return aus;
    };
    const std::u16string t16 = u"{\"NurOrdner\": [\"/Bücher/😀\"]}";
    const std::u32string t32 = U"{\"NurOrdner\": [\"/Bücher/😀\"]}";
    Einstellungen erwartet;
    erwartet.NurOrdner = {"/Bücher/😀"};
    const std::string faelle[] = {
        "\xEF\xBB\xBF{\"NurOrdner\": [\"/Bücher/😀\"]}",
        "\xFF\xFE"s + utf16(t16, false),
        "\xFE\xFF"s + utf16(t16, true),
        "\xFF\xFE\x00\x00"s + utf32(t32, false),
        "\x00\x00\xFE\xFF"s + utf32(t32, true),
    };
    // Only the size is printed on failure; the raw bytes would not print readably.
    for (const auto& f : faelle) EXPECT_EQ(LadeText(f), erwartet) << f.size();

    // A lone surrogate in UTF-16 becomes U+FFFD instead of breaking the file.
    erwartet.NurOrdner = {"/a\xEF\xBF\xBD"};
    // "\x00\xD8" is 0xD800 little end first, a high surrogate followed by the closing quote
    // instead of a low one.
    EXPECT_EQ(LadeText("\xFF\xFE"s + utf16(u"{\"NurOrdner\": [\"/a", false) + "\x00\xD8"s + utf16(u"\"]}", false)),
              erwartet);
}

TEST_F(EinstellungenTest, FeindlicheDateiBleibtBegrenzt) {
    // Nesting up to 64 levels is read (and skipped under an unknown key); one more is not.
    auto verschachtelt = [](int ebenen) {
        // The object is one level itself: verschachtelt(63) gives 64 levels and is read,
        // verschachtelt(64) gives 65 and is not.
        return "{\"Neu\": " + std::string(static_cast<size_t>(ebenen), '[') + std::string(static_cast<size_t>(ebenen), ']') +
               ", \"GrossAb\": 5}";
    };
    Einstellungen fuenf;
    fuenf.GrossAb = 5;
    EXPECT_EQ(LadeText(verschachtelt(63)), fuenf);
    EXPECT_EQ(LadeText(verschachtelt(64)), Einstellungen{});
    // A depth far beyond the limit must give the defaults as well.
    EXPECT_EQ(LadeText(verschachtelt(400'000)), Einstellungen{});

    // Over the reading limit is refused even when it is valid JSON.
    std::string gross = "{\"GrossAb\": 5}";
    // Spaces pad the file to exactly LeseGrenze bytes, which is read; one byte more is refused
    // although the JSON is the same.
    EXPECT_EQ(LadeText(gross + std::string(Einstellungen::LeseGrenze - gross.size(), ' ')), fuenf);
    EXPECT_EQ(LadeText(gross + std::string(Einstellungen::LeseGrenze - gross.size() + 1, ' ')), Einstellungen{});
}

TEST_F(EinstellungenTest, NurEineGewoehnlicheDateiWirdGelesen) {
    Einstellungen fuenf;
    fuenf.GrossAb = 5;
    const std::string ziel = ordner_ / "echt.json";
    fuenf.Speichern(ziel);
    ASSERT_EQ(Einstellungen::Laden(ziel), fuenf);

    EXPECT_EQ(Einstellungen::Laden(ordner_ / "fehlt.json"), Einstellungen{});
    // A path that treats a regular file as a folder.
    EXPECT_EQ(Einstellungen::Laden(ordner_ / "echt.json/darunter"), Einstellungen{});
    EXPECT_EQ(Einstellungen::Laden(ordner_.Pfad()), Einstellungen{});
    ASSERT_EQ(::mkfifo((ordner_ / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(Einstellungen::Laden(ordner_ / "fifo"), Einstellungen{}); // and does not hang
}

// Settings kept elsewhere and linked in (as dotfile managers do) are read through the link,
// and saved by replacing the file it leads to; the link stays.
TEST_F(EinstellungenTest, VerknuepfungAufEigeneDateiWirdGelesenUndErsetzt) {
    Einstellungen fuenf;
    fuenf.GrossAb = 5;
    fuenf.Ausgeschlossen = {"/home/anna/Geheim"};
    SortelloTest::MachOrdner(ordner_ / "dotfiles/sortello");
    const std::string ziel = ordner_ / "dotfiles/sortello/Einstellungen.json";
    fuenf.Speichern(ziel);
    // A mode other than the default, so the check after the save shows the replaced file keeps it.
    ASSERT_EQ(::chmod(ziel.c_str(), 0640), 0);
    // A link to a link to the file.
    ASSERT_EQ(::symlink("dotfiles/sortello/Einstellungen.json", (ordner_ / "zwischen").c_str()), 0);
    ASSERT_EQ(::symlink((ordner_ / "zwischen").c_str(), datei_.c_str()), 0);

    // Set beforehand so the check shows Laden clears the problem on success rather than leaving it
    // untouched.
    std::optional<std::string> problem = "alt";
    EXPECT_EQ(Einstellungen::Laden(datei_, &problem), fuenf);
    EXPECT_EQ(problem, std::nullopt);

    Einstellungen sieben = fuenf;
    sieben.GrossAb = 7;
    sieben.Speichern(datei_);
    struct stat st {};
    ASSERT_EQ(::lstat(datei_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The file the links lead to now holds exactly what JsonText gives.
    EXPECT_EQ(LiesDatei(ziel), sieben.JsonText());
    ASSERT_EQ(::stat(ziel.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Einstellungen::Laden(datei_), sieben);
    // Nothing else appeared beside the link or the file.
    auto namen = Namen();
    // "daten" is the folder XDG_DATA_HOME names and is left out of the comparison.
    namen.erase("daten");
    EXPECT_EQ(namen, (std::set<std::string>{"Einstellungen.json", "zwischen", "dotfiles"}));
    std::set<std::string> dort;
    for (const auto& e : std::filesystem::directory_iterator(ordner_ / "dotfiles/sortello"))
        dort.insert(e.path().filename().string());
    EXPECT_EQ(dort, std::set<std::string>{"Einstellungen.json"});
}

// What cannot be read as settings gives the defaults, says why, and is set aside under its
// ".defekt" name at the next save, never lost.
TEST_F(EinstellungenTest, UnbrauchbareDateiWirdGenanntUndAufbewahrt) {
    Einstellungen fuenf;
    fuenf.GrossAb = 5;
    const std::string fremd = ordner_ / "fremd.json";
    struct Fall {
        const char* wie;
        std::function<void()> anlegen;
        std::string problem;
        bool istLink;
    };
    // Each case makes the settings name something unusable, gives the problem text Laden must
    // report, and says whether the thing set aside is a link (kept as a link, not replaced by what
    // it points to).
    std::vector<Fall> faelle = {
        {"ungültiger Inhalt", [&] { SchreibeDatei(datei_, "{\"GrossAb\": 5,}"); }, "ist keine gültige Einstellungsdatei",
         false},
        {"zu gross",
         [&] { SchreibeDatei(datei_, "{\"GrossAb\": 5}" + std::string(Einstellungen::LeseGrenze, ' ')); },
         "ist grösser als 16 MiB", false},
        {"eine Pipe", [&] { ASSERT_EQ(::mkfifo(datei_.c_str(), 0600), 0); }, "ist keine gewöhnliche Datei", false},
        {"eine Verknüpfung ins Leere", [&] { ASSERT_EQ(::symlink("weg.json", datei_.c_str()), 0); },
         "ist eine Verknüpfung ins Leere", true},
        {"eine Verknüpfung auf einen Ordner",
         [&] {
             SortelloTest::MachOrdner(ordner_ / "ordner");
             ASSERT_EQ(::symlink((ordner_ / "ordner").c_str(), datei_.c_str()), 0);
         },
         "ist eine Verknüpfung auf etwas anderes als eine Datei", true},
    };
    // Only root can give a file to another user.
    const bool alsRoot = ::geteuid() == 0;
    if (alsRoot)
        faelle.push_back({"eine Verknüpfung auf die Datei eines anderen",
                          [&] {
                              fuenf.Speichern(fremd);
                              // Makes a regular file owned by the next user id; lchown acts on the
                              // file itself as it is no link.
                              ASSERT_EQ(::lchown(fremd.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
                              ASSERT_EQ(::symlink(fremd.c_str(), datei_.c_str()), 0);
                          },
                          "ist eine Verknüpfung auf eine Datei eines anderen Benutzers", true});
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wie);
        // Earlier cases' files are removed so each case's broken thing is set aside under the
        // plain ".defekt" name.
        for (const auto& n : Namen())
            if (n != "daten") std::filesystem::remove_all(ordner_ / n);
        f.anlegen();
        std::optional<std::string> problem;
        EXPECT_EQ(Einstellungen::Laden(datei_, &problem), Einstellungen{});
        EXPECT_EQ(problem, f.problem);

        // After the save the settings name is a regular file again, whatever stood there, and it
        // loads without a problem.
        Einstellungen{}.Speichern(datei_);
        struct stat st {};
        ASSERT_EQ(::lstat(datei_.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(Einstellungen::Laden(datei_, &problem), Einstellungen{});
        EXPECT_EQ(problem, std::nullopt);
        ASSERT_EQ(::lstat((datei_ + ".defekt").c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), f.istLink);
    }
    // The other user's file is as it was.
    if (alsRoot) {
        EXPECT_EQ(LiesDatei(fremd), fuenf.JsonText());
    }
}

TEST_F(EinstellungenTest, DefekteDateiWirdVorDemUeberschreibenBeiseiteGelegt) {
    const std::string defekt = datei_ + ".defekt";
    Einstellungen neu;
    neu.GrossAb = 42;
    struct Fall {
        std::string inhalt;
        bool beiseite;
        // Invalid content and an oversized file are set aside; "null" and blank files load as
        // defaults but are not kept, nor is a valid file.
        int64_t grossAb; // what loading it gives
    } faelle[] = {
        {"{\"GrossAb\": 1, \"Ausgeschlossen\": [\"/home/anna/Geheim\"],}", true, 100000000},
        {"{\"GrossAb\": 1, \"GrossAlterTage\": \"365\"}", true, 100000000},
        {"{\"GrossAb\": 1}" + std::string(Einstellungen::LeseGrenze, ' '), true, 100000000},
        {"{\"GrossAb\": 1}", false, 1},
        {"null", false, 100000000},
        {" \n", false, 100000000},
    };
    for (const auto& f : faelle) {
        ::unlink(defekt.c_str());
        SchreibeDatei(datei_, f.inhalt);
        // Loading alone changes nothing on disk (the report pass only reads).
        EXPECT_EQ(Einstellungen::Laden(datei_).GrossAb, f.grossAb);
        EXPECT_EQ(LiesDatei(datei_), f.inhalt);
        // access returns -1: loading alone created no ".defekt" file.
        EXPECT_EQ(::access(defekt.c_str(), F_OK), -1);

        neu.Speichern(datei_);
        EXPECT_EQ(Einstellungen::Laden(datei_), neu);
        if (f.beiseite) {
            EXPECT_EQ(LiesDatei(defekt), f.inhalt);
        } else {
            EXPECT_EQ(::access(defekt.c_str(), F_OK), -1) << f.inhalt;
        }
    }
}

// DefektName with 1 is the plain ".defekt" name and n above 1 appends ".n". With ".defekt.2"
// already the user's, three broken saves go to ".defekt", ".defekt.3" and ".defekt.4": a taken
// name is skipped, never written over.
TEST_F(EinstellungenTest, JedeDefekteDateiBleibtUnterEigenemNamen) {
    const std::string inhalte[] = {"{kaputt 1", "{\"GrossAb\": \"zwei\"}", "{kaputt 3"};
    // A file of that name the user made stays untouched as well.
    SchreibeDatei(Einstellungen::DefektName(datei_, 2), "meins");
    for (const auto& inhalt : inhalte) {
        SchreibeDatei(datei_, inhalt);
        Einstellungen{}.Speichern(datei_);
        EXPECT_EQ(Einstellungen::Laden(datei_), Einstellungen{});
    }
    EXPECT_EQ(Einstellungen::DefektName(datei_, 1), datei_ + ".defekt");
    EXPECT_EQ(Einstellungen::DefektName(datei_, 3), datei_ + ".defekt.3");
    EXPECT_EQ(LiesDatei(datei_ + ".defekt"), inhalte[0]);
    EXPECT_EQ(LiesDatei(datei_ + ".defekt.2"), "meins");
    EXPECT_EQ(LiesDatei(datei_ + ".defekt.3"), inhalte[1]);
    EXPECT_EQ(LiesDatei(datei_ + ".defekt.4"), inhalte[2]);
    EXPECT_EQ(Namen(), (std::set<std::string>{"Einstellungen.json", "Einstellungen.json.defekt",
                                              "Einstellungen.json.defekt.2", "Einstellungen.json.defekt.3",
                                              "Einstellungen.json.defekt.4"}));
}

TEST_F(EinstellungenTest, SpeichernMeldetFehler) {
    // A missing folder gives DateiFehlt; a folder standing where the file should be gives a Fehler
    // of any kind.
    EXPECT_THROW(Einstellungen{}.Speichern(ordner_ / "fehlt/Einstellungen.json"), DateiFehlt);
    SortelloTest::MachOrdner(datei_);
    EXPECT_THROW(Einstellungen{}.Speichern(datei_), Fehler);
    // A failed save leaves no temporary file beside the folder it could not replace.
    EXPECT_EQ(Namen(), (std::set<std::string>{"Einstellungen.json"}));
}

// A copy keeps bytes that are no UTF-8 as they are, unlike a save and load, which turn them into
// U+FFFD.
TEST_F(EinstellungenTest, KopieIstUnabhaengigUndBehaeltRoheBytes) {
    Einstellungen e;
    e.NurOrdner = {"/home/anna/Fotos", "/home/anna/Musik"};
    e.Ausgeschlossen = {"/home/anna/kaputt\xff\xfe", ""};
    e.GrossAb = 7;
    Einstellungen k = e.Kopie();
    EXPECT_EQ(k, e);
    EXPECT_EQ(k.Ausgeschlossen[0], "/home/anna/kaputt\xff\xfe");
    k.NurOrdner.push_back("/home/anna/Filme");
    k.NurOrdner[0] = "/anders";
    k.GrossAb = 8;
    EXPECT_EQ(e.NurOrdner, (std::vector<std::string>{"/home/anna/Fotos", "/home/anna/Musik"}));
    EXPECT_EQ(e.GrossAb, 7);
}

// Worked from the table: 0 gives no age limit; under 60 days and any negative stay in days; 60 to
// 364 are tage/30 months (364/30 = 12); from 365 on, tage/365 years, so 400 gives 1 and the int32
// maximum gives 5883516. Only exactly 365 reads "1 Jahr".
TEST(Einstellungen, AlterText) {
    struct Fall {
        int32_t tage;
        const char* text;
    } faelle[] = {
        {0, "egal wie alt"},          {1, "älter als 1 Tage"},        {59, "älter als 59 Tage"},
        {-1, "älter als -1 Tage"},    {-400, "älter als -400 Tage"},  {60, "älter als 2 Monate"},
        {90, "älter als 3 Monate"},   {180, "älter als 6 Monate"},    {364, "älter als 12 Monate"},
        {365, "älter als 1 Jahr"},    {366, "älter als 1 Jahre"},     {400, "älter als 1 Jahre"},
        {730, "älter als 2 Jahre"},   {std::numeric_limits<int32_t>::max(), "älter als 5883516 Jahre"},
        {std::numeric_limits<int32_t>::min(), "älter als -2147483648 Tage"},
    };
    for (const auto& f : faelle) EXPECT_EQ(Einstellungen::AlterText(f.tage), f.text) << f.tage;
}

// Every file the program writes loads back: long paths of characters the file escapes (up to
// six bytes for one) once made a file too large for the reader, and all exclusions were gone.
TEST_F(EinstellungenTest, GeschriebeneDateiKommtGanzZurueck) {
    // 2,000 exclusions of German, euro, emoji and escaped ASCII characters.
    Einstellungen viele;
    // Each path repeats a run of two-, three- and four-byte characters and ASCII signs twelve
    // times, so the file passes 1 MiB as checked below.
    for (int i = 0; i < 2000; ++i) {
        std::string p = "/home/anna/Ablage/Übersicht " + std::to_string(i) + "/";
        for (int k = 0; k < 12; ++k) p += "Größe ä€😀+<&'";
        viele.Ausgeschlossen.push_back(p);
    }
    viele.Speichern(datei_);
    ASSERT_GT(LiesDatei(datei_).size(), size_t{1} << 20);
    std::optional<std::string> problem;
    EXPECT_EQ(Einstellungen::Laden(datei_, &problem), viele);
    EXPECT_EQ(problem, std::nullopt);

    // The largest file the writer makes, of paths as long as Linux allows, each character
    // escaped: it loads back whole. One path more and the writer refuses, keeping the file.
    Einstellungen voll;
    // Each path starts with its index, so all differ, and is padded with '+' to PATH_MAX - 1
    // bytes, leaving room for a terminating NUL.
    auto einMehr = [&voll] {
        std::string p = "/" + std::to_string(voll.NurOrdner.size()) + "/";
        p.resize(PATH_MAX - 1, '+');
        voll.NurOrdner.push_back(p);
    };
    while (voll.NurOrdner.size() < 150) einMehr();  // about 24.5 KB each in the file
    while (voll.PasstInDatei()) einMehr();
    Einstellungen passt = voll;
    passt.NurOrdner.pop_back();
    passt.Speichern(datei_);
    const std::string gespeichert = LiesDatei(datei_);
    EXPECT_LE(gespeichert.size(), Einstellungen::GroessteDatei);
    // One path takes about 24.5 KB, so the largest file that fits lies within 30,000 bytes of
    // GroessteDatei.
    EXPECT_GT(gespeichert.size(), Einstellungen::GroessteDatei - 30'000);
    EXPECT_EQ(Einstellungen::Laden(datei_, &problem), passt);
    EXPECT_EQ(problem, std::nullopt);
    // The refused save throws before touching the file: its bytes are still those of passt.
    EXPECT_THROW(voll.Speichern(datei_), IoFehler);
    EXPECT_EQ(LiesDatei(datei_), gespeichert);
    auto namen = Namen();
    namen.erase("daten");
    EXPECT_EQ(namen, std::set<std::string>{"Einstellungen.json"});  // no temporary left behind
}
