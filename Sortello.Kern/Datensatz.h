#pragma once
// The text form of records: "Name { Feld = Wert, ... }".
#include "Sortello.Kern/Zeit.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

namespace Sortello::Kern::Datensatz {

inline std::string Wert(const std::string& s) { return s; }
inline std::string Wert(const char* s) { return s; }
inline std::string Wert(bool b) { return b ? "True" : "False"; }
// The shortest text that reads back as the same number, with "." whatever the locale.
inline std::string Wert(double d) {
    char puffer[32];
    auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, d);
    (void)fehler; // 32 characters hold every double
    return std::string(puffer, ende);
}
template <typename T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
std::string Wert(T v) { return std::to_string(v); }
template <typename T>
    requires std::is_enum_v<T>
std::string Wert(T v) { return std::to_string(static_cast<std::underlying_type_t<T>>(v)); }
inline std::string Wert(Zeitpunkt t) { return Zeit::LokalText(t, "%d.%m.%Y %H:%M:%S"); }
template <typename T>
std::string Wert(const std::optional<T>& o) { return o ? Wert(*o) : std::string(); }

// Collects fields in declaration order.
class Bauer {
public:
    // Appended, not name + " { ": GCC 12 at -O2 reports a false -Warray-bounds for that temporary.
    explicit Bauer(const char* name) : text_(name) { text_ += " { "; }
    template <typename T>
    Bauer& Feld(const char* name, const T& wert) {
        if (!erstes_) text_ += ", ";
        erstes_ = false;
        text_ += name;
        text_ += " = ";
        text_ += Wert(wert);
        return *this;
    }
    std::string Ende() const { return text_ + " }"; }

private:
    std::string text_;
    bool erstes_ = true;
};

} // namespace Sortello::Kern::Datensatz
