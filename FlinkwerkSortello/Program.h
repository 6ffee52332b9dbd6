#pragma once
#include <string>
#include <vector>

namespace Sortello::App::Program {

// The whole program: reads the options once, runs the self-test, the report pass or the
// windowed start, and returns the exit status. Nothing escapes: a bad option value or an
// unexpected error is said on stderr and gives 2.
int Main(const std::vector<std::string>& argumente);

} // namespace Sortello::App::Program
