#include "FlinkwerkSortello/App.h"
#include "FlinkwerkSortello/Program.h"

#include <malloc.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Large blocks (the search's lists, the hashing tables) always come from the system and go
    // back to it when freed. By default glibc raises this threshold once such a block is freed
    // and keeps the later ones in a heap that does not shrink, which costs a large search
    // several MiB at its peak.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    try {
        const std::string programm = argc > 0 ? argv[0] : "FlinkwerkSortello";
        Sortello::App::Program::FensterStarten = [&programm](const std::vector<std::string>& fremde) {
            return Sortello::App::App::Laufen(programm, fremde);
        };
        std::vector<std::string> argumente(argv + (argc > 0 ? 1 : 0), argv + argc);
        return Sortello::App::Program::Main(argumente);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FlinkwerkSortello: Unerwarteter Fehler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "FlinkwerkSortello: Unerwarteter Fehler.\n");
    }
    return 2;
}
