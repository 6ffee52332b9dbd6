// Property lists of phone backups and app bundles, and the dates in them.
#include "Sortello.Kern/BackupInfo.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "fuzz/Fuzz.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    std::string_view bytes(reinterpret_cast<const char*>(daten), groesse);
    auto angaben = Sortello::Kern::BackupAngabenAus(bytes);
    if (auto kennung = Sortello::Kern::Plattform::Nativ::BundleKennungAus(bytes)) SORTELLO_PRUEFE(!kennung->empty());
    (void)Sortello::Kern::IsoDatum(bytes);
    (void)angaben;
    return 0;
}
