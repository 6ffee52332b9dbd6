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

// What reading a small file found.
struct KleinerInhalt {
    enum class Art { Gelesen, KeineDatei, ZuGross };
    Art Ergebnis = Art::KeineDatei;
    std::string Bytes; // only when Gelesen
};

// The content of a regular file of at most maxBytes, opened without following a link and
// without blocking on a FIFO. KeineDatei when no regular file is there (missing, a link, a
// folder, a device or pipe); ZuGross when it holds more, also when it grows past maxBytes
// while being read. Other failures raise ZugriffVerweigert, DateiFehlt or IoFehler.
KleinerInhalt KleineDateiLesen(const std::string& pfad, std::size_t maxBytes);

// The same content, or none for anything but a regular file of at most maxBytes that could
// be read.
std::optional<std::string> KleineDatei(const std::string& pfad, std::size_t maxBytes);

} // namespace Sortello::Kern::Plattform::Ordner
