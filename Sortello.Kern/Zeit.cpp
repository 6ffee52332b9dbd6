/*
 * Implements the time helpers over whole seconds since the epoch. Additions clamp to the int64
 * range through overflow builtins. Local and UTC broken-down times go through the C library's
 * reentrant calls. UTC calendar times go through std::chrono's civil date types.
 */
#include "Sortello.Kern/Zeit.h"

#include <limits>

namespace Sortello::Kern::Zeit {

namespace {
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kTag = 86400;
} // namespace

Zeitpunkt Jetzt() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

Zeitpunkt PlusSekunden(Zeitpunkt t, int64_t s) {
    int64_t r;
    // On overflow the sign of s tells which end was passed. For example, kMax - 10 plus 20 gives
    // kMax.
    if (__builtin_add_overflow(Sekunden(t), s, &r)) r = s > 0 ? kMax : kMin;
    return AusSekunden(r);
}

Zeitpunkt PlusTage(Zeitpunkt t, int64_t tage) {
    int64_t s;
    // More than about 1.07e14 days overflows as seconds and clamps at once to the matching end.
    if (__builtin_mul_overflow(tage, kTag, &s)) return AusSekunden(tage > 0 ? kMax : kMin);
    return PlusSekunden(t, s);
}

Zeitpunkt MinusTage(Zeitpunkt t, int64_t tage) {
    // Negating kMin would overflow. Instead, kMax days plus one more day adds the same amount, and
    // both steps saturate.
    if (tage == kMin) return PlusTage(PlusTage(t, kMax), 1);
    return PlusTage(t, -tage);
}

std::optional<std::tm> Lokal(Zeitpunkt t) {
    std::time_t s = static_cast<std::time_t>(Sekunden(t));
    std::tm tm{};
    if (!localtime_r(&s, &tm)) return std::nullopt;
    return tm;
}

std::optional<std::tm> Utc(Zeitpunkt t) {
    std::time_t s = static_cast<std::time_t>(Sekunden(t));
    std::tm tm{};
    if (!gmtime_r(&s, &tm)) return std::nullopt;
    return tm;
}

std::string LokalText(Zeitpunkt t, const char* muster) {
    auto tm = Lokal(t);
    if (!tm) return {};
    char puffer[128];
    size_t n = std::strftime(puffer, sizeof puffer, muster, &*tm);
    return std::string(puffer, n);
}

std::optional<Zeitpunkt> AusLokal(int jahr, int monat, int tag, int stunde, int minute, int sekunde) {
    std::tm tm{};
    tm.tm_year = jahr - 1900;
    tm.tm_mon = monat - 1;
    tm.tm_mday = tag;
    tm.tm_hour = stunde;
    tm.tm_min = minute;
    tm.tm_sec = sekunde;
    tm.tm_isdst = -1;
    std::time_t s = mktime(&tm);
    // mktime returns -1 both on failure and for one second before the epoch, so -1 is accepted
    // only for the years around the epoch.
    if (s == static_cast<std::time_t>(-1) && !(jahr == 1969 || jahr == 1970)) return std::nullopt;
    return AusSekunden(static_cast<int64_t>(s));
}

Zeitpunkt AusUtc(int jahr, int monat, int tag, int stunde, int minute, int sekunde) {
    using namespace std::chrono;
    auto tage = sys_days{year{jahr} / month{static_cast<unsigned>(monat)} / day{static_cast<unsigned>(tag)}};
    return Zeitpunkt{duration_cast<seconds>(tage.time_since_epoch()) + hours{stunde} + minutes{minute} + seconds{sekunde}};
}

} // namespace Sortello::Kern::Zeit
