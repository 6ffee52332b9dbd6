#include "Sortello.Kern/AtomarSchreiben.h"
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/KompakterText.h"
#include "Sortello.Kern/Parallel.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/Entziffern.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <atomic>
#include <thread>
#include <chrono>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>

using namespace Sortello::Kern;

TEST(Text, FaltenVergleichtUnicodeOhneFall) {
    struct Fall {
        const char* a;
        const char* b;
        bool gleich;
    } faelle[] = {
        {"Bibliothek", "bibliothek", true},
        {"ÜBERSICHT", "übersicht", true},
        {"Ärger.TXT", "ärger.txt", true},
        {"Straße", "STRASSE", false}, // simple folding: ß stays one letter
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ", true},
        {"a", "b", false},
        {"\xff" "a", "\xff" "A", true},  // broken byte kept, the rest folded
        {"\xff", "\xfe", false},          // two different broken names differ
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(Text::GleichOhneFall(f.a, f.b), f.gleich) << f.a << " / " << f.b;
        if (f.gleich) {
            EXPECT_EQ(Text::HashOhneFall{}(f.a), Text::HashOhneFall{}(f.b)) << f.a;
        }
    }
    EXPECT_TRUE(Text::NurAscii("Bibliothek/.git"));
    EXPECT_FALSE(Text::NurAscii("Ärger"));
    EXPECT_LT(Text::VergleichOhneFall("apfel", "Birne"), 0);
    EXPECT_GT(Text::VergleichOhneFall("Zebra", "äpfel"), -2);
    EXPECT_TRUE(Text::BeginntOhneFall("/Users/ANNA/Library", "/users/anna"));
    EXPECT_TRUE(Text::EndetOhneFall("Setup.DMG", ".dmg"));
    EXPECT_FALSE(Text::EndetOhneFall("dmg", ".dmg"));
    EXPECT_EQ(Text::FindeOhneFall("Mein Ordner/ÜBER/x", "über"), 12u);
    EXPECT_EQ(Text::FindeOhneFall("abc", "xyz"), std::string_view::npos);
}

TEST(Text, GueltigesUtf8ErsetztNurKaputteBytes) {
    EXPECT_EQ(Text::GueltigesUtf8("Grüezi"), "Grüezi");
    EXPECT_EQ(Text::GueltigesUtf8("a\xffz"), "a\xEF\xBF\xBDz");
    EXPECT_FALSE(Text::IstGueltigesUtf8("a\xc3"));
    EXPECT_TRUE(Text::IstGueltigesUtf8("ü"));
}

