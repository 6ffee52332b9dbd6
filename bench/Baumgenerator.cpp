// Builds the benchmark tree on its own, for the comparison runs with find and du:
//   bench_Baumgenerator [FOLDER [SEED [SCALE]]]
// Without a folder the tree goes where the benchmarks look for it (see BenchOrdner).
#include "Baumgenerator.h"

#include <chrono>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        SortelloBench::BaumPlan plan = SortelloBench::PlanAusUmgebung();
        if (argc > 1) plan.Wurzel = argv[1];
        if (argc > 2) plan.Saat = std::strtoull(argv[2], nullptr, 10);
        if (argc > 3) plan.Faktor = std::strtod(argv[3], nullptr);
        auto start = std::chrono::steady_clock::now();
        SortelloBench::BaumInhalt inhalt = SortelloBench::Baumgenerator(plan).Bauen();
        double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s\n%s%.1f s\n", plan.Wurzel.c_str(), inhalt.Text().c_str(), sekunden);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Baumgenerator: %s\n", e.what());
        return 1;
    }
}
