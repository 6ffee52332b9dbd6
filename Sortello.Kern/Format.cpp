/*
 * Turns numbers, byte counts, dates, file counts and durations into short texts in the fixed style
 * of Stil, built by hand and not through any locale. Whole numbers go through Ziffern for their
 * digits and Gruppieren for the separators. Gerundet rounds by working on the decimal digit string
 * that std::to_chars writes, not on the binary double. Groesse picks a unit and a number of
 * decimals from the size and hands the value to Gerundet, and Datum reads the local time through
 * Zeit::Lokal.
 */
#include "Sortello.Kern/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Sortello::Kern::Format {

namespace {

// Digits of a non-negative whole number, with the group separator when asked.
std::string Gruppieren(std::string_view ziffern, bool gruppiert) {
    // Unless grouping is asked for and there are more digits than one group holds, the digits come
    // back as they are, so "999" never gets a separator.
    if (!gruppiert || ziffern.size() <= static_cast<size_t>(Stil.Gruppengroesse)) return std::string(ziffern);
    std::string aus;
    aus.reserve(ziffern.size() + ziffern.size() / 3);
    // The first group takes the leftover digits: "12345" gives a head of 2, then "'345", which
    // makes "12'345". When the length divides evenly, such as 6, the head is a full group instead
    // of an empty one.
    size_t kopf = ziffern.size() % static_cast<size_t>(Stil.Gruppengroesse);
    if (kopf == 0) kopf = static_cast<size_t>(Stil.Gruppengroesse);
    aus.append(ziffern.substr(0, kopf));
    for (size_t i = kopf; i < ziffern.size(); i += static_cast<size_t>(Stil.Gruppengroesse)) {
        aus.push_back(Stil.Gruppentrenner);
        aus.append(ziffern.substr(i, static_cast<size_t>(Stil.Gruppengroesse)));
    }
    return aus;
}

std::string Ziffern(uint64_t n) {
    // 24 chars hold the 20 digits of the largest uint64_t.
    char puffer[24];
    auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, n);
    (void)fehler;
    return std::string(puffer, ende);
}

uint64_t Betrag(int64_t n) {
    // Negating in unsigned arithmetic also covers INT64_MIN, whose size does not fit in int64_t: 0
    // - 2^63 wraps to 2^63.
    return n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

// Adds one to the last of the decimal digits, carrying to the left; true when the carry ran
// out of the front (all digits were 9 and are now 0).
bool Aufrunden(std::string& ziffern) {
    // `i-- > 0` counts down to index 0 without wrapping. An empty string returns true at once, so
    // any carry passes on.
    for (size_t i = ziffern.size(); i-- > 0;) {
        if (ziffern[i] != '9') {
            ++ziffern[i];
            return false;
        }
        ziffern[i] = '0';
    }
    return true;
}

} // namespace

std::string Zahl(int64_t n) {
    std::string aus = n < 0 ? "-" : "";
    return aus + Gruppieren(Ziffern(Betrag(n)), true);
}

