#include "Sortello.Kern/Plattform/Nativ.h"

namespace Sortello::Kern::Plattform::Nativ {

bool SetzeHinzugefuegt(const std::string&, Zeitpunkt) { return false; }

} // namespace Sortello::Kern::Plattform::Nativ
