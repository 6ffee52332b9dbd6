#pragma once
#include <string>
#include <string_view>

namespace Sortello::Kern {

// Writes inhalt to a new temporary file in the same folder as pfad, flushes it to disk and
// renames it over pfad: readers see the old file or the whole new one, never a torn one.
// Raises a member of the Fehler family on failure and leaves no temporary file behind.
void AtomarSchreiben(const std::string& pfad, std::string_view inhalt);

} // namespace Sortello::Kern
