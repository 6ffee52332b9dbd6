#pragma once
#include <QString>

#include <string>
#include <string_view>

namespace Sortello::App::Modelle::Anzeige {

// Bytes (paths, names, core texts) as text for people: invalid UTF-8 becomes U+FFFD.
QString Text(std::string_view bytes);
// The file name of a path: the part after the last "/".
std::string DateiName(std::string_view pfad);

} // namespace Sortello::App::Modelle::Anzeige
