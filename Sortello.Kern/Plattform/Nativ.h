#pragma once
// Plain functions over the Linux system calls the services use.
#include "Sortello.Kern/Zeit.h"

#include <string>

namespace Sortello::Kern::Plattform::Nativ {

// Linux file systems keep no "date added": setting it is not possible and reports false.
bool SetzeHinzugefuegt(const std::string& pfad, Zeitpunkt zeit);

} // namespace Sortello::Kern::Plattform::Nativ
