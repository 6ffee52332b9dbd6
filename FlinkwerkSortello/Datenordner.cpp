#include "FlinkwerkSortello/Datenordner.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Umgebung.h"

#include <cstdlib>

namespace Sortello::App {

std::string Datenordner::Standard() {
    namespace KP = Kern::Pfad;
    // The base directory spec: a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string basis;
    if (xdg && xdg[0] == '/')
        basis = xdg;
    else
        basis = KP::Verbinden(Kern::Plattform::EchtesHeim(), ".local/share");
    auto normal = KP::Normalisieren(KP::Verbinden(basis, "FlinkwerkSortello"));
    return normal ? *normal : KP::Verbinden(basis, "FlinkwerkSortello");
}

} // namespace Sortello::App
