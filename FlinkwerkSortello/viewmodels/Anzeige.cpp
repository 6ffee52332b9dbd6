/*
 * Turns raw bytes into text for display and takes a file name from a path.
 */
#include "FlinkwerkSortello/viewmodels/Anzeige.h"

#include "Sortello.Kern/Text.h"

namespace Sortello::App::Modelle::Anzeige {

QString Text(std::string_view bytes) {
    // Bytes that need no escaping skip the copy and are decoded straight from UTF-8.
    if (Kern::Text::IstSchonSichtbar(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::string sichtbar = Kern::Text::Sichtbar(bytes);
    return QString::fromUtf8(sichtbar.data(), static_cast<qsizetype>(sichtbar.size()));
}

std::string DateiName(std::string_view pfad) {
    auto p = pfad.rfind('/');
    // With no slash the whole path is returned; a trailing slash gives an empty name.
    return std::string(p == std::string_view::npos ? pfad : pfad.substr(p + 1));
}

} // namespace Sortello::App::Modelle::Anzeige
