// Trash info files: the Path= value decodes or is refused, and every path survives encoding.
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "fuzz/Fuzz.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using Sortello::Kern::Plattform::FreedesktopPapierkorb;

// Trash-info parsing and path decoding must accept or refuse any bytes without crashing. After
// that, encoding any bytes and decoding them again must return them unchanged. A minimal info file
// holding the encoded path must read back the same way, with its DeletionDate value never checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    std::string_view bytes(reinterpret_cast<const char*>(daten), groesse);
    (void)FreedesktopPapierkorb::PfadAusInfo(bytes);
    (void)FreedesktopPapierkorb::PfadDekodieren(bytes);
    const std::string kodiert = FreedesktopPapierkorb::PfadKodieren(bytes);
    auto zurueck = FreedesktopPapierkorb::PfadDekodieren(kodiert);
    SORTELLO_PRUEFE(zurueck && *zurueck == bytes);
    auto ausInfo = FreedesktopPapierkorb::PfadAusInfo("[Trash Info]\nPath=" + kodiert + "\nDeletionDate=x\n");
    SORTELLO_PRUEFE(ausInfo && *ausInfo == bytes);
    return 0;
}
