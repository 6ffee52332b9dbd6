/*
 * Checks the text that Format produces for sizes, counts, roundings, durations and local dates
 * against fixed expected strings. Each check builds a list of Fall rows, where each result is
 * computed while the list is built, and Pruefe then compares them row by row. The fixture sets TZ
 * to Central European time, so the date rows have fixed answers. One test installs a global locale
 * that uses a comma as its decimal point, to show that none of these outputs follow the global
 * locale.
 */
#include "Sortello.Kern/Format.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <locale>
#include <string>

using namespace Sortello::Kern;
using namespace std::chrono_literals;

namespace {

// Central European time for the whole test, restored afterwards.
class FormatTest : public ::testing::Test {
protected:
    // tz_ is built before this body runs, so tzset reloads the zone from the new TZ and
    // localtime-based dates use Zurich rules.
    FormatTest() : tz_("TZ", "Europe/Zurich") { tzset(); }
    ~FormatTest() override { tzset(); }

private:
    SortelloTest::UmgebungsVariable tz_;
};

// ergebnis is already the formatted text when the row exists, so a throwing call fails the whole
// list rather than one row.
struct Fall {
    std::string ergebnis;
    const char* erwartet;
};

// duration_cast truncates toward zero, so 2.5 becomes 2'500'000'000 ns and any rounding seen in
// Dauer is Dauer's own.
std::chrono::nanoseconds Sek(double s) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

// EXPECT_EQ keeps going after a mismatch, and the index names the failing row in the list.
void Pruefe(const std::vector<Fall>& faelle) {
    for (size_t i = 0; i < faelle.size(); ++i)
        EXPECT_EQ(faelle[i].ergebnis, faelle[i].erwartet) << "Zeile " << i;
}

// A locale that would turn 1234.5 into "1.234,5" if anything went through it.
struct KommaPunkt : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups digits by three, so 1234567 would read "1.234.567".
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

// Sizes round half away from zero (1'500 gives "2 KB"), but durations round ties to even (2.5 s
// gives "2 s"). The unit and the decimal count follow the unrounded value, so 9'950'000 shows
// "10.0 MB". 23:30 UTC on 31 December is 00:30 on 1 January in Zurich (UTC+1).
TEST_F(FormatTest, BeispielTabelle) {
    Pruefe({
        {Format::Groesse(-5), "0 Byte"},
        {Format::Groesse(999), "999 Byte"},
        {Format::Groesse(1'000), "1 KB"},
        {Format::Groesse(1'500), "2 KB"},
        {Format::Groesse(2'500), "3 KB"},
        {Format::Groesse(998'500), "999 KB"},
        {Format::Groesse(999'500), "1000 KB"},
        {Format::Groesse(1'000'000), "1.0 MB"},
        {Format::Groesse(1'450'000), "1.5 MB"},
        {Format::Groesse(9'950'000), "10.0 MB"},
        {Format::Groesse(10'000'000), "10 MB"},
        {Format::Groesse(12'345'678), "12 MB"},
        {Format::Groesse(999'500'000), "1'000 MB"},
        {Format::Groesse(1'000'000'000), "1.0 GB"},
        {Format::Groesse(99'950'000'000), "100.0 GB"},
        {Format::Groesse(100'000'000'000), "100 GB"},
        {Format::Groesse(999'999'999'999), "1'000 GB"},
        {Format::Groesse(1'000'000'000'000), "1.00 TB"},
        {Format::Groesse(1'234'567'890'123), "1.23 TB"},
        {Format::Dateien(0), "0 Dateien"},
        {Format::Dateien(1), "1 Datei"},
        {Format::Dateien(12'345), "12'345 Dateien"},
        {Format::Dauer(Sek(0.3)), "1 s"},
        {Format::Dauer(Sek(2.5)), "2 s"},
        {Format::Dauer(Sek(59.6)), "60 s"},
        {Format::Dauer(60s), "1 min 0 s"},
        {Format::Dauer(Sek(61.9)), "1 min 1 s"},
        {Format::Dauer(3'725s), "62 min 5 s"},
        {Format::Datum(Zeit::AusUtc(2023, 12, 31, 23, 30)), "1.1.2024"},
    });
}

TEST_F(FormatTest, Raender) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // 123456789012345678 keeps 15 significant digits, 123456789012346, padded with zeros. kMax /
    // 10^12 = 9223372.036…, which shows as 9223372.04 with no grouping. 100h is 360'000 s, which
    // is 6000 min. In summer Zurich is UTC+2, so 22:30 UTC on 31 July is already 1 August.
    Pruefe({
        // Unit switch points and the largest values.
        {Format::Groesse(0), "0 Byte"},
        {Format::Groesse(999'999), "1000 KB"},
        {Format::Groesse(999'999'999), "1'000 MB"},
        {Format::Groesse(9'999'999), "10.0 MB"},
        {Format::Groesse(1'005'000'000'000), "1.01 TB"},
        {Format::Groesse(kMax), "9223372.04 TB"},
        {Format::Groesse(kMin), "0 Byte"},
        // Counts: grouping, negatives, the extremes.
        {Format::Zahl(0), "0"},
        {Format::Zahl(999), "999"},
        {Format::Zahl(1'000), "1'000"},
        {Format::Zahl(-1'234'567), "-1'234'567"},
        {Format::Zahl(kMax), "9'223'372'036'854'775'807"},
        {Format::Zahl(kMin), "-9'223'372'036'854'775'808"},
        {Format::Dateien(-1), "-1 Dateien"},
        {Format::Dateien(2), "2 Dateien"},
        // Reduce to 15 digits first, then half away from zero.
        {Format::Gerundet(1.45, 1), "1.5"},
        {Format::Gerundet(2.675, 2), "2.68"},
        {Format::Gerundet(0.5, 0), "1"},
        {Format::Gerundet(-0.5, 0), "-1"},
        {Format::Gerundet(-0.4, 0), "0"},
        {Format::Gerundet(0.049, 1), "0.0"},
        {Format::Gerundet(0.0001234, 5), "0.00012"},
        {Format::Gerundet(9.995, 2), "10.00"},
        {Format::Gerundet(1234567.5, 0, true), "1'234'568"},
        {Format::Gerundet(1e20, 0, true), "100'000'000'000'000'000'000"},
        {Format::Gerundet(123456789012345678.0, 0), "123456789012346000"},
        // Durations: ties to even, at least one second, minutes cut.
        {Format::Dauer(0s), "1 s"},
        {Format::Dauer(-5s), "1 s"},
        {Format::Dauer(Sek(0.5)), "1 s"},
        {Format::Dauer(Sek(1.5)), "2 s"},
        {Format::Dauer(Sek(3.5)), "4 s"},
        {Format::Dauer(Sek(59.4)), "59 s"},
        {Format::Dauer(Sek(119.999)), "1 min 59 s"},
        {Format::Dauer(100h), "6000 min 0 s"},
        // Local dates: summer time, no leading zeros, four-digit year.
        {Format::Datum(Zeit::AusUtc(2024, 3, 5, 12, 0)), "5.3.2024"},
        {Format::Datum(Zeit::AusUtc(2024, 7, 31, 22, 30)), "1.8.2024"},
        {Format::Datum(Zeit::AusUtc(2024, 7, 31, 21, 30)), "31.7.2024"},
        {Format::Datum(Zeit::AusUtc(999, 6, 15, 12, 0)), "15.6.0999"},
        {Format::Datum(Zeitpunkt::max()), ""},
    });
}

// The three results are taken while the comma locale is global, and the old locale returns before
// any check runs.
TEST_F(FormatTest, GebietsschemaAendertNichts) {
    // The locale is given a facet with a reference count of zero, so the locale owns the facet and
    // deletes it.
    std::locale alt = std::locale::global(std::locale(std::locale::classic(), new KommaPunkt));
    std::string groesse = Format::Groesse(1'450'000);
    std::string zahl = Format::Zahl(1'234'567);
    std::string dauer = Format::Dauer(Sek(2.5));
    std::locale::global(alt);
    EXPECT_EQ(groesse, "1.5 MB");
    EXPECT_EQ(zahl, "1'234'567");
    EXPECT_EQ(dauer, "2 s");
}
