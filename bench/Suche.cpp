// Search benchmarks over the generated home-like tree (warm cache):
//  - BM_Durchgehen: the walk of the tree as the home folder, against
//    `find ROOT -printf '%s %i\n' >/dev/null` on the same tree in the same run (entries per
//    second; the counter "Anteil" is the walk's rate divided by find's, best run of each);
//  - BM_GanzeSuche: the whole search of the tree (walk, caches and leftovers, duplicates);
//  - BM_SpeicherMillion: the walk of 1,000,000 small files that are not kept, with the
//    process's peak resident size (run it alone for a clean figure:
//    bench_Suche --benchmark_filter=SpeicherMillion);
//  - BM_VieleKleine: 200,000 one-byte files in two duplicate sets with DuplikateAb at 1 byte,
//    walk and duplicate phase timed apart, with the peak resident size (run it alone:
//    bench_Suche --benchmark_filter=VieleKleine).
#include "Baumgenerator.h"

#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Suche.h"
#include "gemeinsam/Weiterleitend.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

// Handed to posix_spawnp so the find child starts with this process's environment unchanged.
extern char** environ;

namespace {

using namespace Sortello::Kern;
using Clock = std::chrono::steady_clock;

// A drive list holding only the root volume as one internal ext4 drive, with both figures from
// Platz at zero, so the search sees a single drive.
class NurStartvolume : public Plattform::ILaufwerke {
public:
    std::vector<Plattform::Laufwerk> Alle() override {
        return {Plattform::Laufwerk{"/", "Dieser Mac", Plattform::LaufwerkArt::Intern, false, "ext4", 0, 0}};
    }
    std::pair<int64_t, int64_t> Platz(const std::string&) override { return {0, 0}; }
};

// Every app question comes back empty or false. SystemNamen hands out a reference, so the empty
// set is kept as a member that lives as long as the object, not as a temporary.
class KeineApps : public Plattform::IApps {
public:
    std::vector<std::string> Pfade(const std::string&) override { return {}; }
    std::optional<std::string> Name(const std::string&) override { return std::nullopt; }
    bool HerstellerInstalliert(const std::string&) override { return false; }
    const std::unordered_set<std::string>& SystemNamen() override { return namen_; }

private:
    std::unordered_set<std::string> namen_;
};

// The given file system and heim go into the environment, the two stubs supply drives and apps,
// and the second and fifth slots stay null.
Plattform::Umgebung UmgebungFuer(const std::string& heim, std::shared_ptr<Plattform::IDateiSystem> dateien) {
    return {std::move(dateien), nullptr, std::make_shared<NurStartvolume>(), std::make_shared<KeineApps>(), nullptr, heim};
}

const std::string& Baum() {
    // The lambda runs once per process, so the tree is built and announced once, however many
    // benchmarks ask for it.
    static const std::string wurzel = [] {
        // The Trash the search measures lies beside the tree, never the real user's.
        ::setenv("XDG_DATA_HOME", (SortelloBench::BenchOrdner() + "/daten").c_str(), 1);
        // The plan comes from the environment and is built on every process start; the root it
        // names is what every benchmark here walks.
        auto plan = SortelloBench::PlanAusUmgebung();
        auto inhalt = SortelloBench::Baumgenerator(plan).Bauen();
        // The counts go to stderr, so they stay out of the benchmark table on stdout.
        std::fprintf(stderr, "Baum %s: %lld Dateien, %lld Ordner\n", plan.Wurzel.c_str(),
                     static_cast<long long>(inhalt.Dateien), static_cast<long long>(inhalt.Ordner));
        return plan.Wurzel;
    }();
    return wurzel;
}

// Runs find over the tree with its output to /dev/null; the wall time in seconds.
double FindSekunden(const std::string& wurzel) {
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    // The child's stdout is reopened on /dev/null, so find still formats and writes every line,
    // but nothing reaches a terminal or a file.
    posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0);
    std::string w = wurzel;
    // posix_spawnp takes non-const char*, so the arguments live in writable arrays rather than
    // string literals.
    char format[] = "%s %i\n";
    char name[] = "find";
    char printf[] = "-printf";
    char* argumente[] = {name, w.data(), printf, format, nullptr};
    // The clock spans spawning, the whole walk and waitpid, so process start-up is part of find's
    // figure.
    auto start = Clock::now();
    pid_t pid;
    // If find cannot be started, the result is -1 and nothing is waited on.
    if (posix_spawnp(&pid, "find", &aktionen, nullptr, argumente, environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&aktionen);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The number of entries find reports for the tree (the root included): one byte each.
int64_t FindEintraege(const std::string& wurzel) {
    // rohr[0] is the read end, rohr[1] the write end.
    int rohr[2];
    // Without a pipe no entries are counted and 0 is returned.
    if (::pipe(rohr) != 0) return 0;
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    // The child's stdout becomes the pipe's write end.
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
    // The child drops the read end, so the parent holds the only reader.
    posix_spawn_file_actions_addclose(&aktionen, rohr[0]);
    std::string w = wurzel;
    // The format prints one byte per entry, so the bytes read equal the entries: a root holding
    // two files yields "xxx", 3 bytes, 3 entries.
    char format[] = "x";
    char name[] = "find";
    char printf[] = "-printf";
    char* argumente[] = {name, w.data(), printf, format, nullptr};
    pid_t pid;
    int64_t n = 0;
    // The parent must close its own write end first; otherwise read never sees end-of-file after
    // find exits and the loop blocks forever.
    if (posix_spawnp(&pid, "find", &aktionen, nullptr, argumente, environ) == 0) {
        ::close(rohr[1]);
        // The output is only counted, never stored, so one 64 KiB buffer serves the whole read
        // loop.
        char puffer[65536];
        ssize_t r;
        while ((r = ::read(rohr[0], puffer, sizeof puffer)) > 0) n += r;
        int status = 0;
        ::waitpid(pid, &status, 0);
    } else {
        ::close(rohr[1]);
    }
    ::close(rohr[0]);
    posix_spawn_file_actions_destroy(&aktionen);
    return n;
}

// The entry count comes from one untimed walk through a counting wrapper. The ten timed walks then
// use the real LinuxDateiSystem, and find is timed afterwards on the same tree.
void BM_Durchgehen(benchmark::State& state) {
    const std::string& wurzel = Baum();
    const Suche::Wurzel heim{wurzel, "/", "", false};
    Einstellungen einstellungen;
    // Warm the cache with both.
    FindSekunden(wurzel);
    // The entries whose facts were asked for are counted in a walk of their own, so the timed
    // walks go through this machine's own view alone.
    int64_t eintraege = 0;
    {
        // Relaxed ordering is enough, because only the total is read, after Durchgehen has
        // returned.
        std::atomic<int64_t> infos{0};
        auto zaehlend = std::make_shared<SortelloTest::Gemeinsam::Weiterleitend>();
        zaehlend->BeiInfo = [&infos](const std::string&) { infos.fetch_add(1, std::memory_order_relaxed); };
        Suche suche(UmgebungFuer(wurzel, zaehlend), einstellungen);
        Suchergebnis ergebnis;
        std::vector<FundPtr> kandidaten;
        suche.Durchgehen(heim, ergebnis, kandidaten, {}, {});
        eintraege = infos.load();
    }
    // One file system object is shared by all the timed iterations; each iteration still builds a
    // fresh Suche.
    auto dateien = std::make_shared<Plattform::LinuxDateiSystem>();
    // The start value of 1e9 seconds makes the first real time win the min.
    double besteSuche = 1e9;
    int64_t behalten = 0;
    for (auto _ : state) {
        Suche suche(UmgebungFuer(wurzel, dateien), einstellungen);
        Suchergebnis ergebnis;
        std::vector<FundPtr> kandidaten;
        auto start = Clock::now();
        suche.Durchgehen(heim, ergebnis, kandidaten, {}, {});
        besteSuche = std::min(besteSuche, std::chrono::duration<double>(Clock::now() - start).count());
        // Only the last iteration's count survives the loop.
        behalten = static_cast<int64_t>(kandidaten.size() + ergebnis.Downloads.size() + ergebnis.Installer.size());
    }
    double besteFind = 1e9;
    // find gets five runs, and the fastest counts, matching the best-of-ten for the walk.
    for (int i = 0; i < 5; ++i) besteFind = std::min(besteFind, FindSekunden(wurzel));
    const int64_t findEintraege = FindEintraege(wurzel);
    // Example: 100,000 entries in a best time of 0.5 s give 200,000 entries/s. If find lists
    // 100,001 entries in 0.25 s, that is 400,004/s, and Anteil is about 0.5.
    const double sucheRate = static_cast<double>(eintraege) / besteSuche;
    const double findRate = static_cast<double>(findEintraege) / besteFind;
    state.counters["Eintraege"] = static_cast<double>(eintraege);
    state.counters["Behalten"] = static_cast<double>(behalten);
    state.counters["Suche_Eintraege_s"] = sucheRate;
    state.counters["find_Eintraege"] = static_cast<double>(findEintraege);
    state.counters["find_Eintraege_s"] = findRate;
    state.counters["Anteil"] = sucheRate / findRate;
    state.counters["Suche_s"] = besteSuche;
    state.counters["find_s"] = besteFind;
}
BENCHMARK(BM_Durchgehen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_GanzeSuche(benchmark::State& state) {
    const std::string& wurzel = Baum();
    auto dateien = std::make_shared<Plattform::LinuxDateiSystem>();
    SuchergebnisPtr ergebnis;
    for (auto _ : state) {
        Suche suche(UmgebungFuer(wurzel, dateien), Einstellungen{});
        // NurHeim is set on each fresh Suche before Laufen.
        suche.NurHeim = true;
        ergebnis = suche.Laufen({}, {});
    }
    // The counters come from the last iteration's result; the fixed three iterations guarantee
    // ergebnis is set.
    state.counters["Dateien"] = static_cast<double>(ergebnis->Dateien);
    state.counters["Duplikatgruppen"] = static_cast<double>(ergebnis->Duplikate.size());
    state.counters["Gross"] = static_cast<double>(ergebnis->Gross.size());
    state.counters["Downloads"] = static_cast<double>(ergebnis->Downloads.size() + ergebnis->Installer.size());
    state.counters["CachesUndReste"] = static_cast<double>(ergebnis->CachesUndReste.size());
}
BENCHMARK(BM_GanzeSuche)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 1,000,000 one-byte files in 1,000 folders, made once.
const std::string& MillionBaum() {
    // 10 folders × 100 parts × 1,000 notes give the 1,000,000 files. mkdir results are ignored, so
    // leftovers from an earlier run are simply reused.
    static const std::string wurzel = [] {
        const std::string w = SortelloBench::BenchOrdner() + "/million";
        const std::string marke = w + "/.sortello-million";
        // The marker is written only after every file exists, so a build that was cut short is
        // redone on the next run.
        if (::access(marke.c_str(), F_OK) == 0) return w;
        ::mkdir(SortelloBench::BenchOrdner().c_str(), 0755);
        ::mkdir(w.c_str(), 0755);
        ::mkdir((w + "/Documents").c_str(), 0755);
        char pfad[256];
        for (int a = 0; a < 10; ++a) {
            std::snprintf(pfad, sizeof pfad, "%s/Documents/ordner-%d", w.c_str(), a);
            ::mkdir(pfad, 0755);
            for (int b = 0; b < 100; ++b) {
                std::snprintf(pfad, sizeof pfad, "%s/Documents/ordner-%d/teil-%02d", w.c_str(), a, b);
                ::mkdir(pfad, 0755);
                for (int c = 0; c < 1000; ++c) {
                    std::snprintf(pfad, sizeof pfad, "%s/Documents/ordner-%d/teil-%02d/notiz-%04d.txt", w.c_str(), a, b, c);
                    // O_NOFOLLOW makes open fail, and the build throw, rather than write through a
                    // symlink found at the path.
                    int fd = ::open(pfad, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
                    if (fd < 0 || ::write(fd, "x", 1) != 1) throw std::runtime_error(std::string("kann nicht schreiben: ") + pfad);
                    ::close(fd);
                }
            }
        }
        int fd = ::open(marke.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ::close(fd);
        return w;
    }();
    return wurzel;
}

void BM_SpeicherMillion(benchmark::State& state) {
    const std::string& wurzel = MillionBaum();
    auto dateien = std::make_shared<Plattform::LinuxDateiSystem>();
    int64_t gezaehlt = 0;
    std::size_t behalten = 0;
    for (auto _ : state) {
        Suche suche(UmgebungFuer(wurzel, dateien), Einstellungen{});
        Suchergebnis ergebnis;
        std::vector<FundPtr> kandidaten;
        suche.Durchgehen({wurzel, "/", "", false}, ergebnis, kandidaten, {}, {});
        // Dateien counts every file the walk saw; Behalten counts only what it kept.
        gezaehlt = suche.Dateien();
        behalten = kandidaten.size() + ergebnis.Gross.size() + ergebnis.Downloads.size() + ergebnis.Installer.size();
    }
    struct rusage nutzung {};
    ::getrusage(RUSAGE_SELF, &nutzung);
    state.counters["Dateien"] = static_cast<double>(gezaehlt);
    state.counters["Behalten"] = static_cast<double>(behalten);
    // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB; the figure is the peak of the
    // whole process, which is why the header says to run this alone.
    state.counters["Spitze_MiB"] = static_cast<double>(nutzung.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_SpeicherMillion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 200,000 one-byte files in 20 folders, every second one "a", the others "b": two duplicate
// sets of 100,000, made once.
const std::string& KleinBaum() {
    static const std::string wurzel = [] {
        const std::string w = SortelloBench::BenchOrdner() + "/viele-kleine";
        const std::string marke = w + "/.sortello-viele-kleine";
        if (::access(marke.c_str(), F_OK) == 0) return w;
        ::mkdir(SortelloBench::BenchOrdner().c_str(), 0755);
        ::mkdir(w.c_str(), 0755);
        ::mkdir((w + "/Documents").c_str(), 0755);
        char pfad[256];
        for (int a = 0; a < 20; ++a) {
            std::snprintf(pfad, sizeof pfad, "%s/Documents/teil-%02d", w.c_str(), a);
            ::mkdir(pfad, 0755);
            for (int c = 0; c < 10'000; ++c) {
                std::snprintf(pfad, sizeof pfad, "%s/Documents/teil-%02d/notiz-%05d.txt", w.c_str(), a, c);
                int fd = ::open(pfad, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
                // Odd c gets "a" and even c gets "b": 5,000 of each per folder, and with 20
                // folders two sets of 100,000.
                if (fd < 0 || ::write(fd, c % 2 ? "a" : "b", 1) != 1)
                    throw std::runtime_error(std::string("kann nicht schreiben: ") + pfad);
                ::close(fd);
            }
        }
        int fd = ::open(marke.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ::close(fd);
        return w;
    }();
    return wurzel;
}

void BM_VieleKleine(benchmark::State& state) {
    const std::string& wurzel = KleinBaum();
    auto dateien = std::make_shared<Plattform::LinuxDateiSystem>();
    Einstellungen einstellungen;
    // A threshold of 1 byte makes every one-byte file a duplicate candidate.
    einstellungen.DuplikateAb = 1;
    double durchgehen = 0, finden = 0;
    std::size_t gruppen = 0, vorschlaege = 0;
    for (auto _ : state) {
        Suche suche(UmgebungFuer(wurzel, dateien), einstellungen);
        Suchergebnis ergebnis;
        std::vector<FundPtr> kandidaten;
        auto start = Clock::now();
        suche.Durchgehen({wurzel, "/", "", false}, ergebnis, kandidaten, {}, {});
        // The mitte timestamp splits the walk from the duplicate phase, so each gets its own
        // figure.
        auto mitte = Clock::now();
        int32_t klon = 0;
        // Finden runs on the plain file system with the tree root as its third argument, over the
        // candidates the walk just collected.
        auto g = Duplikate::Finden(kandidaten, *dateien, wurzel, {}, {}, klon);
        auto ende = Clock::now();
        durchgehen = std::chrono::duration<double>(mitte - start).count();
        finden = std::chrono::duration<double>(ende - mitte).count();
        gruppen = g.size();
        // The reset keeps proposals from adding up across iterations.
        vorschlaege = 0;
        for (const auto& x : g) vorschlaege += x->Vorschlag.size();
    }
    struct rusage nutzung {};
    ::getrusage(RUSAGE_SELF, &nutzung);
    state.counters["Durchgehen_s"] = durchgehen;
    state.counters["Finden_s"] = finden;
    state.counters["Gruppen"] = static_cast<double>(gruppen);
    state.counters["Vorschlaege"] = static_cast<double>(vorschlaege);
    state.counters["Spitze_MiB"] = static_cast<double>(nutzung.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_VieleKleine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

// BENCHMARK_MAIN supplies main, which parses flags such as --benchmark_filter and runs the
// registered benchmarks.
BENCHMARK_MAIN();
