/*
 * Tests for duplicate handling: recognising copy-like names, classifying reasons and Downloads
 * paths, building removal proposals per drive, and the Vorschlaege container that holds
 * path-to-reason pairs. Most tests run a table of cases and stream the case into the failure
 * message so a failing row can be identified. Scenario tests build files with NeuerFund and
 * compare the proposals, taken as a std::map through Karte(), with the expected path-to-reason
 * map, so the expected map's order does not depend on listing order.
 */
#include "Sortello.Kern/Duplikate.h"
#include "duplikate/DuplikateHilfen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Sortello::Kern;
using namespace SortelloTest;

namespace {
// Home folder against which InDownloads and Vorschlagen judge paths; the "/home/bob" case shows
// that another user's Downloads does not count.
const std::string kHeim = "/home/ana";
using Karte = std::map<std::string, std::string>;
} // namespace

// The cases show that matching ignores case, accepts any Unicode decimal digit as the number, and
// steps over an invalid byte. A bare "Kopie", a number without a separator, a non-digit in
// brackets, or text after the marker all fail.
TEST(KopieMuster, Namen) {
    struct Fall {
        const char* name;
        bool passt;
    } faelle[] = {
        {"Bericht Kopie", true},
        {"Bericht - Kopie (2)", true},
        {"Kopie von Bericht", true},
        {"copy of report", true},
        {"Foto_copy3", true},
        {"Foto-duplicate (4)", true},
        {"Bericht (1)", true},
        {"BERICHT KOPIE", true},
        {"Foto Duplikat", true},
        {"Bericht (\u0663)", true},   // Arabic-Indic three is a decimal digit too
        {"Foto copy \uFF13", true},   // fullwidth three
        {"Bericht \xff Kopie", true}, // a broken byte does not stop the match
        {"Kopierer", false},
        {"Bericht1", false},
        {"Bericht (a)", false},
        {"Kopie", false},
        {"Bericht (1) neu", false},
        {"Bericht (\u2163)", false}, // Roman numeral four is no decimal digit
    };
    for (const auto& f : faelle) EXPECT_EQ(Duplikate::KopieMuster(f.name), f.passt) << f.name;
}

// HatKopieNamen tests only the file name, with just the last extension removed. So "Bericht
// Kopie.tar.gz" leaves "Bericht Kopie.tar" and fails, and "Bericht.Kopie" leaves "Bericht", while
// a "Kopie von" folder name is never looked at.
TEST(KopieMuster, NameOhneOrdnerUndLetzteEndung) {
    struct Fall {
        const char* pfad;
        bool passt;
    } faelle[] = {
        {"/a/Bericht Kopie.pdf", true},
        {"/a/Bericht (1).", true},
        {"/a/Kopie von Bericht", true},
        {"/a/Bericht Kopie.tar.gz", false}, // only the last extension goes
        {"/Kopie von x/Bericht.pdf", false},
        {"/a/Bericht.Kopie", false},
    };
    for (const auto& f : faelle) EXPECT_EQ(Duplikate::HatKopieNamen(f.pfad), f.passt) << f.pfad;
}

// NurAnzeigen holds for the reasons about a newer copy or the same file elsewhere, and not for the
// Downloads, cloud and name reasons. The exact text is required: a trailing space already makes it
// false.
TEST(Vorschlag, NurAnzeigenUndInDownloads) {
    EXPECT_TRUE(Duplikate::NurAnzeigen("neuere Kopie"));
    EXPECT_TRUE(Duplikate::NurAnzeigen("gleiche Datei wie in «Dokumente»"));
    EXPECT_FALSE(Duplikate::NurAnzeigen("liegt in Downloads"));
    EXPECT_FALSE(Duplikate::NurAnzeigen("gleiche Datei liegt in iCloud Drive"));
    EXPECT_FALSE(Duplikate::NurAnzeigen("«Kopie» im Namen"));
    EXPECT_FALSE(Duplikate::NurAnzeigen("neuere Kopie "));

    // Only the Downloads folder directly under the given home, or anything below it, counts. A
    // longer sibling name such as "Downloads2" or a nested Downloads folder does not.
    EXPECT_TRUE(Duplikate::InDownloads("/home/ana/Downloads", kHeim));
    EXPECT_TRUE(Duplikate::InDownloads("/home/ana/Downloads/a/x.pdf", kHeim));
    EXPECT_FALSE(Duplikate::InDownloads("/home/ana/Downloads2/x.pdf", kHeim));
    EXPECT_FALSE(Duplikate::InDownloads("/home/ana/Documents/Downloads/x.pdf", kHeim));
    EXPECT_FALSE(Duplikate::InDownloads("/home/bob/Downloads/x.pdf", kHeim));
}

