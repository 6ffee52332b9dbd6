/*
 * Checks whether the executable lies in an application bundle outside both Applications folders,
 * and reads the executable's own path from /proc/self/exe.
 */
#include "Sortello.Kern/Plattform/Programmort.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"

#include <unistd.h>

#include <climits>

namespace Sortello::Kern::Plattform::Programmort {

bool AusserhalbProgramme(const std::string& programm, const std::string& heim) {
    if (programm.empty()) return false;
    constexpr std::string_view kInBundle = ".app/Contents/MacOS/";
    size_t k = Text::FindeOhneFall(programm, kInBundle);
    if (k == std::string::npos) return false;
    // k + 4 keeps ".app". For example, "/Users/u/Downloads/X.app/Contents/MacOS/X" yields the
    // bundle "/Users/u/Downloads/X.app", which starts with neither prefix.
    std::string_view bundle = std::string_view(programm).substr(0, k + 4);
    return !Text::BeginntOhneFall(bundle, "/Applications/") &&
           !Text::BeginntOhneFall(bundle, Pfad::Verbinden(heim, "Applications") + "/");
}

std::optional<std::string> EigenerPfad() {
    char puffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", puffer, sizeof puffer);
    // readlink adds no terminator and truncates silently, so a result that fills the whole buffer
    // is treated as unreadable.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof puffer) return std::nullopt;
    return std::string(puffer, static_cast<size_t>(n));
}

} // namespace Sortello::Kern::Plattform::Programmort