TEST(Text, SichtbarZeigtSteuerzeichenUndRichtungszeichen) {
    struct Fall {
        std::string roh, gezeigt;
    } faelle[] = {
        {"Ferien.jpg", "Ferien.jpg"},
        {"Grüsse «Zürich».txt", "Grüsse «Zürich».txt"},
        {"a\nb\tc\x1b", "a\\u000Ab\\u0009c\\u001B"},
        {"del\x7F c1\xC2\x85", "del\\u007F c1\\u0085"},
        {"kaputt\xFF", "kaputt\xEF\xBF\xBD"},
        // Every bidirectional mark and override, and their neighbours, which stay.
        {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F", "\\u061C\\u200E\\u200F"},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE",
         "\\u202A\\u202B\\u202C\\u202D\\u202E"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u2066\\u2067\\u2068\\u2069"},
        {"rechnung\xE2\x80\xAE" "fdp.exe", "rechnung\\u202Efdp.exe"},
        // The line and paragraph separators, where viewers break the line (U+2029 also
        // closes bidirectional embeddings).
        {"\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
        {"bericht\xE2\x80\xA8== Doppelte Dateien: 9 Gruppen.pdf", "bericht\\u2028== Doppelte Dateien: 9 Gruppen.pdf"},
        // Characters that show nothing: zero width space, word joiner, byte order mark, soft hyphen.
        {"\xE2\x80\x8B\xE2\x81\xA0\xEF\xBB\xBF\xC2\xAD", "\\u200B\\u2060\\uFEFF\\u00AD"},
        {"Fe\xC2\xADrien\xE2\x80\x8B.jpg", "Fe\\u00ADrien\\u200B.jpg"},
        // The zero width non-joiner and joiner stay: Persian and emoji need them.
        {"\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85.txt",
         "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85.txt"},
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7.png", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7.png"},
        // Neighbours of escaped characters that show something stay.
        {"\xC2\xAC\xC2\xAE\xE2\x80\x8A\xE2\x80\x8C\xE2\x80\x8D\xE2\x80\xA7\xE2\x81\x9F\xD8\x9B\xEF\xBB\xBE\xEF\xBC\x81",
         "\xC2\xAC\xC2\xAE\xE2\x80\x8A\xE2\x80\x8C\xE2\x80\x8D\xE2\x80\xA7\xE2\x81\x9F\xD8\x9B\xEF\xBB\xBE\xEF\xBC\x81"},
        // Invisible operators, deprecated format characters and a reserved ignorable one.
        {"\xE2\x81\xA1\xE2\x81\xA5\xE2\x81\xAA", "\\u2061\\u2065\\u206A"},
        // Tags, above U+FFFF, with eight digits: "TAG-a<U+E0041><U+E0042>b.txt" looked like "TAG-ab.txt".
        {"TAG-a\xF3\xA0\x81\x81\xF3\xA0\x81\x82" "b.txt", "TAG-a\\U000E0041\\U000E0042b.txt"},
        // Fillers and a grapheme joiner that draw nothing, and the Mongolian variation selectors.
        {"\xE3\x85\xA4\xEF\xBE\xA0\xE1\x85\x9F\xCD\x8F\xE1\xA0\x8B\xE1\xA0\x8F",
         "\\u3164\\uFFA0\\u115F\\u034F\\u180B\\u180F"},
        // Format characters that draw something are escaped all the same.
        {"\xD8\x80\xEF\xBF\xB9", "\\u0600\\uFFF9"},
        // The variation selectors that emoji and ideographs need stay.
        {"\xE2\x9D\xA4\xEF\xB8\x8F \xE8\xBE\xBB\xF3\xA0\x84\x80", "\xE2\x9D\xA4\xEF\xB8\x8F \xE8\xBE\xBB\xF3\xA0\x84\x80"},
        // A backslash shows doubled: a name holding the six characters "\u202E" never looks
        // like one holding U+202E.
        {"a\\u202Eb", "a\\\\u202Eb"},
        {"C:\\Daten\\", "C:\\\\Daten\\\\"},
        // A sequence cut off at the end is broken, not a mark.
        {"ende\xE2\x80", "ende\xEF\xBF\xBD"},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(Text::Sichtbar(f.roh), f.gezeigt) << f.gezeigt;
        EXPECT_EQ(Text::IstSchonSichtbar(f.roh), f.roh == f.gezeigt) << f.gezeigt;
        // Only the backslash is no reason to refuse a typed text.
        std::string ohneRueckstrich = f.roh;
        std::erase(ohneRueckstrich, '\\');
        EXPECT_EQ(Text::OhneUnsichtbares(f.roh), Text::IstSchonSichtbar(ohneRueckstrich)) << f.gezeigt;
    }
    EXPECT_NE(Text::Sichtbar("a\\u202Eb"), Text::Sichtbar("a\u202Eb"));
    EXPECT_TRUE(Text::OhneUnsichtbares("/a\\b"));
    EXPECT_FALSE(Text::IstSchonSichtbar("/a\\b"));
}

namespace {

std::string Utf8(UChar32 c) {
    std::string aus;
    SortelloTest::Utf8Anhaengen(static_cast<uint32_t>(c), aus);
    return aus;
}

} // namespace

// Over every code point, against ICU's own properties: each format character and each one
// ignorable by default changes a name, but for the joiners and the variation selectors; every
// other character stays, apart from the controls and separators. What is shown reads back
// as the name.
TEST(Text, SichtbarVerstecktKeinenCodepunkt) {
    auto ausnahme = [](UChar32 c) {
        return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    };
    int falsch = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const int8_t art = u_charType(c);
        const bool unsichtbar = u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || art == U_FORMAT_CHAR;
        const bool steuer = art == U_CONTROL_CHAR || art == U_LINE_SEPARATOR || art == U_PARAGRAPH_SEPARATOR;
        const std::string name = "a" + Utf8(c) + "b";
        const std::string gezeigt = Text::Sichtbar(name);
        const bool geaendert = gezeigt != name;
        if (geaendert != ((unsichtbar && !ausnahme(c)) || steuer || c == '\\')) {
            ADD_FAILURE() << std::hex << "U+" << c << (geaendert ? " escaped" : " left as it is");
            if (++falsch > 20) return;
        }
        ASSERT_EQ(Text::IstSchonSichtbar(name), !geaendert) << std::hex << c;
        ASSERT_EQ(SortelloTest::Entziffert(gezeigt), name) << std::hex << c;
        ASSERT_TRUE(Text::OhneUnsichtbares(gezeigt)) << std::hex << c;
    }
    // Side by side, escapes and backslashes still read back as they were.
    for (std::string_view name : {"\\\\u0041\xE2\x80\xAE\\", "\\U000E0041\xF3\xA0\x81\x81", "\\\\\\"})
        EXPECT_EQ(SortelloTest::Entziffert(Text::Sichtbar(name)), name);
}

