#pragma once
// The short texts every surface shows for sizes, dates, counts and durations. The number
// style is fixed (apostrophe groups, point decimals) and built by hand, so the machine's
// locale can never change it.
#include "Sortello.Kern/Zeit.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace Sortello::Kern::Format {

// The program's number style.
struct Zahlenstil {
    char Dezimaltrenner;
    char Gruppentrenner;
    int Gruppengroesse;
};
constexpr Zahlenstil Stil{'.', '\'', 3};

// n with group separators, the pattern "#,0": 12345 gives "12'345".
std::string Zahl(int64_t n);

// x with so many decimals (0 to 15), grouped or not: the patterns "0", "0.0", "0.00" and
// "#,0". x is first reduced to 15 significant digits, then rounded half away from zero,
// so 1.45 with one decimal gives "1.5".
std::string Gerundet(double x, int nachkommastellen, bool gruppiert = false);

// A byte count in decimal units: "999 Byte", "2 KB", "1.5 MB", "1'000 GB", "1.23 TB".
std::string Groesse(int64_t bytes);

// The local date of t as "d.M.yyyy"; empty when t lies outside what the system converts.
std::string Datum(Zeitpunkt t);

// "1 Datei" for exactly one, else "12'345 Dateien".
std::string Dateien(int64_t anzahl);

// "1 s" to "60 s" below a minute (ties to even, at least 1), else "62 min 5 s".
std::string Dauer(std::chrono::nanoseconds t);

} // namespace Sortello::Kern::Format
