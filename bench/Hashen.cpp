// Hashing benchmarks: the partial pass over the candidates of the generated tree, the full
// pass over a set of large identical files with the search's workers (compare with
// `openssl speed -evp sha256 -multi 4 -bytes 1048576`), and the whole duplicate phase.
// Everything is read once before it is measured, so the figures are for a warm cache.
// "Kerne" is the average number of cores busy, "Leser" the files read at once on the drive
// of the files (1 on a rotational or network drive: put $SORTELLO_BENCH_ORDNER on a
// solid-state or memory-backed drive to measure four).
#include "Baumgenerator.h"

#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Parallel.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Plattform/Speicherart.h"
#include "Sortello.Kern/Sha256.h"
#include "gemeinsam/Weiterleitend.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <memory>

namespace {

using namespace Sortello::Kern;
namespace fs = std::filesystem;

constexpr int64_t kDuplikateAb = 100'000; // the smallest duplicate size step
constexpr int kGrosseAnzahl = 16;
constexpr int64_t kGrosseGroesse = int64_t{128} << 20;

const Plattform::LinuxDateiSystem kDateiSystem;

FundPtr FundVon(const std::string& pfad, const Plattform::DateiInfo& info) {
    auto f = Fund::Aus(pfad, info);
    f->Laufwerk = "/";
    return f;
}

// Reads every candidate once, so the measurement starts with a warm cache.
void Vorwaermen(const std::vector<FundPtr>& kandidaten) {
    for (const auto& f : kandidaten) (void)Duplikate::VollerHash(*f, kDateiSystem, {});
}

// Every regular file of the generated tree from the smallest duplicate size on, as the walk
// records it.
const std::vector<FundPtr>& BaumKandidaten() {
    static const std::vector<FundPtr> kandidaten = [] {
        SortelloBench::BaumPlan plan = SortelloBench::PlanAusUmgebung();
        SortelloBench::Baumgenerator(plan).Bauen();
        std::vector<FundPtr> liste;
        for (auto it = fs::recursive_directory_iterator(plan.Wurzel); it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file(/*no link follow needed*/) || it->is_symlink()) continue;
            Plattform::DateiInfo info;
            std::string pfad = it->path().string();
            if (kDateiSystem.Info(pfad, info) && info.Art == Plattform::DateiArt::Datei && info.Groesse >= kDuplikateAb)
                liste.push_back(FundVon(pfad, info));
        }
        Vorwaermen(liste);
        return liste;
    }();
    return kandidaten;
}

// kGrosseAnzahl identical files of kGrosseGroesse bytes.
const std::vector<FundPtr>& GrosseDuplikate() {
    static const std::vector<FundPtr> dateien = [] {
        std::string ordner = SortelloBench::BenchOrdner() + "/grosse-duplikate";
        fs::create_directories(ordner);
        std::vector<char> block(1 << 20);
        SortelloBench::Zufall zufall(42);
        for (std::size_t i = 0; i < block.size(); i += 8) {
            uint64_t w = zufall.Naechste();
            std::memcpy(block.data() + i, &w, 8);
        }
        std::vector<FundPtr> liste;
        for (int k = 0; k < kGrosseAnzahl; ++k) {
            std::string pfad = ordner + "/kopie-" + std::to_string(k) + ".bin";
            Plattform::DateiInfo info;
            if (!kDateiSystem.Info(pfad, info) || info.Groesse != kGrosseGroesse) {
                std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
                for (int64_t n = 0; n < kGrosseGroesse; n += static_cast<int64_t>(block.size())) {
                    block[0] = static_cast<char>(n >> 20); // no two blocks alike
                    aus.write(block.data(), static_cast<std::streamsize>(block.size()));
                }
                if (!aus.flush()) throw std::runtime_error("kann nicht schreiben: " + pfad);
                aus.close();
                kDateiSystem.Info(pfad, info);
            }
            liste.push_back(FundVon(pfad, info));
        }
        Vorwaermen(liste);
        return liste;
    }();
    return dateien;
}

int64_t Summe(const std::vector<FundPtr>& liste, int64_t jeDateiHoechstens = INT64_MAX) {
    int64_t s = 0;
    for (const auto& f : liste) s += std::min(f->Groesse, jeDateiHoechstens);
    return s;
}