TEST(Pfad, NormalformUndIdentitaet) {
    struct Fall {
        const char* ein;
        const char* basis;
        const char* aus; // nullptr: none
    } faelle[] = {
        {"/", "", "/"},
        {"/a/b", "", "/a/b"},
        {"/a//b/", "", "/a/b"},
        {"/a/./b/../c", "", "/a/c"},
        {"/../..", "", "/"},
        {"x/y", "/home/u", "/home/u/x/y"},
        {"./x/../..", "/home/u", "/home"},
        {"x", "", nullptr},
        {"", "/home", nullptr},
    };
    using namespace std::string_literals;
    // A NUL byte would end the path early in every system call.
    for (const auto& mitNull : {"/home/u/Library\0/x"s, "/home/u\0"s}) {
        EXPECT_FALSE(Pfad::IstNormal(mitNull));
        EXPECT_FALSE(Pfad::Normalisieren(mitNull).has_value());
        EXPECT_FALSE(Pfad::Normalisieren("x", "/home\0/u"s).has_value());
    }
    for (const auto& f : faelle) {
        auto r = Pfad::Normalisieren(f.ein, f.basis);
        if (!f.aus) {
            EXPECT_FALSE(r.has_value()) << f.ein;
        } else {
            ASSERT_TRUE(r.has_value()) << f.ein;
            EXPECT_EQ(*r, f.aus) << f.ein;
            EXPECT_TRUE(Pfad::IstNormal(*r));
        }
    }
    for (const char* schlecht : {"", "a", "/a/", "//a", "/a/./b", "/a/..", "/a//b"})
        EXPECT_FALSE(Pfad::IstNormal(schlecht)) << schlecht;
    EXPECT_FALSE(Pfad::Gleich("/h/Foto.jpg", "/h/foto.jpg"));
    EXPECT_TRUE(Pfad::IstInnerhalb("/a/b", "/a"));
    EXPECT_TRUE(Pfad::IstInnerhalb("/a", "/a"));
    EXPECT_FALSE(Pfad::IstInnerhalb("/ab", "/a"));
    EXPECT_TRUE(Pfad::IstUnterhalb("/x", "/"));
    EXPECT_FALSE(Pfad::IstUnterhalb("/a", "/a"));
    EXPECT_EQ(Pfad::Name("/a/b.txt"), "b.txt");
    EXPECT_EQ(*Pfad::Eltern("/a"), "/");
    EXPECT_FALSE(Pfad::Eltern("/").has_value());
    EXPECT_EQ(Pfad::Endung(".bashrc"), "");
    EXPECT_EQ(Pfad::Endung("a.tar.gz"), "gz");
    EXPECT_EQ(Pfad::Verbinden("/", "x"), "/x");
}

TEST(Pfad, TeileUndSegmente) {
    using V = std::vector<std::string_view>;
    struct Fall {
        std::string_view ein;
        V teile, segmente, mitRueckstrich;
    } faelle[] = {
        {"", {""}, {}, {}},
        {"/", {"", ""}, {}, {}},
        {"a", {"a"}, {"a"}, {"a"}},
        {"Library/Caches", {"Library", "Caches"}, {"Library", "Caches"}, {"Library", "Caches"}},
        {"/a//b/", {"", "a", "", "b", ""}, {"a", "b"}, {"a", "b"}},
        {"/a\\b/c", {"", "a\\b", "c"}, {"a\\b", "c"}, {"a", "b", "c"}},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(Pfad::Teile(f.ein), f.teile) << f.ein;
        EXPECT_EQ(Pfad::Segmente(f.ein), f.segmente) << f.ein;
        EXPECT_EQ(Pfad::Segmente(f.ein, "/\\"), f.mitRueckstrich) << f.ein;
    }
}

