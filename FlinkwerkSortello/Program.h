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

// Whether a sample home may be made in ordner (--testheim): it is missing, or nothing in it
// is the user's. Empty folders are nothing, and neither is the data folder, which the start
// may just have made inside it (found by what it is, not by its spelling); a file of any
// kind, a hidden one and a link too, is the user's, as is a folder that cannot be read. Links
// are never followed. Throws for a path that is no folder or cannot be read itself.
bool OhneEigenes(const std::string& ordner, const std::string& datenordner);

} // namespace Sortello::App::Program