// The cases pin the order of the keys. Downloads comes first, then a copy name, then a cloud copy,
// then the later date added (or the later modification time if no date added is given), then the
// longer path, then byte order of the path. The copy ranked first on each drive stays and gets no
// entry. When one path is proposed more than once, the reason from the drive or copy judged last
// is kept.
TEST(Vorschlag, Szenarien) {
    struct Fall {
        const char* was;
        std::vector<FundPtr> dateien;
        Karte erwartet;
    } faelle[] = {
        {"Downloads, Kopie im Namen, kept in Projekte",
         {NeuerFund(kHeim + "/Downloads/x.pdf"), NeuerFund(kHeim + "/Documents/x Kopie.pdf"),
          NeuerFund(kHeim + "/Documents/Projekte/x.pdf")},
         {{kHeim + "/Downloads/x.pdf", "liegt in Downloads"}, {kHeim + "/Documents/x Kopie.pdf", "«Kopie» im Namen"}}},
        {"cloud copy stays",
         {NeuerFund(kHeim + "/a.pdf"), NeuerFund(kHeim + "/Library/Mobile Documents/com~apple~CloudDocs/a.pdf", "/",
                                                 "iCloud Drive")},
         {{kHeim + "/a.pdf", "gleiche Datei liegt in iCloud Drive"}}},
        {"later added copy is newer",
         {NeuerFund(kHeim + "/b/spaeter.pdf", "/", std::nullopt, 100, 5000),
          NeuerFund(kHeim + "/a/frueh.pdf", "/", std::nullopt, 9000, 4000)},
         {{kHeim + "/b/spaeter.pdf", "neuere Kopie"}}},
        {"modification time when no date added",
         {NeuerFund(kHeim + "/x.pdf", "/", std::nullopt, 2000), NeuerFund(kHeim + "/langer/y.pdf", "/", std::nullopt, 1000)},
         {{kHeim + "/x.pdf", "neuere Kopie"}}},
        {"equal: shorter path stays, place of the kept file",
         {NeuerFund(kHeim + "/Dokumente/lang/x.pdf", "/", std::nullopt, 1, std::nullopt, "Dokumente/lang"),
          NeuerFund(kHeim + "/Dokumente/x.pdf", "/", std::nullopt, 1, std::nullopt, "Dokumente")},
         {{kHeim + "/Dokumente/lang/x.pdf", "gleiche Datei wie in «Dokumente»"}}},
        {"empty place is the home folder",
         {NeuerFund(kHeim + "/x.pdf"), NeuerFund(kHeim + "/y/x.pdf", "/", std::nullopt, 1'000'000, std::nullopt, "y")},
         {{kHeim + "/y/x.pdf", "gleiche Datei wie in «Heimordner»"}}},
        {"equal length: ordinal path order decides",
         {NeuerFund(kHeim + "/a.jpg"), NeuerFund(kHeim + "/B.jpg")},
         {{kHeim + "/a.jpg", "gleiche Datei wie in «Heimordner»"}}},
        {"one copy per drive stays",
         {NeuerFund(kHeim + "/x.pdf"), NeuerFund("/media/usb/x.pdf", "/media/usb")},
         {}},
        {"each drive judged on its own",
         {NeuerFund("/media/usb/x.pdf", "/media/usb"), NeuerFund(kHeim + "/Downloads/x.pdf"),
          NeuerFund("/media/usb/Downloads/x.pdf", "/media/usb"), NeuerFund(kHeim + "/x Kopie.pdf")},
         {{kHeim + "/Downloads/x.pdf", "liegt in Downloads"},
          {"/media/usb/Downloads/x.pdf", "gleiche Datei wie in «Heimordner»"}}},
        {"names differing only in case are two files",
         {NeuerFund(kHeim + "/Bilder/Foto.jpg"), NeuerFund(kHeim + "/Bilder/foto.jpg"), NeuerFund(kHeim + "/f.jpg")},
         {{kHeim + "/Bilder/Foto.jpg", "gleiche Datei wie in «Heimordner»"},
          {kHeim + "/Bilder/foto.jpg", "gleiche Datei wie in «Heimordner»"}}},
        {"Downloads outweighs every later key",
         {NeuerFund(kHeim + "/Downloads/a.pdf", "/", "Dropbox", 1), NeuerFund(kHeim + "/zzzzzzzz/b Kopie.pdf", "/", std::nullopt, 9)},
         {{kHeim + "/Downloads/a.pdf", "liegt in Downloads"}}},
        {"single file proposes nothing", {NeuerFund(kHeim + "/x.pdf")}, {}},
        {"one path on two drives: the reason of the drive judged last wins",
         {NeuerFund(kHeim + "/Downloads/x.pdf"), NeuerFund(kHeim + "/x.pdf"),
          NeuerFund(kHeim + "/Downloads/x.pdf", "/z", std::nullopt, 2'000'000),
          NeuerFund(kHeim + "/Downloads/a.pdf", "/z")},
         {{kHeim + "/Downloads/x.pdf", "neuere Kopie"}}},
        {"one path twice on one drive: the reason of the copy judged last wins, not the last listed",
         {NeuerFund(kHeim + "/Docs/x.pdf", "/", std::nullopt, 9000), NeuerFund(kHeim + "/k.pdf", "/", std::nullopt, 1),
          NeuerFund(kHeim + "/Docs/x.pdf", "/", std::nullopt, 1)},
         {{kHeim + "/Docs/x.pdf", "neuere Kopie"}}},
    };
    for (const auto& f : faelle) EXPECT_EQ(Duplikate::Vorschlagen(f.dateien, kHeim).Karte(), f.erwartet) << f.was;
}