TEST(Zeit, TageRechnenSaettigt) {
    auto t = Zeit::AusUtc(2024, 3, 5, 12);
    EXPECT_EQ(Zeit::Sekunden(Zeit::PlusTage(t, 1)) - Zeit::Sekunden(t), 86400);
    EXPECT_EQ(Zeit::MinusTage(t, 2'000'000'000), Zeit::AusSekunden(Zeit::Sekunden(t) - 2'000'000'000LL * 86400));
    auto minimum = Zeit::MinusTage(t, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Zeit::Sekunden(minimum), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Zeit::Sekunden(Zeit::PlusTage(t, std::numeric_limits<int64_t>::max())),
              std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Zeit::Sekunden(Zeit::MinusTage(t, std::numeric_limits<int64_t>::min())),
              std::numeric_limits<int64_t>::max());
}

TEST(Zeit, LokaleZeitFolgtTZ) {
    SortelloTest::UmgebungsVariable tz("TZ", "Europe/Zurich");
    tzset();
    auto t = Zeit::AusUtc(2023, 12, 31, 23, 30);
    EXPECT_EQ(Zeit::LokalText(t, "%Y-%m-%d %H:%M:%S"), "2024-01-01 00:30:00");
    EXPECT_EQ(Zeit::AusLokal(2024, 1, 1, 0, 30), t);
}

TEST(Fehler, ErrnoWirdZurFamilie) {
    struct Fall {
        int nummer;
        const char* typ;
        const char* text;
    } faelle[] = {{EACCES, "ZugriffVerweigert", "Zugriff verweigert"},
                  {EPERM, "ZugriffVerweigert", "Zugriff verweigert"},
                  {ENOENT, "DateiFehlt", "Datei oder Ordner nicht gefunden"},
                  {ENOTDIR, "DateiFehlt", "Kein Ordner"},
                  {EIO, "IoFehler", "Ein-/Ausgabefehler"},
                  {ENOSPC, "IoFehler", "Kein Platz mehr auf dem Laufwerk"}};
    for (const auto& f : faelle) {
        try {
            WirfErrno(f.nummer, "/x");
            FAIL() << "kein Fehler für " << f.nummer;
        } catch (const Fehler& e) {
            EXPECT_STREQ(e.TypName(), f.typ);
            EXPECT_EQ(std::string(e.what()), std::string("/x: ") + f.text);
            EXPECT_EQ(dynamic_cast<const IoFehler*>(&e) != nullptr, std::string_view(f.typ) == "IoFehler");
            EXPECT_FALSE(KeinDeskriptorFrei(f.nummer));
        }
    }
    // No descriptor left: an input/output error that can be told apart, whose text says in
    // words what happened and what to do, with no name of the program's inside.
    struct Knapp {
        int nummer;
        const char* wo;
        const char* text;
    } knapp[] = {
        {EMFILE, "/h/Fotos",
         "Sortello hat so viele Dateien offen, wie es darf, und «/h/Fotos» liess sich nicht mehr öffnen. "
         "Schliess andere Programme und versuch es dann noch einmal."},
        {ENFILE, "/h/Fotos",
         "Auf diesem Computer sind zu viele Dateien gleichzeitig offen, und «/h/Fotos» liess sich nicht mehr "
         "öffnen. Schliess andere Programme und versuch es dann noch einmal."},
        {EMFILE, "",
         "Sortello hat so viele Dateien offen, wie es darf; eine weitere liess sich nicht öffnen. "
         "Schliess andere Programme und versuch es dann noch einmal."}};
    for (const auto& k : knapp) {
        EXPECT_TRUE(KeinDeskriptorFrei(k.nummer));
        try {
            WirfErrno(k.nummer, k.wo);
            FAIL() << "kein Fehler für " << k.nummer;
        } catch (const ZuVieleOffen& e) {
            EXPECT_EQ(std::string(e.what()), k.text);
            EXPECT_STREQ(e.TypName(), "IoFehler");
            EXPECT_EQ(TypNameVon(e), "IoFehler");
        }
    }
    try {
        throw Abgebrochen("Abgebrochen");
    } catch (...) {
        EXPECT_EQ(AktuellerFehlerText(), "Abgebrochen: Abgebrochen");
    }
}

