// Reading the mount table: every point mounted twice, the second round backwards, so the
// rule "the last line of a point wins" has work to do on every line. The fitted complexity
// shows whether reading stays linear in the number of lines.
#include "Sortello.Kern/Plattform/Mounts.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Tabelle(int punkte) {
    std::string t;
    auto zeile = [&](int i, const char* typ) {
        t += std::to_string(100 + i) + " 22 8:1 / /mnt/p" + std::to_string(i) + " rw - " + typ + " /dev/x rw\n";
    };
    for (int i = 0; i < punkte; ++i) zeile(i, "ext4");
    for (int i = punkte - 1; i >= 0; --i) zeile(i, "xfs");
    return t;
}

void BM_UeberlagerteMountpunkte(benchmark::State& state) {
    const std::string text = Tabelle(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Sortello::Kern::Plattform::Mounts::Lesen(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UeberlagerteMountpunkte)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
