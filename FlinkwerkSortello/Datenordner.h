#pragma once
#include <string>

namespace Sortello::App {

// The folder where the program keeps its settings, its error log, the self-test's result
// and its sample homes.
class Datenordner final {
public:
    explicit Datenordner(std::string pfad) : Pfad(std::move(pfad)) {}
    const std::string Pfad;

    // $XDG_DATA_HOME/FlinkwerkSortello, or ~/.local/share/FlinkwerkSortello when that is
    // unset or not absolute. Not created here.
    static std::string Standard();
};

} // namespace Sortello::App
