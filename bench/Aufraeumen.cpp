// Clean-up benchmarks: confirmed jobs of many small old downloads moved into a real
// freedesktop Trash, all in a fresh folder below BenchOrdner() that is removed afterwards
// (home and XDG_DATA_HOME point into it, and so do the places of the lock of the user's
// clean-ups, which the jobs hold as the window's do; the machine's own are never touched):
//  - BM_Aufraeumen/120000/1: 120,000 one-byte files in one folder (target: under 60 s);
//  - BM_Aufraeumen/20000/2000: 20,000 one-byte files in 2,000 folders of one parent
//    (target: under 10 s);
//  - the small cases show how the time grows with the folder's size.
// The files lie in a subfolder of Downloads, where the project check lists every folder
// above an item. "Eintraege/s" is the rate of moved items; the run fails when an item is
// not moved. Run: bench_Aufraeumen [--benchmark_filter=120000].
#include "Baumgenerator.h"

#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Plattform/Aufraeumsperre.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "gemeinsam/Gefunden.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Sortello::Kern;
namespace fs = std::filesystem;

// Sets a variable for the scope and restores the old value.
class Variable {
public:
    Variable(const char* name, const std::string& wert) : name_(name) {
        if (const char* alt = std::getenv(name)) alt_ = alt;
        ::setenv(name, wert.c_str(), 1);
    }
    ~Variable() {
        if (alt_) ::setenv(name_.c_str(), alt_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> alt_;
};

class Temp {
public:
    Temp() {
        fs::create_directories(SortelloBench::BenchOrdner());
        std::string muster = SortelloBench::BenchOrdner() + "/aufraeumen-XXXXXX";
        if (!::mkdtemp(muster.data())) throw std::runtime_error("mkdtemp");
        pfad = muster;
    }
    ~Temp() {
        std::error_code ec;
        fs::remove_all(pfad, ec);
    }
    std::string pfad;
};

void Leere(const std::string& pfad, int64_t alter) {
    int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "x", 1) != 1) throw std::runtime_error("anlegen: " + pfad);
    struct timespec t[2] = {{static_cast<time_t>(alter), 0}, {static_cast<time_t>(alter), 0}};
    ::futimens(fd, t);
    ::close(fd);
}

void BM_Aufraeumen(benchmark::State& state) {
    const int anzahl = static_cast<int>(state.range(0));
    const int ordner = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto temp = std::make_unique<Temp>();
        Temp& tmp = *temp;
        const std::string heim = tmp.pfad + "/heim";
        Variable home("HOME", heim);
        Variable xdg("XDG_DATA_HOME", tmp.pfad + "/xdg");
        fs::create_directories(tmp.pfad + "/xdg");
        const std::string basis = heim + "/Downloads/Alt";
        const int64_t alt = 1'500'000'000;
        std::vector<std::string> pfade;
        pfade.reserve(static_cast<size_t>(anzahl));
        for (int o = 0; o < ordner; ++o) {
            const std::string hier = ordner == 1 ? basis : basis + "/o" + std::to_string(o);
            fs::create_directories(hier);
            for (int i = o; i < anzahl; i += ordner) {
                pfade.push_back(hier + "/d" + std::to_string(i) + ".zip");
                Leere(pfade.back(), alt);
            }
        }
        Plattform::LinuxDateiSystem ds;
        std::vector<Posten> posten;
        posten.reserve(pfade.size());
        for (const auto& p : pfade) posten.push_back(Posten{SortelloTest::Gefunden(ds, p), Bereich::Downloads, nullptr});
        auto auftrag = AufraeumAuftrag::Neu(std::move(posten));
        auto beweis = auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), false);
        Plattform::FreedesktopPapierkorb korb;
        Schutzregeln regeln(heim);
        state.ResumeTiming();

        // As the window runs it: under the lock of this user's clean-ups.
        Plattform::Aufraeumsperre sperre(
            Plattform::Aufraeumsperre::Sperrdateien("Aufraeumen", {tmp.pfad + "/laufzeit", heim}));
        auto bericht = Aufraeumer::InDenPapierkorb(beweis, korb, ds, regeln, nullptr, {}, &sperre);

        state.PauseTiming();
        if (bericht.Verschoben.size() != pfade.size()) {
            std::string grund = bericht.Uebersprungen.empty() ? "" : bericht.Uebersprungen.front().Grund;
            state.SkipWithError(("nicht alles verschoben: " + grund).c_str());
        }
        // Removing the tree is no part of the clean-up.
        temp.reset();
        state.ResumeTiming();
    }
    state.counters["Eintraege/s"] = benchmark::Counter(static_cast<double>(anzahl) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Aufraeumen)
    ->Args({2000, 1})
    ->Args({8000, 1})
    ->Args({2000, 200})
    ->Args({120000, 1})
    ->Args({20000, 2000})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
