#pragma once
#include <optional>
#include <string>
#include <vector>

namespace Sortello::App {

// The start values of the windowed mode: written by Program::Main before the window
// starts, read by the window's start-up, never changed afterwards.
struct Startoptionen {
    // Data folder given with --daten; none = the default folder.
    static inline std::optional<std::string> Ordner;
    // Sample home given with --testheim; none = the user's real home.
    static inline std::optional<std::string> Testheim;
    // Folders given with --nur, in command-line order; none when none was given.
    static inline std::optional<std::vector<std::string>> NurOrdner;
};

} // namespace Sortello::App
