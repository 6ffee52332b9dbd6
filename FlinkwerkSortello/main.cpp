#include "FlinkwerkSortello/Program.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        std::vector<std::string> argumente(argv + 1, argv + argc);
        return Sortello::App::Program::Main(argumente);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FlinkwerkSortello: Unerwarteter Fehler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "FlinkwerkSortello: Unerwarteter Fehler.\n");
    }
    return 2;
}
