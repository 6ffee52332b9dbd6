#include "FlinkwerkSortello/Bildschirm.h"

#include <cstdlib>
#include <string_view>

namespace Sortello::App::Bildschirm {

namespace {

bool Gesetzt(const char* name) {
    const char* w = std::getenv(name);
    return w && *w;
}

// QT_QPA_PLATFORM is a ";"-separated list of "name[:options]"; Qt tries them in order.
bool OffscreenGewaehlt() {
    const char* w = std::getenv("QT_QPA_PLATFORM");
    if (!w) return false;
    std::string_view liste(w);
    while (!liste.empty()) {
        size_t ende = liste.find(';');
        std::string_view eintrag = liste.substr(0, ende);
        if (eintrag.substr(0, eintrag.find(':')) == "offscreen") return true;
        if (ende == std::string_view::npos) break;
        liste.remove_prefix(ende + 1);
    }
    return false;
}

} // namespace

bool IstKonfiguriert() {
    return Gesetzt("DISPLAY") || Gesetzt("WAYLAND_DISPLAY") || OffscreenGewaehlt();
}

} // namespace Sortello::App::Bildschirm
