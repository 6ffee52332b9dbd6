#pragma once
#include <optional>
#include <string>

namespace Sortello::Kern::Plattform::Programmort {

// Whether the program runs from an application bundle ("….app/Contents/MacOS/…") that lies
// neither in /Applications nor in the home's Applications (ignoring case). A program not in
// a bundle, as always on Linux, is not outside.
bool AusserhalbProgramme(const std::string& programm, const std::string& heim);

// The path of the running executable; none when it cannot be read.
std::optional<std::string> EigenerPfad();

} // namespace Sortello::Kern::Plattform::Programmort
