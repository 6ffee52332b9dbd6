#pragma once
// Paths are raw bytes, absolute and lexically normal wherever they enter the system.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sortello::Kern::Pfad {

// True when p is absolute and has no "//", no "." or ".." segment, no trailing "/" and no
// NUL byte (the root "/" itself is normal). A NUL would end the path early in every system
// call, so the text would name another item than the one the system touches.
bool IstNormal(std::string_view p);

// The normal form of p. A relative p is taken relative to basis (which must be absolute;
// without one a relative path gives none). ".." above the root stays at the root.
// An empty p, or one holding a NUL byte, gives none.
std::optional<std::string> Normalisieren(std::string_view p, std::string_view basis = {});

// The key that decides whether two paths name the same item: exact on Linux, whose file
// systems tell Foto.jpg from foto.jpg.
inline const std::string& Schluessel(const std::string& p) { return p; }
inline bool Gleich(std::string_view a, std::string_view b) { return a == b; }

// a joined with b by exactly one "/" (b relative).
std::string Verbinden(std::string_view a, std::string_view b);
// Last component ("" for "/").
std::string_view Name(std::string_view p);
// Parent folder of a normal path ("/" for "/x", none for "/").
std::optional<std::string> Eltern(std::string_view p);
// Extension from the last "." of the name on, without the dot; "" when the name has no
// dot or only a leading one.
std::string_view Endung(std::string_view name);
// p split at "/". Teile keeps empty parts ("" is one empty part, "a//b" three parts);
// Segmente drops them and also splits at every other character in trenner.
std::vector<std::string_view> Teile(std::string_view p);
std::vector<std::string_view> Segmente(std::string_view p, std::string_view trenner = "/");
// Whether p lies inside basis or is basis (exact, by whole components).
bool IstInnerhalb(std::string_view p, std::string_view basis);
// Same, but strictly below.
bool IstUnterhalb(std::string_view p, std::string_view basis);

} // namespace Sortello::Kern::Pfad
