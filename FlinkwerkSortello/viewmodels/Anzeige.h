#pragma once
#include <QString>

#include <string>
#include <string_view>

namespace Sortello::App::Modelle::Anzeige {

// Bytes (paths, names, core texts) as text for people, as the report shows them: invalid
// UTF-8 becomes U+FFFD, control characters and bidirectional marks show as "\u" escapes, so
// no name can break its line or reorder what stands around it. Every text the view models
// build from outside data passes through here.
QString Text(std::string_view bytes);
// The file name of a path: the part after the last "/".
std::string DateiName(std::string_view pfad);

} // namespace Sortello::App::Modelle::Anzeige
