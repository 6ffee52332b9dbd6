/*
 * Tests that Befehlszeile::Lies reads the arguments once, left to right. Switches set flags, and
 * value options take the next argument as it stands, even when it looks like an option. Repeated
 * --nur collects its values in order, and any other repeated option keeps its last value. A
 * misspelled option, a wrong case or a "--x=y" form is not taken; such arguments are returned to
 * the caller through the optional second argument.
 */
#include "FlinkwerkSortello/Befehlszeile.h"

#include <gtest/gtest.h>

using Sortello::App::Befehlszeile;

TEST(Befehlszeile, LiestEinmalVonLinksNachRechts) {
    struct Fall {
        const char* was;
        std::vector<std::string> argumente;
        Befehlszeile erwartet;
    };
    // Starts from a default Befehlszeile and applies f, so each case names only the fields it
    // expects to change.
    auto mit = [](auto f) {
        Befehlszeile b;
        f(b);
        return b;
    };
    const Fall faelle[] = {
        {"nichts", {}, {}},
        {"nur --lesen, ohne Wert: ignoriert", {"--lesen"}, {}},
        {"--lesen am Schluss ignoriert", {"--nur", "a", "--lesen"}, mit([](Befehlszeile& b) { b.Nur = {"a"}; })},
        {"andere Grossschreibung ist keine Option; das Argument dahinter ist das naechste",
         {"--Lesen", "--selbsttest"},
         mit([](Befehlszeile& b) { b.Selbsttest = true; })},
        {"--LESEN und sein vermeintlicher Wert werden einzeln uebergangen",
         {"--LESEN", "bericht.txt"},
         {}},
        {"Wert wird genommen, wie er aussieht", {"--daten", "--gross"},
         mit([](Befehlszeile& b) { b.Daten = "--gross"; })},
        {"spaeterer Wert ersetzt den frueheren", {"--daten", "a", "--daten", "b"},
         mit([](Befehlszeile& b) { b.Daten = "b"; })},
        {"--nur sammelt in Reihenfolge", {"--nur", "a", "--lesen", "r", "--nur", "b"},
         mit([](Befehlszeile& b) {
             // "--lesen r" between the two --nur takes r as its value, and --nur keeps collecting
             // across it.
             b.Nur = {"a", "b"};
             b.Lesen = "r";
         })},
        {"--nur mit leerem Wert zaehlt mit", {"--nur", "", "--nur", "x"},
         mit([](Befehlszeile& b) { b.Nur = {"", "x"}; })},
        {"Schalter und alle Wertoptionen",
         {"egal", "--selbsttest", "--gross", "--lesen", "r1", "--ergebnis", "e", "--testheim", "t", "--lesen", "r2"},
         mit([](Befehlszeile& b) {
             // "egal" is no option and is passed over; the second --lesen replaces r1 with r2.
             b.Selbsttest = true;
             b.Gross = true;
             b.Lesen = "r2";
             b.Ergebnis = "e";
             b.Testheim = "t";
         })},
        {"Wert einer Option kann selbst wie eine Option aussehen", {"--testheim", "--selbsttest"},
         mit([](Befehlszeile& b) { b.Testheim = "--selbsttest"; })},
        {"Option mit Gleichheitszeichen ist keine", {"--daten=x", "--gross"},
         mit([](Befehlszeile& b) { b.Gross = true; })},
    };
    // Each field is compared by itself, so a failure names the field that differs.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        const Befehlszeile b = Befehlszeile::Lies(f.argumente);
        EXPECT_EQ(b.Selbsttest, f.erwartet.Selbsttest);
        EXPECT_EQ(b.Gross, f.erwartet.Gross);
        EXPECT_EQ(b.Lesen, f.erwartet.Lesen);
        EXPECT_EQ(b.Daten, f.erwartet.Daten);
        EXPECT_EQ(b.Ergebnis, f.erwartet.Ergebnis);
        EXPECT_EQ(b.Testheim, f.erwartet.Testheim);
        EXPECT_EQ(b.Nur, f.erwartet.Nur);
    }
}

// The toolkit gets only what the command line did not take: a folder named like one of its
// own options stays ours.
TEST(Befehlszeile, FremdeArgumenteSindNurDieNichtGenommenen) {
    // In the fourth case "--testheim t" is taken and the rest passes on; in the second case
    // "-reverse" is --testheim's value, so nothing passes on.
    struct Fall {
        std::vector<std::string> argumente;
        std::vector<std::string> fremde;
    } faelle[] = {
        {{}, {}},
        {{"--testheim", "-reverse"}, {}},
        {{"--nur", "-platform", "--daten", "-style"}, {}},
        {{"-reverse", "--testheim", "t", "-platform", "xcb"}, {"-reverse", "-platform", "xcb"}},
        {{"--Testheim", "x"}, {"--Testheim", "x"}},
        {{"--gross", "--lesen"}, {}},
    };
    for (const auto& f : faelle) {
        std::vector<std::string> fremde;
        Befehlszeile::Lies(f.argumente, &fremde);
        EXPECT_EQ(fremde, f.fremde) << testing::PrintToString(f.argumente);
    }
}