std::string Gerundet(double x, int nachkommastellen, bool gruppiert) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E";
    const size_t k = static_cast<size_t>(nachkommastellen < 0 ? 0 : (nachkommastellen > 15 ? 15 : nachkommastellen));

    // 15 significant digits, correctly rounded: "d.dddddddddddddde+XX".
    char puffer[40];
    // Precision 14 gives one digit before the point and 14 after it, 15 significant digits in all.
    // The sign is put back later, so rounding works on the size of the value and goes half away
    // from zero.
    auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, std::fabs(x), std::chars_format::scientific, 14);
    (void)fehler;
    std::string_view text(puffer, static_cast<size_t>(ende - puffer));
    size_t e = text.find('e');
    std::string ziffern;
    ziffern.push_back(text[0]);
    ziffern.append(text.substr(2, e - 2));
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // Digits before the decimal point.
    long vor = static_cast<long>(exponent) + 1;

    std::string ganz, bruch;
    if (vor <= 0) {
        ganz = "0";
        bruch = std::string(static_cast<size_t>(-vor), '0') + ziffern;
    } else if (static_cast<size_t>(vor) >= ziffern.size()) {
        ganz = ziffern + std::string(static_cast<size_t>(vor) - ziffern.size(), '0');
    } else {
        ganz = ziffern.substr(0, static_cast<size_t>(vor));
        bruch = ziffern.substr(static_cast<size_t>(vor));
    }
    // The padding makes sure bruch[k] exists. Only that first dropped digit decides the rounding.
    bruch.resize(std::max(bruch.size(), k + 1), '0');
    bool hoch = bruch[k] >= '5';
    bruch.resize(k);
    // With k = 0 bruch is empty, so the carry goes straight into ganz and 2.5 gives "3". For 99.96
    // with k = 1, bruch "9" and ganz "99" both roll over, and the inserted 1 gives "100.0".
    if (hoch && Aufrunden(bruch) && Aufrunden(ganz)) ganz.insert(ganz.begin(), '1');

    // A value that rounds to all zeros gets no sign: -0.001 with two decimals gives "0.00", not
    // "-0.00".
    bool null = ganz.find_first_not_of('0') == std::string::npos && bruch.find_first_not_of('0') == std::string::npos;
    std::string aus = (x < 0 && !null) ? "-" : "";
    aus += Gruppieren(ganz, gruppiert);
    if (k > 0) {
        aus.push_back(Stil.Dezimaltrenner);
        aus += bruch;
    }
    return aus;
}

std::string Groesse(int64_t bytes) {
    if (bytes < 0) bytes = 0;
    const double x = static_cast<double>(bytes);
    if (x < 1e3) return Ziffern(static_cast<uint64_t>(bytes)) + " Byte";
    // 1'500 bytes gives 1.5, which rounds half up to "2 KB".
    if (x < 1e6) return Gerundet(x / 1e3, 0) + " KB";
    // Below 10 MB one decimal is shown, so 1'500'000 gives "1.5 MB". Above that the value is
    // rounded to a whole number and grouped.
    if (x < 1e9) return (x < 1e7 ? Gerundet(x / 1e6, 1) : Gerundet(x / 1e6, 0, true)) + " MB";
    if (x < 1e12) return (x < 1e11 ? Gerundet(x / 1e9, 1) : Gerundet(x / 1e9, 0, true)) + " GB";
    return Gerundet(x / 1e12, 2) + " TB";
}

std::string Datum(Zeitpunkt t) {
    auto tm = Zeit::Lokal(t);
    if (!tm) return {};
    // tm_year counts the years since 1900.
    long jahr = static_cast<long>(tm->tm_year) + 1900;
    std::string j = Ziffern(static_cast<uint64_t>(std::labs(jahr)));
    // The year is padded to at least four digits, and a minus sign goes in front of the padding.
    if (j.size() < 4) j.insert(0, 4 - j.size(), '0');
    return Ziffern(static_cast<uint64_t>(tm->tm_mday)) + "." + Ziffern(static_cast<uint64_t>(tm->tm_mon + 1)) + "." +
           (jahr < 0 ? "-" : "") + j;
}

std::string Dateien(int64_t anzahl) {
    // Only exactly one is singular; 0 and negative counts take the plural.
    if (anzahl == 1) return "1 Datei";
    return Zahl(anzahl) + " Dateien";
}

std::string Dauer(std::chrono::nanoseconds t) {
    const double s = std::chrono::duration<double>(t).count();
    if (s < 60) {
        // Ties go to the even neighbour.
        double unten = std::floor(s);
        double rest = s - unten;
        // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. In the same way 59.5
        // gives 60, so "60 s" can come out.
        double r = rest > 0.5 ? unten + 1 : (rest < 0.5 ? unten : (std::fmod(unten, 2) == 0 ? unten : unten + 1));
        // Anything that rounds below 1 still shows as "1 s".
        if (r < 1) r = 1;
        return Ziffern(static_cast<uint64_t>(r)) + " s";
    }
    using namespace std::chrono;
    const int64_t minuten = duration_cast<minutes>(t).count();
    // Minutes and seconds are both cut off, not rounded: 3725 s gives "62 min 5 s".
    const int64_t sekunden = duration_cast<seconds>(t).count() % 60;
    return Ziffern(static_cast<uint64_t>(minuten)) + " min " + Ziffern(static_cast<uint64_t>(sekunden)) + " s";
}

} // namespace Sortello::Kern::Format
