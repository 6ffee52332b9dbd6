#pragma once
// Hands a command to the desktop: started directly (no shell, each argument on its own),
// never waited for, and never left as a zombie.
#include <functional>
#include <string>
#include <vector>

namespace Sortello::Kern::Plattform::Starter {

// How the commands ended: true when one of them exited with status 0.
using Ausgang = std::function<void(bool gelungen)>;

// Runs the commands one after another in a detached helper process, until one exits with
// status 0. Each command is its program (looked up in PATH when it has no "/") followed by
// its arguments. Commands whose program cannot be found are left out. Returns at once;
// errors are ignored.
//
// Without ausgang the last command replaces the helper. With it, the helper waits for each
// command and tells how they ended, and ausgang is called once with that: on a thread of its
// own, or at once when none of the programs can be found or nothing could be started. It is
// not called when the end cannot be learned (no thread to wait for it).
void Loslassen(const std::vector<std::vector<std::string>>& versuche, Ausgang ausgang = {});

// The full path of a program as found in PATH (or the default path); none when it is not
// there or not executable.
std::string ProgrammSuchen(const std::string& name);

} // namespace Sortello::Kern::Plattform::Starter