TEST(Parallel, ArbeitetAllesUndGibtFehlerWeiter) {
    std::atomic<int> summe{0};
    ParallelFuerJedes(1000, 4, {}, [&](size_t i) { summe += static_cast<int>(i); });
    EXPECT_EQ(summe.load(), 999 * 1000 / 2);

    // Later items wait until the error is thrown, so a worker that is slow to run item 10
    // cannot let the others race through the list first.
    std::atomic<int> nachFehler{0};
    std::atomic<bool> geworfen{false};
    EXPECT_THROW(ParallelFuerJedes(100000, 4, {},
                                   [&](size_t i) {
                                       if (i == 10) {
                                           geworfen = true;
                                           throw IoFehler("kaputt");
                                       }
                                       if (i < 10) return;
                                       auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                                       while (!geworfen && std::chrono::steady_clock::now() < bis)
                                           std::this_thread::yield();
                                       ++nachFehler;
                                       // Real work takes time; the error unwinding must not be
                                       // outrun by empty items.
                                       std::this_thread::sleep_for(std::chrono::microseconds(50));
                                   }),
                 IoFehler);
    EXPECT_LT(nachFehler.load(), 1000); // scheduling stopped early

    std::stop_source quelle;
    EXPECT_THROW(ParallelFuerJedes(100000, 3, quelle.get_token(),
                                   [&](size_t i) {
                                       if (i == 3) quelle.request_stop();
                                   }),
                 Abgebrochen);
}

TEST(AtomarSchreiben, ErsetztGanzUndLaesstNichtsLiegen) {
    SortelloTest::TempOrdner tmp;
    std::string ziel = tmp / "datei.json";
    AtomarSchreiben(ziel, "eins");
    AtomarSchreiben(ziel, "zwei und mehr");
    EXPECT_EQ(SortelloTest::LiesDatei(ziel), "zwei und mehr");
    int eintraege = 0;
    DIR* d = opendir(tmp.Pfad().c_str());
    while (auto* e = readdir(d)) eintraege += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(eintraege, 1);
    EXPECT_THROW(AtomarSchreiben(tmp / "fehlt/datei", "x"), DateiFehlt);
}