// The partial hash of every candidate of the tree, one after the other.
void BM_TeilHash(benchmark::State& state) {
    const auto& kandidaten = BaumKandidaten();
    for (auto _ : state)
        for (const auto& f : kandidaten) benchmark::DoNotOptimize(Duplikate::TeilHash(*f, kDateiSystem));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kandidaten.size()));
    state.SetBytesProcessed(state.iterations() * Summe(kandidaten, 49'152));
    state.counters["Dateien"] = static_cast<double>(kandidaten.size());
}
BENCHMARK(BM_TeilHash)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full hash of one large file on one thread.
void BM_VollerHashEinArbeiter(benchmark::State& state) {
    const auto& datei = *GrosseDuplikate().front();
    for (auto _ : state) benchmark::DoNotOptimize(Duplikate::VollerHash(datei, kDateiSystem, {}));
    state.SetBytesProcessed(state.iterations() * datei.Groesse);
}
BENCHMARK(BM_VollerHashEinArbeiter)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of the whole process (all threads), in seconds.
double ProzessCpu() {
    struct rusage r {};
    ::getrusage(RUSAGE_SELF, &r);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(r.ru_utime) + s(r.ru_stime);
}

// Cores busy on average over the timed loop, and the readers the drive of the files gets.
struct Auslastung {
    double cpu = ProzessCpu();
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    void Eintragen(benchmark::State& state, const std::vector<FundPtr>& dateien) const {
        double wand = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["Kerne"] = wand > 0 ? (ProzessCpu() - cpu) / wand : 0;
        if (!dateien.empty())
            state.counters["Leser"] =
                Plattform::Speicherart::Leser(Plattform::Speicherart::ArtVon(dateien.front()->Geraet));
    }
};

// The duplicate search over large identical files: almost all of it is the full pass with
// the search's workers.
void BM_FindenGrosseDuplikate(benchmark::State& state) {
    const auto& dateien = GrosseDuplikate();
    int32_t klon = 0;
    Auslastung auslastung;
    for (auto _ : state) {
        auto gruppen = Duplikate::Finden(dateien, kDateiSystem, "/nirgends", {}, {}, klon);
        if (gruppen.size() != 1 || gruppen[0]->Dateien.size() != dateien.size()) state.SkipWithError("falsche Gruppen");
    }
    auslastung.Eintragen(state, dateien);
    state.SetBytesProcessed(state.iterations() * Summe(dateien));
}
BENCHMARK(BM_FindenGrosseDuplikate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The whole duplicate phase over the tree's candidates.
void BM_FindenBaum(benchmark::State& state) {
    const auto& kandidaten = BaumKandidaten();
    int32_t klon = 0;
    std::size_t gruppen = 0;
    Auslastung auslastung;
    for (auto _ : state) gruppen = Duplikate::Finden(kandidaten, kDateiSystem, "/nirgends", {}, {}, klon).size();
    auslastung.Eintragen(state, kandidaten);
    state.counters["Kandidaten"] = static_cast<double>(kandidaten.size());
    state.counters["Gruppen"] = static_cast<double>(gruppen);
}
BENCHMARK(BM_FindenBaum)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scheduling alone, independent of free cores: 400 sets of 2 to 5 copies, and every check
// before a read waits 1 ms as a slow drive would. Argument 0 hashes group after group, each
// with its own pool of up to four (as before), 1 the whole phase through the one pool.
// "Auslastung" is the share of the time four readers were waiting on the drive. The view
// declares no capability, so every check before a read asks Info.
std::shared_ptr<const Plattform::IDateiSystem> WartendeSicht() {
    auto sicht = std::make_shared<SortelloTest::Gemeinsam::Weiterleitend>();
    sicht->BeiInfo = [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    sicht->AndereFaehigkeiten = Plattform::IDateiSystem::Faehigkeiten{};
    return sicht;
}

const std::vector<FundPtr>& KleineSaetze() {
    static const std::vector<FundPtr> dateien = [] {
        std::string ordner = SortelloBench::BenchOrdner() + "/kleine-saetze";
        fs::create_directories(ordner);
        SortelloBench::Zufall zufall(7);
        std::vector<FundPtr> liste;
        for (int satz = 0; satz < 400; ++satz) {
            std::string inhalt(static_cast<std::size_t>(70'000 + satz), static_cast<char>('a' + satz % 26));
            inhalt[0] = static_cast<char>(satz);
            const int kopien = static_cast<int>(zufall.Zwischen(2, 5));
            for (int k = 0; k < kopien; ++k) {
                std::string pfad = ordner + "/s" + std::to_string(satz) + "-" + std::to_string(k);
                Plattform::DateiInfo info;
                if (!kDateiSystem.Info(pfad, info) || info.Groesse != static_cast<int64_t>(inhalt.size())) {
                    std::ofstream(pfad, std::ios::binary | std::ios::trunc) << inhalt;
                    kDateiSystem.Info(pfad, info);
                }
                liste.push_back(FundVon(pfad, info));
            }
        }
        return liste;
    }();
    return dateien;
}

// The earlier order: every size group and every partial group a pool of its own.
std::size_t GruppeFuerGruppe(const std::vector<FundPtr>& dateien, const Plattform::IDateiSystem& ds) {
    std::map<int64_t, std::vector<FundPtr>> nachGroesse;
    for (const auto& f : dateien) nachGroesse[f->Groesse].push_back(f);
    std::vector<std::vector<FundPtr>> teil;
    for (const auto& eintrag : nachGroesse) {
        const auto& liste = eintrag.second;
        std::vector<std::optional<std::string>> h(liste.size());
        ParallelFuerJedes(liste.size(), kMaxArbeiter, {}, [&](std::size_t i) { h[i] = Duplikate::TeilHash(*liste[i], ds); });
        std::map<std::string, std::vector<FundPtr>> g;
        for (std::size_t i = 0; i < liste.size(); ++i)
            if (h[i]) g[*h[i]].push_back(liste[i]);
        for (auto& e : g)
            if (e.second.size() > 1) teil.push_back(e.second);
    }
    std::size_t gruppen = 0;
    for (const auto& liste : teil) {
        std::vector<std::optional<std::string>> h(liste.size());
        ParallelFuerJedes(liste.size(), kMaxArbeiter, {}, [&](std::size_t i) { h[i] = Duplikate::VollerHash(*liste[i], ds, {}); });
        std::map<std::string, int> g;
        for (const auto& x : h)
            if (x) ++g[*x];
        for (const auto& e : g) gruppen += e.second > 1;
    }
    return gruppen;
}

void BM_PlanWartend(benchmark::State& state) {
    const auto& dateien = KleineSaetze();
    const auto wartend = WartendeSicht();
    const Plattform::IDateiSystem& sicht = *wartend;
    std::size_t gruppen = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            gruppen = GruppeFuerGruppe(dateien, sicht);
        } else {
            int32_t klon = 0;
            gruppen = Duplikate::Finden(dateien, sicht, "/nirgends", {}, {}, klon, [](int64_t) { return kMaxArbeiter; }).size();
        }
    }
    const double wand = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Two checks per file (partial and full pass), 1 ms each.
    const double warten = static_cast<double>(state.iterations()) * 2.0 * static_cast<double>(dateien.size()) * 1e-3;
    state.counters["Auslastung"] = warten / (wand * kMaxArbeiter);
    state.counters["Gruppen"] = static_cast<double>(gruppen);
    state.counters["Dateien"] = static_cast<double>(dateien.size());
}
BENCHMARK(BM_PlanWartend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// SHA-256 alone over a buffer in memory, per thread: the ceiling for the figures above.
void BM_Sha256ImSpeicher(benchmark::State& state) {
    std::vector<unsigned char> puffer(1 << 20, 0x5A);
    Sha256 sha;
    for (auto _ : state) {
        sha.Neu();
        sha.Dazu(puffer.data(), puffer.size());
        benchmark::DoNotOptimize(sha.HexText());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(puffer.size()));
}
BENCHMARK(BM_Sha256ImSpeicher)->Threads(1)->Threads(kMaxArbeiter)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
