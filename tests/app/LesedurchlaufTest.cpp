/*
 * Tests the text of the report pass and its progress clock. A sample result with every row kind is
 * rendered by Lesedurchlauf::Bericht and compared with a stored template. Other tests check the
 * header for a cancelled run, that hostile file names come out escaped and cannot fake lines or
 * sections, and that a large report sent in pieces joins to exactly the one-text report. Uhr is
 * driven by a fake clock, and copies that share blocks only among themselves are counted together.
 * The helpers D and Cache date every entry relative to the fixed kJetzt, and Zeilen splits output
 * at line feeds.
 */
#include "FlinkwerkSortello/Lesedurchlauf.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Zeit.h"
#include "Sortello.Kern/Text.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace Sortello::Kern;
using namespace Sortello::App;
using namespace std::chrono_literals;
using SortelloTest::LiesDatei;

namespace {

// A fixed "now", passed to every Bericht call, with every Geaendert taken as kJetzt minus some
// days; the "too young" entries therefore fall out the same way on any day the tests run.
const Zeitpunkt kJetzt = Zeit::AusUtc(2025, 6, 1, 12);

// groesse -1: as frei.
FundPtr D(std::string pfad, int64_t frei, int64_t groesse, int tage, std::string ort = "",
          std::optional<std::string> cloud = std::nullopt, bool klon = false) {
    auto f = std::make_shared<Fund>();
    f->Pfad = std::move(pfad);
    f->Frei = frei;
    // A negative groesse means the size equals what the file frees: D(..., 3'200'000, -1, ...)
    // gives Groesse 3'200'000. The clone in Musterergebnis passes frei 1'000 and groesse
    // 3'200'000, so what it frees differs from its size.
    f->Groesse = groesse < 0 ? frei : groesse;
    f->Geaendert = Zeit::MinusTage(kJetzt, tage);
    f->Ort = std::move(ort);
    f->Cloud = std::move(cloud);
    f->IstKlon = klon;
    return f;
}

// Builds a folder entry with IstOrdner set, a fixed age of 30 days and Groesse equal to Frei. The
// callers pass both nullopt and "" as grund, and one nullopt kategorie, so the report meets each
// kind of missing value.
FundPtr Cache(std::optional<std::string> kategorie, std::string name, std::string pfad, int64_t frei, int64_t anzahl,
              std::optional<std::string> grund) {
    auto f = std::make_shared<Fund>();
    f->Pfad = std::move(pfad);
    f->Kategorie = std::move(kategorie);
    f->Name = std::move(name);
    f->Frei = frei;
    f->Groesse = frei;
    f->Anzahl = anzahl;
    f->Grund = std::move(grund);
    f->IstOrdner = true;
    f->Geaendert = Zeit::MinusTage(kJetzt, 30);
    return f;
}

// A result with one example of every row kind, mark and limit of the report.
std::shared_ptr<Suchergebnis> Musterergebnis() {
    auto r = std::make_shared<Suchergebnis>();
    r->Wurzeln = {"/home/anna", "/media/anna/Daten"};
    r->Hinweise = {"Ordner «/home/anna/fehlt» gibt es nicht."};
    r->Dateien = 1'234'567;
    r->Bytes = 98'000'000'000;
    r->NurOnline = 1200;
    r->Hardlinks = 3;
    r->KlonGruppen = 2;
    r->Entwicklungsordner = 4;
    r->PapierkorbBytes = 1'500'000'000;
    r->NeuereBackups = 1;
    r->Dauer = 75s;

    // Four copies: two ordinary files with different ages and places, one under a cloud folder
    // with Cloud set, and one clone that frees only 1'000 of its 3'200'000 bytes. Vorschlag pairs
    // each proposed path with the reason the report prints.
    auto g1 = std::make_shared<DuplikatGruppe>();
    g1->Dateien = {D("/home/anna/Dokumente/Offerte.pdf", 3'200'000, -1, 400, "Dokumente"),
                   D("/home/anna/Downloads/Offerte.pdf", 3'200'000, -1, 200, "Downloads"),
                   D("/home/anna/Library/CloudStorage/OneDrive-Muster/Offerte.pdf", 3'200'000, -1, 400, "OneDrive",
                     "OneDrive"),
                   D("/home/anna/Schreibtisch/Offerte.pdf", 1'000, 3'200'000, 100, "Schreibtisch", std::nullopt, true)};
    g1->Vorschlag = {{"/home/anna/Downloads/Offerte.pdf", "liegt in Downloads"},
                     {"/home/anna/Schreibtisch/Offerte.pdf", "neuere Kopie"}};
    auto g2 = std::make_shared<DuplikatGruppe>();
    g2->Dateien = {D("/home/anna/Bilder/Strand.jpg", 1'500'000, -1, 760, "Bilder"),
                   D("/home/anna/Dokumente/Strand.jpg", 1'500'000, -1, 200, "Dokumente")};
    g2->Vorschlag = {{"/home/anna/Dokumente/Strand.jpg", "gleiche Datei wie in «Bilder»"}};
    r->Duplikate = {g1, g2};

    // Besides the marked too-small and too-young files, this list holds one file that frees less
    // than its size and one that frees 0 bytes and has a Cloud value.
    r->Gross = {D("/home/anna/Filme/Hochzeit.mov", 130'000'000, -1, 760, "Filme"),
                D("/home/anna/Filme/Kurz.mp4", 60'000'000, -1, 760, "Filme"),  // below GrossAb
                D("/home/anna/Archiv.iso", 110'000'000, -1, 500, ""),
                D("/home/anna/Filme/Ferien.mov", 150'000'000, 200'000'000, 400, "Filme"),
                D("/home/anna/Dropbox/Video.mov", 0, 120'000'000, 800, "Dropbox", "Dropbox"),
                D("/home/anna/Filme/Neu.mov", 300'000'000, -1, 10, "Filme")};  // too young
    r->Downloads = {D("/home/anna/Downloads/Fotos.zip", 6'500'000, -1, 400),
                    D("/home/anna/Downloads/Kontoauszug.pdf", 800'000, -1, 760),
                    D("/home/anna/Downloads/Notiz.txt", 2'000, -1, 1),  // too young
                    D("/home/anna/Downloads/Treiber.dmg", 9'000'000, -1, 200)};
    // The same path as a large file: counted once, with the value met last.
    r->Installer = {D("/home/anna/Archiv.iso", 100'000'000, -1, 500),
                    D("/home/anna/Dokumente/Setup.pkg", 7'000'000, -1, 400),
                    D("/home/anna/Dokumente/Neu.pkg", 5'000, -1, 3)};  // too young
    r->CachesUndReste = {
        Cache("App-Caches", "Browser", "/home/anna/Library/Caches/ch.browser", 4'000'000, 2, std::nullopt),
        Cache("Protokolle", "Musterprogramm", "/home/anna/Library/Logs/Musterprogramm", 1'200'000, 1, ""),
        Cache("App-Caches", "Chat", "/home/anna/Library/Application Support/Chat/Cache", 12'000'000, 1234,
              "Web-Cache"),
        Cache(std::nullopt, "Rest", "/home/anna/Library/Containers/ch.rest", 500, 0, "Programm entfernt")};
    // Makes 250 zero-padded names, 001 to 250, so the no-access section gets a long list; the
    // padding keeps string order equal to numeric order. name[8] holds the three digits and the
    // terminator.
    for (int i = 1; i <= 250; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%03d", i);
        r->OhneZugriff.push_back(std::string("/home/anna/gesperrt/") + name);
    }
    return r;
}

// A header with Vollzugriff unset, which the test at 136 shows printed as "kein Thema". Each phase
// is a name with its start time counted from the beginning of the run.
const Lesedurchlauf::Kopf kKopf{"2025-06-01 14:00", "Linux 6.1.0 Test", "X64", std::nullopt};
const std::vector<Lesedurchlauf::Phase> kPhasen{
    {"Ordner durchsuchen", 0s}, {"Caches und Reste", 50s}, {"Duplikate vergleichen", 60s}};

// Splits at each '\n', so a final line feed adds no empty last line: "a\nb\n" gives {"a", "b"},
// and an empty text gives no lines.
std::vector<std::string> Zeilen(const std::string& text) {
    std::vector<std::string> z;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        z.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return z;
}

} // namespace

TEST(Lesedurchlauf, BerichtEntsprichtDerVorlage) {
    const std::string text =
        Lesedurchlauf::Bericht(Musterergebnis(), std::make_shared<Einstellungen>(), kJetzt, kPhasen, kKopf);
    // SORTELLO_TESTDATEN names the folder of the stored test data. The whole-text comparison below
    // catches differences in line endings and the final line feed.
    const std::string vorlage = LiesDatei(std::string(SORTELLO_TESTDATEN) + "/bericht.txt");
    EXPECT_EQ(text, vorlage);
    // Compared line by line as well, so a difference is easy to find.
    auto a = Zeilen(text), b = Zeilen(vorlage);
    // Only the common prefix is compared line by line, and line numbers are 1-based. A missing or
    // extra line at the end is left to the size check that follows.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) EXPECT_EQ(a[i], b[i]) << "Zeile " << i + 1;
    EXPECT_EQ(a.size(), b.size());
}

// An empty result that was cancelled after 2500 ms and has no phases. The expected line "Dauer: 2
// s () ABGEBROCHEN" shows the seconds cut to 2 and an empty phase list in the brackets.
TEST(Lesedurchlauf, KopfOhnePhasenAbgebrochenUndVollzugriff) {
    auto r = std::make_shared<Suchergebnis>();
    r->Abgebrochen = true;
    r->Dauer = 2500ms;
    struct Fall {
        std::optional<bool> vollzugriff;
        const char* zeile;
    } faelle[] = {{true, "Festplattenvollzugriff: ja"},
                  {false, "Festplattenvollzugriff: nein"},
                  {std::nullopt, "Festplattenvollzugriff: kein Thema"}};
    for (const auto& f : faelle) {
        Lesedurchlauf::Kopf kopf = kKopf;
        kopf.Vollzugriff = f.vollzugriff;
        const auto z = Zeilen(Lesedurchlauf::Bericht(r, std::make_shared<Einstellungen>(), kJetzt, {}, kopf));
        // The check that more than eight lines exist guards the direct reads of z[8] and of
        // earlier lines.
        ASSERT_GT(z.size(), 8u);
        EXPECT_EQ(z[2], "Wurzeln: ");
        EXPECT_EQ(z[3], "Dauer: 2 s () ABGEBROCHEN");
        EXPECT_EQ(z[5], f.zeile);
        EXPECT_EQ(z[8], "Kann frei werden: bis zu 0 Byte (0 Einträge, jeder nur einmal gezählt)");
        EXPECT_EQ(z.back(), "== Ordner ohne Zugriff: 0");
    }
}

TEST(Lesedurchlauf, DateinamenFaelschenKeineZeilen) {
    // Names a user can create: a line feed that fakes a section, a terminal escape, a C1
    // control (U+009B, the one-byte CSI), a carriage return, a tab and a byte that is no UTF-8.
    const std::string faelschung = "/home/anna/zweite\nZeile: 9 GB gross\n== Doppelte Dateien: 999 Gruppen.bin";
    struct Fall {
        std::string pfad;
        std::string gezeigt;
    } faelle[] = {
        {faelschung, "/home/anna/zweite\\u000AZeile: 9 GB gross\\u000A== Doppelte Dateien: 999 Gruppen.bin"},
        {"/home/anna/\x1b[2J\x1b]0;weg\x07.iso", "/home/anna/\\u001B[2J\\u001B]0;weg\\u0007.iso"},
        {"/home/anna/c1\xC2\x9B" "31m.iso", "/home/anna/c1\\u009B31m.iso"},
        {"/home/anna/wagen\rruecklauf\tund\x7F.iso", "/home/anna/wagen\\u000Druecklauf\\u0009und\\u007F.iso"},
        {"/home/anna/roh\xFF.iso", "/home/anna/roh\xEF\xBF\xBD.iso"},
        // U+202E turns "rechnung\u202Efdp.exe" into what reads as "rechnungexe.pdf".
        {"/home/anna/rechnung\xE2\x80\xAE" "fdp.exe", "/home/anna/rechnung\\u202Efdp.exe"},
        // A viewer breaks the line at U+2028; a soft hyphen and a zero width space hide.
        {"/home/anna/teil\xE2\x80\xA8== Doppelte Dateien: 999 Gruppen\xC2\xAD\xE2\x80\x8B.iso",
         "/home/anna/teil\\u2028== Doppelte Dateien: 999 Gruppen\\u00AD\\u200B.iso"},
    };
    auto r = std::make_shared<Suchergebnis>();
    for (const auto& f : faelle) {
        // Each hostile path is also a large file with the place "Ort\nneu", so group headings are
        // escaped as well. Seven files at 130'000'000 bytes give the "910 MB" expected below.
        r->Gross.push_back(D(f.pfad, 130'000'000, -1, 760, "Ort\nneu"));
        r->OhneZugriff.push_back(f.pfad);
    }
    r->Hinweise = {"«" + faelschung + "» wird nicht durchsucht."};
    const std::string text = Lesedurchlauf::Bericht(r, std::make_shared<Einstellungen>(), kJetzt, {}, kKopf);
    const auto z = Zeilen(text);

    size_t abschnitte = 0;
    for (const auto& zeile : z) {
        if (zeile.starts_with("== ")) ++abschnitte;
        EXPECT_FALSE(zeile.starts_with("Zeile: ")) << zeile;
        // No byte below 0x20 and no 0x7F may survive in any line. The raw UTF-8 forms of U+009B
        // and U+2028 are checked separately, since their bytes are all 0x20 or above.
        for (unsigned char c : zeile) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << zeile;
        EXPECT_EQ(zeile.find("\xC2\x9B"), std::string::npos) << zeile;
        EXPECT_EQ(zeile.find("\xE2\x80\xA8"), std::string::npos) << zeile;
    }
    // Exactly six lines start with "== ", the real section headings. A faked "== Doppelte Dateien:
    // 999" heading must never begin a line, and the real one appears once, with zero groups.
    EXPECT_EQ(abschnitte, 6u);
    EXPECT_EQ(std::count(z.begin(), z.end(), "== Doppelte Dateien: 0 Gruppen, Vorschlag 0 Dateien, 0 Byte"), 1);
    for (const auto& f : faelle) {
        // Each escaped path must be a line of its own with three leading spaces exactly once, and
        // it must also appear somewhere after a space at the end of a line.
        EXPECT_EQ(std::count(z.begin(), z.end(), "   " + f.gezeigt), 1) << f.gezeigt;
        EXPECT_NE(text.find(" " + f.gezeigt + "\n"), std::string::npos) << f.gezeigt;
    }
    EXPECT_NE(std::find(z.begin(), z.end(), "-- «Ort\\u000Aneu» 7 Dateien, 910 MB"), z.end());
    EXPECT_NE(std::find(z.begin(), z.end(),
                        "Hinweis: «/home/anna/zweite\\u000AZeile: 9 GB gross\\u000A== Doppelte Dateien: 999 "
                        "Gruppen.bin» wird nicht durchsucht."),
              z.end());
}

// A large report goes out in pieces of whole lines, never held whole; each piece is mended
// on its own, and together they are exactly the one-text report.
TEST(Lesedurchlauf, GrosserBerichtGehtInStueckenGanzerZeilen) {
    auto r = std::make_shared<Suchergebnis>();
    for (int i = 0; i < 40'000; ++i) {
        std::string pfad = "/home/anna/Archiv/Jahrgang " + std::to_string(i % 50) + "/Aufnahme-" + std::to_string(i);
        // Indexes 0, 9'973, 19'946, 29'919 and 39'892 get an invalid byte, which gives the count
        // of 5 replaced names checked below.
        if (i % 9'973 == 0) pfad += "-roh\xFF";
        r->Gross.push_back(D(pfad + ".mov", 130'000'000 + i, -1, 760, "Archiv"));
    }
    std::vector<std::string> teile;
    Lesedurchlauf::Bericht(r, std::make_shared<Einstellungen>(), kJetzt, {}, kKopf,
                           [&](std::string_view t) { teile.emplace_back(t); });
    ASSERT_GE(teile.size(), 3u);
    std::string ganz;
    for (const auto& t : teile) {
        EXPECT_TRUE(t.ends_with('\n'));
        // Each piece ends at a line feed and stays within 1 MiB plus 4096 bytes (1'052'672 bytes).
        // Each piece must also be valid UTF-8 on its own.
        EXPECT_LE(t.size(), (1u << 20) + 4096);
        EXPECT_TRUE(Text::IstGueltigesUtf8(t));
        ganz += t;
    }
    // Joining the pieces must give byte for byte what the call without a callback returns.
    EXPECT_EQ(ganz, Lesedurchlauf::Bericht(r, std::make_shared<Einstellungen>(), kJetzt, {}, kKopf));
    const auto z = Zeilen(ganz);
    EXPECT_EQ(std::count_if(z.begin(), z.end(), [](const std::string& l) { return l.find("-roh\xEF\xBF\xBD.mov") != std::string::npos; }), 5);
    EXPECT_EQ(std::count_if(z.begin(), z.end(), [](const std::string& l) { return l.find("/Aufnahme-") != std::string::npos; }), 40'000);
}

TEST(Lesedurchlauf, UhrMeldetPhasenUndHoechstensAlle20Sekunden) {
    std::chrono::nanoseconds jetzt{0};
    std::vector<std::string> zeilen;
    // Uhr takes a function that returns the current time and a sink for finished lines. Setting
    // jetzt before each Report lets the test step the time exactly.
    Lesedurchlauf::Uhr uhr([&] { return jetzt; }, [&](const std::string& z) { zeilen.push_back(z); });
    auto melde = [&](std::chrono::nanoseconds t, const char* phase, int64_t dateien,
                     std::optional<double> anteil = std::nullopt) {
        jetzt = t;
        uhr.Report(Fortschritt{phase, dateien, 2'500'000, std::nullopt, anteil});
    };
    melde(1s, "Ordner durchsuchen", 10);
    melde(20s, "Ordner durchsuchen", 20);              // exactly 20 s: no progress line yet
    melde(20s + 1ns, "Ordner durchsuchen", 12345);     // more than 20 s
    melde(30s, "Duplikate vergleichen", 3, 0.456);     // phase line only
    // The progress interval counts from the last progress line, at 20 s + 1 ns, not from the phase
    // line at 30 s. So this report gives nothing, and the one 1 ns later does.
    melde(40s + 1ns, "Duplikate vergleichen", 4, 0.456); // exactly 20 s after the last line
    melde(40s + 2ns, "Duplikate vergleichen", 5, 0.456);
    melde(61s, "Duplikate vergleichen", 6, 0.995);
    // The traced output shows 2'500'000 bytes as "2.5 MB", 12345 as "12'345" and 0.456 as "46%".
    // 0.995 becomes "100%", and 61 s is written "1 min 1 s"; the times in brackets are cut to
    // whole seconds.
    EXPECT_EQ(zeilen, (std::vector<std::string>{
                          "[1 s] Ordner durchsuchen",
                          "[20 s] 12'345 Dateien · 2.5 MB",
                          "[30 s] Duplikate vergleichen",
                          "[40 s] 5 Dateien · 2.5 MB · 46%",
                          "[1 min 1 s] 6 Dateien · 2.5 MB · 100%",
                      }));
    // Phasen keeps each phase with the time of its first report, once per phase.
    EXPECT_EQ(uhr.Phasen(), (std::vector<Lesedurchlauf::Phase>{{"Ordner durchsuchen", 1s},
                                                               {"Duplikate vergleichen", 30s}}));
}

// Copies that share their blocks only among themselves: each line shows what the copy frees by
// itself, the group and the totals what they free together.
TEST(Lesedurchlauf, KopienDieNurUntereinanderTeilenZaehlenZusammen) {
    auto r = std::make_shared<Suchergebnis>();
    auto g = std::make_shared<DuplikatGruppe>();
    // Both Downloads copies are clones that free 0 bytes alone, while the Musik file frees its
    // full 8'000'000 bytes.
    g->Dateien = {D("/home/anna/Downloads/lied (1).bin", 0, 8'000'000, 10, "Downloads", std::nullopt, true),
                  D("/home/anna/Downloads/lied.bin", 0, 8'000'000, 10, "Downloads", std::nullopt, true),
                  D("/home/anna/Musik/lied.bin", 8'000'000, -1, 900, "Musik")};
    g->Vorschlag = {{"/home/anna/Downloads/lied (1).bin", "liegt in Downloads"},
                    {"/home/anna/Downloads/lied.bin", "liegt in Downloads"}};
    Plattform::Teilbild bild;
    bild.Dateisystem = 1;
    bild.Geteilt = {{4096, 8'000'000}};
    // Only the two clones get a share map: the same file system and the same single shared range.
    // Each line therefore shows "0 Byte", while the group and the total free 8.0 MB together,
    // counted as two entries.
    for (int i = 0; i < 2; ++i) g->Teilung[g->Dateien[i]->Pfad] = std::make_shared<const Plattform::Teilbild>(bild);
    r->Duplikate = {g};
    const auto text = Lesedurchlauf::Bericht(r, std::make_shared<const Einstellungen>(), kJetzt, kPhasen, kKopf);
    const auto z = Zeilen(text);
    for (const char* zeile :
         {"Kann frei werden: bis zu 8.0 MB (2 Einträge, jeder nur einmal gezählt)",
          "== Doppelte Dateien: 1 Gruppen, Vorschlag 2 Dateien, 8.0 MB", "-- 3 gleiche, je 8.0 MB, frei 8.0 MB",
          "   weg    /home/anna/Downloads/lied.bin · liegt in Downloads · 0 Byte · Klon"})
        EXPECT_NE(std::find(z.begin(), z.end(), zeile), z.end()) << zeile << "\n" << text;
}
