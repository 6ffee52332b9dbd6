#pragma once
// Reading XML property lists from files we do not control (app bundles, phone backups).
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace Sortello::Kern::Plist {

// Deepest element nesting accepted. Real property lists stay far below; a deeper file is
// treated as unreadable, so no later walk over it can run out of stack.
inline constexpr int kHoechstTiefe = 256;

// Parses the bytes into dok (no DTD is loaded, nothing is fetched, no entity beyond the five
// predefined ones is expanded). False when they are no well-formed XML or nest deeper than
// kHoechstTiefe.
bool Laden(pugi::xml_document& dok, std::string_view bytes);

// All character data inside the element, in document order, collected without recursion.
std::string Text(const pugi::xml_node& knoten);

} // namespace Sortello::Kern::Plist
