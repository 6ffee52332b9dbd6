// The mount table: each mount point once, absolute, in normal form when it could be made so.
#include "Sortello.Kern/Plattform/Mounts.h"
#include "fuzz/Fuzz.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    std::string_view text(reinterpret_cast<const char*>(daten), groesse);
    std::set<std::string> gesehen;
    for (const auto& m : Sortello::Kern::Plattform::Mounts::Lesen(text)) {
        SORTELLO_PRUEFE(!m.Pfad.empty() && m.Pfad[0] == '/');
        SORTELLO_PRUEFE(gesehen.insert(m.Pfad).second);
        (void)m.Sichtbar();
        (void)m.KannHaengen();
    }
    return 0;
}