// Entries set one by one in any order, a path set again: the same answers and the same
// order (exact bytes) as a std::map given the same steps.
TEST(Vorschlaege, WieEineKarteInBytefolge) {
    // The steps mix upper and lower case, the UTF-8 bytes of ä and Ä, a lone 0xff byte, the empty
    // path and repeated paths. Iteration order must therefore match std::string comparison, which
    // compares bytes as unsigned char, so 0xff sorts after every ASCII path.
    const std::pair<std::string, std::string> schritte[] = {
        {"/a/b", "eins"},     {"/a/B", "zwei"},    {"/a/\xc3\xa4", "drei"}, {"/a/\xff", "eins"},
        {"/a/Z", "vier"},     {"/a/b", "fünf"},    {"/a", "zwei"},          {"/a/\xc3\x84", "drei"},
        {"/a/b c", "vier"},   {"/a/B", "eins"},    {"", "leer"},
    };
    std::map<std::string, std::string> karte;
    Vorschlaege v;
    for (const auto& [pfad, grund] : schritte) {
        karte[pfad] = grund;
        v.Setzen(pfad, grund);
    }
    std::vector<std::pair<std::string, std::string>> folge;
    // Iterating a Vorschlaege yields path and reason pairs, compared here in the order they come
    // out.
    for (const auto& [pfad, grund] : v) folge.emplace_back(pfad, grund);
    EXPECT_EQ(folge, (std::vector<std::pair<std::string, std::string>>(karte.begin(), karte.end())));
    // 11 steps with "/a/b" and "/a/B" each set twice leave 9 distinct paths, and repeats must not
    // add entries.
    EXPECT_EQ(v.size(), karte.size());

    // The queries cover a longer name, a trailing slash, a case variant, a trailing space, and
    // "/a/\xc3", a truncated UTF-8 sequence. None of these may match a stored path such as "/a/ä"
    // by prefix or by ignoring case.
    const std::string fragen[] = {"/a/b", "/a/B", "/a/\xc3\xa4", "", "/a/bb", "/a/", "/A/b", "/a/b ", "/b", "/a/\xc3"};
    for (const auto& pfad : fragen) {
        auto it = karte.find(pfad);
        const std::string* grund = v.Grund(pfad);
        EXPECT_EQ(v.contains(pfad), it != karte.end()) << pfad;
        if (it == karte.end()) {
            EXPECT_EQ(grund, nullptr) << pfad;
        } else {
            // ASSERT ends this test before the null pointer could be dereferenced below.
            ASSERT_NE(grund, nullptr) << pfad;
            EXPECT_EQ(*grund, it->second) << pfad;
        }
    }

    // Given as a list, a repeated path keeps the last reason.
    Vorschlaege liste{{"/x", "alt"}, {"/w", "w"}, {"/x", "neu"}};
    // A std::map built from the same initializer list would keep the first "/x" value, "alt".
    // Vorschlaege instead keeps "neu", as if each pair were set in turn.
    EXPECT_EQ(liste.Karte(), (std::map<std::string, std::string>{{"/w", "w"}, {"/x", "neu"}}));
}
