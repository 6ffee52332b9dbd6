#pragma once
// Hands a command to the desktop: started directly (no shell, each argument on its own),
// never waited for, and never left as a zombie.
#include <string>
#include <vector>

namespace Sortello::Kern::Plattform::Starter {

// Runs the commands one after another in a detached helper process, until one exits with
// status 0; the last one replaces the helper. Each command is its program (looked up in
// PATH when it has no "/") followed by its arguments. Commands whose program cannot be
// found are left out. Returns at once; errors are ignored.
void Loslassen(const std::vector<std::vector<std::string>>& versuche);

// The full path of a program as found in PATH (or the default path); none when it is not
// there or not executable.
std::string ProgrammSuchen(const std::string& name);

} // namespace Sortello::Kern::Plattform::Starter
