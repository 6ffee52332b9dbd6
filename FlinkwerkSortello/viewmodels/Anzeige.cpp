#include "FlinkwerkSortello/viewmodels/Anzeige.h"

#include "Sortello.Kern/Text.h"

namespace Sortello::App::Modelle::Anzeige {

QString Text(std::string_view bytes) {
    if (Kern::Text::IstGueltigesUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    std::string gut = Kern::Text::GueltigesUtf8(bytes);
    return QString::fromUtf8(gut.data(), static_cast<qsizetype>(gut.size()));
}

std::string DateiName(std::string_view pfad) {
    auto p = pfad.rfind('/');
    return std::string(p == std::string_view::npos ? pfad : pfad.substr(p + 1));
}

} // namespace Sortello::App::Modelle::Anzeige
