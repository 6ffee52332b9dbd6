// Path normal form, and the escaping of any name shown to people.
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"
#include "fuzz/Fuzz.h"
#include "tests/gemeinsam/Entziffern.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Pfad = Sortello::Kern::Pfad;
namespace Text = Sortello::Kern::Text;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    std::string_view p(reinterpret_cast<const char*>(daten), groesse);
    for (std::string_view basis : {std::string_view(), std::string_view("/home/anna")}) {
        auto n = Pfad::Normalisieren(p, basis);
        if (!n) continue;
        SORTELLO_PRUEFE(Pfad::IstNormal(*n));
        SORTELLO_PRUEFE(Pfad::Normalisieren(*n) == n);
        if (Pfad::IstNormal(p)) SORTELLO_PRUEFE(*n == p);
    }
    const std::string gezeigt = Text::Sichtbar(p);
    SORTELLO_PRUEFE(Text::IstGueltigesUtf8(gezeigt));
    // The quick check and the escaping agree, and nothing invisible is left.
    SORTELLO_PRUEFE(Text::IstSchonSichtbar(p) == (gezeigt == p));
    SORTELLO_PRUEFE(Text::OhneUnsichtbares(gezeigt));
    // What is shown reads back as the name (broken bytes as U+FFFD): no two names look alike.
    SORTELLO_PRUEFE(SortelloTest::Entziffert(gezeigt) == Text::GueltigesUtf8(p));
    for (size_t i = 0; i < gezeigt.size(); ++i) {
        auto c = static_cast<unsigned char>(gezeigt[i]);
        SORTELLO_PRUEFE(c >= 0x20 && c != 0x7F);
        SORTELLO_PRUEFE(!(c == 0xC2 && i + 1 < gezeigt.size() && static_cast<unsigned char>(gezeigt[i + 1]) <= 0x9F));
    }
    return 0;
}
