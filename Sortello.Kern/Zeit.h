#pragma once
// Stored times are whole UTC seconds; age arithmetic saturates instead of overflowing.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace Sortello::Kern {

using Zeitpunkt = std::chrono::sys_seconds;
using Dauer = std::chrono::steady_clock::duration;

// A file time exactly as the file system keeps it (seconds not clamped, nanoseconds kept).
// Only for telling two states of an item apart: two writes within one second differ here.
struct GenaueZeit {
    int64_t Sekunden = 0;
    int64_t Nanosekunden = 0;
    bool operator==(const GenaueZeit&) const = default;
};

// An optional time in the room of one time: the earliest time there is stands for none (a
// time given as exactly that moves one second later). Reads like a std::optional<Zeitpunkt>.
class OptionalerZeitpunkt {
public:
    constexpr OptionalerZeitpunkt() = default;
    constexpr OptionalerZeitpunkt(std::nullopt_t) {}
    constexpr OptionalerZeitpunkt(Zeitpunkt t) : t_(t == Keiner() ? t + std::chrono::seconds(1) : t) {}
    constexpr OptionalerZeitpunkt(const std::optional<Zeitpunkt>& t) {
        if (t) *this = OptionalerZeitpunkt(*t);
    }

    constexpr bool has_value() const { return t_ != Keiner(); }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr Zeitpunkt operator*() const { return t_; }
    constexpr Zeitpunkt value_or(Zeitpunkt sonst) const { return has_value() ? t_ : sonst; }
    constexpr void reset() { t_ = Keiner(); }
    constexpr operator std::optional<Zeitpunkt>() const {
        return has_value() ? std::optional<Zeitpunkt>(t_) : std::nullopt;
    }

    friend constexpr bool operator==(OptionalerZeitpunkt a, OptionalerZeitpunkt b) { return a.t_ == b.t_; }
    friend constexpr bool operator==(OptionalerZeitpunkt a, const std::optional<Zeitpunkt>& b) {
        return a == OptionalerZeitpunkt(b);
    }
    friend constexpr bool operator==(OptionalerZeitpunkt a, Zeitpunkt b) { return a.has_value() && a.t_ == b; }

private:
    static constexpr Zeitpunkt Keiner() { return Zeitpunkt::min(); }
    Zeitpunkt t_ = Keiner();
};

namespace Zeit {

constexpr Zeitpunkt Epoche() { return Zeitpunkt{}; }
// The current time, cut to whole seconds.
Zeitpunkt Jetzt();

// Seconds since the epoch, saturating to the 64-bit range.
constexpr Zeitpunkt AusSekunden(int64_t s) { return Zeitpunkt{std::chrono::seconds{s}}; }
constexpr int64_t Sekunden(Zeitpunkt t) { return t.time_since_epoch().count(); }

// t plus / minus so many days; the result saturates at the ends of the 64-bit range.
Zeitpunkt PlusTage(Zeitpunkt t, int64_t tage);
Zeitpunkt MinusTage(Zeitpunkt t, int64_t tage);
// t plus / minus so many seconds, saturating.
Zeitpunkt PlusSekunden(Zeitpunkt t, int64_t sekunden);

// Local broken-down time (localtime_r); none when t lies outside what the C library handles.
std::optional<std::tm> Lokal(Zeitpunkt t);
// strftime of the local time of t; the empty text when t cannot be converted.
std::string LokalText(Zeitpunkt t, const char* muster);
// UTC broken-down time (gmtime_r); none when out of range.
std::optional<std::tm> Utc(Zeitpunkt t);
// The UTC time of a local time given by its parts (mktime; DST decided by the system).
std::optional<Zeitpunkt> AusLokal(int jahr, int monat, int tag, int stunde = 0, int minute = 0, int sekunde = 0);
// The UTC time of a UTC calendar time.
Zeitpunkt AusUtc(int jahr, int monat, int tag, int stunde = 0, int minute = 0, int sekunde = 0);

} // namespace Zeit
} // namespace Sortello::Kern
