#pragma once
// Runs the built program as a real process with a controlled environment.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace SortelloTest {

struct Prozess {
    int Code = -1;  // exit status; -1 when it did not exit normally
    std::string Aus;
    std::string Fehler;
};

// Starts SORTELLO_PROGRAMM with the arguments in the folder ordner, its lock places moved onto
// the test program's (Sperrorte; throws where that cannot be done, see
// SORTELLO_BRAUCHT_EIGENE_SPERRORTE). The environment is this process's, without any display
// variables, with the changes applied (none = unset).
// Standard input is /dev/null. A run that takes longer than the limit is killed. With
// offeneDateien the program starts as after "ulimit -n" in a fresh shell: descriptors 0 to 2
// only, and none numbered from that limit on.
Prozess Starte(const std::vector<std::string>& argumente, const std::string& ordner,
               const std::map<std::string, std::optional<std::string>>& umgebung, int sekundenHoechstens = 600,
               std::optional<unsigned> offeneDateien = std::nullopt);

} // namespace SortelloTest
