#pragma once
#include <string>

namespace Sortello::App::Rechner {

// The operating system as the kernel describes itself: "Linux <release> <version>".
std::string Systembeschreibung();

// The processor architecture of this process, as the report heads name it ("X64" for
// x86-64, "Arm64", "X86", "Arm").
std::string Architektur();

} // namespace Sortello::App::Rechner
