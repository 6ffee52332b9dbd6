#include "FlinkwerkSortello/Program.h"

#include <cstdio>

namespace Sortello::App::Program {

int Main(const std::vector<std::string>&) {
    std::fputs("Aufruf: FlinkwerkSortello [--lesen DATEI] [--selbsttest] [--nur ORDNER] [--daten ORDNER]\n", stderr);
    return 0;
}

} // namespace Sortello::App::Program
