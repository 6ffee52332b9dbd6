/*
 * Forwards the question to Nativ::UeberRosetta and returns its answer unchanged.
 */
#include "Sortello.Kern/Plattform/Prozessor.h"

#include "Sortello.Kern/Plattform/Nativ.h"

namespace Sortello::Kern::Plattform::Prozessor {

bool LaeuftUeberRosetta() { return Nativ::UeberRosetta(); }

} // namespace Sortello::Kern::Plattform::Prozessor
