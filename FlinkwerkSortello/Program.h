#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Sortello::App::Program {

// The whole program: reads the options once, runs the self-test, the report pass or the
// windowed start, and returns the exit status. Nothing escapes: a bad option value or an
// unexpected error is said on stderr and gives 2.
int Main(const std::vector<std::string>& argumente);

// The toolkit's part of the windowed mode, set by the executable (the headless library does
// not link the toolkit). It gets the arguments the command line did not take and returns the
// toolkit's exit code.
inline std::function<int(const std::vector<std::string>& fremdeArgumente)> FensterStarten;

} // namespace Sortello::App::Program