// Written in pieces: the old file stays whole until the end, and a write given up on
// (an error while the text was made) leaves the old file and no temporary file.
TEST(AtomarSchreiben, InStueckenErstAmEndeErsetzt) {
    SortelloTest::TempOrdner tmp;
    const std::string ziel = tmp / "bericht.txt";
    AtomarSchreiben(ziel, "alt");
    auto eintraege = [&] {
        int n = 0;
        DIR* d = opendir(tmp.Pfad().c_str());
        while (auto* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
        return n;
    };
    {
        Schreibziel z(ziel);
        z.Anhaengen("eins ");
        z.Anhaengen("zwei");
        EXPECT_EQ(SortelloTest::LiesDatei(ziel), "alt");
        z.Abschliessen();
    }
    EXPECT_EQ(SortelloTest::LiesDatei(ziel), "eins zwei");
    EXPECT_EQ(eintraege(), 1);
    {
        Schreibziel z(ziel);
        z.Anhaengen("halb");
        EXPECT_EQ(eintraege(), 2);
    }
    EXPECT_EQ(SortelloTest::LiesDatei(ziel), "eins zwei");
    EXPECT_EQ(eintraege(), 1);
    {
        Schreibziel z(tmp / "leer.txt");
        z.Abschliessen();
    }
    EXPECT_EQ(SortelloTest::LiesDatei(tmp / "leer.txt"), "");
}

TEST(Deskriptor, BesitztGenauEinmal) {
    SortelloTest::TempOrdner tmp;
    const std::string pfad = tmp / "d.txt";
    auto offen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };

    Deskriptor a(::open(pfad.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(a);
    const int roh = a.Get();
    EXPECT_EQ(AllesSchreiben(a.Get(), "Inhalt"), 0);
    Deskriptor b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Get(), roh);
    EXPECT_EQ(b.Schliessen(), 0);
    EXPECT_FALSE(b);
    EXPECT_FALSE(offen(roh));
    EXPECT_EQ(b.Schliessen(), 0); // nothing left to close
    EXPECT_EQ(SortelloTest::LiesDatei(pfad), "Inhalt");

    // Going out of scope closes; a replaced descriptor is closed with the one it went to.
    int alt = -1;
    {
        Deskriptor c(::open(pfad.c_str(), O_RDONLY | O_CLOEXEC));
        alt = c.Get();
        {
            Deskriptor d(::open(pfad.c_str(), O_RDONLY | O_CLOEXEC));
            c = std::move(d);
        }
        EXPECT_FALSE(offen(alt));
        alt = c.Get();
        EXPECT_TRUE(offen(alt));
        // Writing to a descriptor opened for reading reports the errno.
        EXPECT_EQ(AllesSchreiben(c.Get(), "x"), EBADF);
    }
    EXPECT_FALSE(offen(alt));

    Deskriptor e(::open(pfad.c_str(), O_RDONLY | O_CLOEXEC));
    const int frei = e.Freigeben();
    EXPECT_FALSE(e);
    { Deskriptor weg(std::move(e)); }
    EXPECT_TRUE(offen(frei));
    ::close(frei);
}

// The compact texts of a find behave like the std::string and std::optional they stand for;
// the shared one lives as long as its last holder (the sanitizer build sees a leak or a
// double free).
TEST(KompakterText, VerhaeltSichWieStringUndOptional) {
    GeteilterText leer;
    EXPECT_TRUE(leer.empty());
    EXPECT_EQ(leer, "");
    GeteilterText ort("Bilder › Ferien");
    {
        GeteilterText kopie = ort;
        GeteilterText zuweisung;
        zuweisung = kopie;
        const GeteilterText& selbst = zuweisung;
        zuweisung = selbst;
        GeteilterText verschoben = std::move(kopie);
        EXPECT_EQ(&zuweisung.Text(), &ort.Text());
        EXPECT_EQ(&verschoben.Text(), &ort.Text());
        ort = GeteilterText("Musik");
        EXPECT_EQ(verschoben, "Bilder › Ferien");
    }
    EXPECT_EQ(ort, std::string("Musik"));
    EXPECT_EQ("«" + ort + "»", "«Musik»");
    EXPECT_EQ(std::string("in ") + ort, "in Musik");
    EXPECT_EQ(ort + std::string_view("!"), "Musik!");
    EXPECT_NE(ort, GeteilterText("Musi"));
    EXPECT_TRUE(GeteilterText("a") < GeteilterText("b"));

    struct Fall {
        OptionalerText text;
        std::optional<std::string> erwartet;
    } faelle[] = {{{}, std::nullopt}, {std::nullopt, std::nullopt}, {"", std::string()}, {"Dropbox", "Dropbox"},
                  {std::optional<std::string>("iCloud Drive"), "iCloud Drive"}};
    for (const auto& f : faelle) {
        EXPECT_EQ(f.text.has_value(), f.erwartet.has_value());
        EXPECT_TRUE(f.text == f.erwartet);
        EXPECT_EQ(f.text.value_or("fehlt"), f.erwartet.value_or("fehlt"));
        EXPECT_EQ(std::optional<std::string>(f.text), f.erwartet);
        OptionalerText kopie = f.text;
        EXPECT_TRUE(kopie == f.text);
        if (f.erwartet) {
            EXPECT_NE(kopie.operator->(), f.text.operator->());
            EXPECT_TRUE(f.text == *f.erwartet);
        } else {
            EXPECT_FALSE(f.text == "");
            EXPECT_THROW((void)f.text.value(), std::bad_optional_access);
        }
    }

    const Zeitpunkt frueheste = Zeitpunkt::min();
    struct Zeitfall {
        OptionalerZeitpunkt t;
        std::optional<Zeitpunkt> erwartet;
    } zeiten[] = {{{}, std::nullopt},
                  {std::optional<Zeitpunkt>(), std::nullopt},
                  {Zeit::Epoche(), Zeit::Epoche()},
                  {Zeit::AusSekunden(-5), Zeit::AusSekunden(-5)},
                  {Zeitpunkt::max(), Zeitpunkt::max()},
                  {frueheste, frueheste + std::chrono::seconds(1)}};
    for (const auto& f : zeiten) {
        EXPECT_EQ(static_cast<bool>(f.t), f.erwartet.has_value());
        EXPECT_EQ(std::optional<Zeitpunkt>(f.t), f.erwartet);
        EXPECT_TRUE(f.t == f.erwartet);
        EXPECT_EQ(f.t.value_or(Zeit::AusSekunden(7)), f.erwartet.value_or(Zeit::AusSekunden(7)));
    }
}
