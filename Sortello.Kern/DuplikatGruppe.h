#pragma once
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Vorschlaege.h"

#include <memory>
#include <string>
#include <vector>

namespace Sortello::Kern {

// One set of files with identical content and the proposal which copies can go.
struct DuplikatGruppe {
    std::vector<FundPtr> Dateien;  // sorted by path
    std::string Hash;              // SHA-256, 64 upper-case hex digits
    // Path -> why that copy can go; copies that stay have no entry. Keys are exact paths.
    Vorschlaege Vorschlag;

    // Possible gain: per drive, all copies but the largest one.
    int64_t Moeglich() const;
};

using DuplikatGruppePtr = std::shared_ptr<DuplikatGruppe>;

} // namespace Sortello::Kern
