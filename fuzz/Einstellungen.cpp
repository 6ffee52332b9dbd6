// The settings file: any bytes load or are refused; what loads survives a save and a load.
#include "Sortello.Kern/Einstellungen.h"
#include "fuzz/Fuzz.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    std::string_view bytes(reinterpret_cast<const char*>(daten), groesse);
    auto e = Sortello::Kern::Einstellungen::AusBytes(bytes);
    if (!e) return 0;
    const std::string text = e->JsonText();
    auto wieder = Sortello::Kern::Einstellungen::AusBytes(text);
    SORTELLO_PRUEFE(wieder && *wieder == *e);
    SORTELLO_PRUEFE(wieder->JsonText() == text);
    return 0;
}
