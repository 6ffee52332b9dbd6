#pragma once
#include <string>
#include <vector>

namespace Sortello::App::Program {

// The whole program: reads the options, picks the mode and returns the exit code.
int Main(const std::vector<std::string>& argumente);

} // namespace Sortello::App::Program
