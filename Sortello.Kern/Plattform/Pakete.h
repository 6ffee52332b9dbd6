#pragma once
#include <string_view>

namespace Sortello::Kern::Plattform::Pakete {

// Whether the name ends in one of the package extensions (case-blind).
bool IstPaketEndung(std::string_view name);

} // namespace Sortello::Kern::Plattform::Pakete
