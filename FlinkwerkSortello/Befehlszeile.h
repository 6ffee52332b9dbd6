#pragma once
#include <optional>
#include <string>
#include <vector>

namespace Sortello::App {

// The options as typed, read once from left to right. Values are raw; the program makes
// paths absolute only for the options the chosen mode uses.
struct Befehlszeile {
    bool Selbsttest = false;
    bool Gross = false;
    std::optional<std::string> Lesen;
    std::optional<std::string> Daten;
    std::optional<std::string> Ergebnis;
    std::optional<std::string> Testheim;
    std::vector<std::string> Nur;

    // Options are whole arguments, compared exactly; anything else is skipped. A value
    // option takes the next argument whatever it looks like; standing last it is ignored.
    // A later value replaces an earlier one, except for --nur, whose values accumulate.
    // The arguments it skipped go to fremde, in order (the toolkit sees only those).
    static Befehlszeile Lies(const std::vector<std::string>& argumente, std::vector<std::string>* fremde = nullptr);

    bool operator==(const Befehlszeile&) const = default;
};

} // namespace Sortello::App
