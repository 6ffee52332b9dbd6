#include "Sortello.Kern/DuplikatGruppe.h"

#include <algorithm>
#include <map>

namespace Sortello::Kern {

int64_t DuplikatGruppe::Moeglich() const {
    struct Summe {
        int64_t alle = 0;
        int64_t groesste = 0;
    };
    std::map<std::string_view, Summe> jeLaufwerk;
    for (const auto& f : Dateien) {
        auto& s = jeLaufwerk[f->Laufwerk];
        s.alle += f->Frei;
        s.groesste = std::max(s.groesste, f->Frei);
    }
    int64_t gesamt = 0;
    for (const auto& [laufwerk, s] : jeLaufwerk) gesamt += s.alle - s.groesste;
    return gesamt;
}

} // namespace Sortello::Kern
