#include "FlinkwerkSortello/Program.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> argumente(argv + 1, argv + argc);
    return Sortello::App::Program::Main(argumente);
}
