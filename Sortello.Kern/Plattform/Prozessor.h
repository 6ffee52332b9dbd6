#pragma once

namespace Sortello::Kern::Plattform::Prozessor {

// Whether the program runs translated for another processor; never on Linux.
bool LaeuftUeberRosetta();

} // namespace Sortello::Kern::Plattform::Prozessor
