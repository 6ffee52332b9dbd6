#pragma once
// Listing folders and reading small files without following links we did not ask for.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Sortello::Kern::Plattform::Ordner {

struct Eintrag {
    std::string Name;
    bool IstOrdner = false; // a real folder, not a link to one
};

// Every entry directly in the folder, hidden ones included, in file-system order, never
// "." or "..". A symbolic link to a folder is refused (as no folder) unless folgen is set.
// Raises ZugriffVerweigert, DateiFehlt or IoFehler.
std::vector<Eintrag> Eintraege(const std::string& ordner, bool folgen = false);
std::vector<std::string> Namen(const std::string& ordner, bool folgen = false);

// The content of a regular file of at most maxBytes, opened without following a link and
// without blocking on a FIFO; none on any error or when the file is larger.
std::optional<std::string> KleineDatei(const std::string& pfad, std::size_t maxBytes);

} // namespace Sortello::Kern::Plattform::Ordner
