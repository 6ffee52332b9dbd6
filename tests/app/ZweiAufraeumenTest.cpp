// Two windows of one user clean up one home at the same moment, each a process of its own
// started differently: whatever their environments, they take turns, so every duplicate pair
// keeps a copy.
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace SortelloTest;

namespace {

bool Da(const std::string& pfad) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(pfad, ec));
}

// One probe (a window's clean-up without a screen) as a process: its lock places moved onto
// this test program's, this environment with the changes applied (none = unset), the gate's
// reading end as fd 3 and the ready pipe's writing end as fd 4.
pid_t ProbeStarten(const Sperrorte& orte, const std::vector<std::string>& argumente,
                   const std::map<std::string, std::optional<std::string>>& aenderungen, int tor, int bereit,
                   const std::string& ausgabe) {
    std::map<std::string, std::string> werte;
    for (char** e = environ; *e; ++e) {
        const std::string s(*e);
        if (const size_t gleich = s.find('='); gleich != std::string::npos) werte[s.substr(0, gleich)] = s.substr(gleich + 1);
    }
    for (const auto& [name, wert] : aenderungen) {
        if (wert) werte[name] = *wert;
        else werte.erase(name);
    }
    std::vector<std::string> env, argv{SORTELLO_AUFRAEUMPROBE};
    for (const auto& [name, wert] : werte) env.push_back(name + "=" + wert);
    argv.insert(argv.end(), argumente.begin(), argumente.end());
    argv.insert(argv.end(), {"4", "3"});
    std::vector<char*> argvZ, envZ;
    for (auto& a : argv) argvZ.push_back(a.data());
    argvZ.push_back(nullptr);
    for (auto& e : env) envZ.push_back(e.data());
    envZ.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t kind = ::fork();
    if (kind != 0) return kind;
    // Out of the way first, so no dup2 below closes another of them.
    const int aus = ::open(ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int t = ::fcntl(tor, F_DUPFD_CLOEXEC, 100), b = ::fcntl(bereit, F_DUPFD_CLOEXEC, 100);
    if (aus < 0 || t < 0 || b < 0 || ::dup2(t, 3) < 0 || ::dup2(b, 4) < 0 || ::dup2(aus, 1) < 0 || ::dup2(aus, 2) < 0)
        ::_exit(120);
    ::close_range(5, ~0U, 0);
    if (!orte.Umleiten()) ::_exit(121);
    ::execve(argvZ[0], argvZ.data(), envZ.data());
    ::_exit(122);
}

} // namespace

// Two clean-ups of one home with 200 duplicate pairs: one process ticks the proposed copies,
// the other the kept ones, and both confirm at once. The second is started as another login
// would start it (its own runtime and data folders), and with SORTELLO_SPERRWURZEL set, which
// once moved the lock's places: the program reads no variable of its own, so both lock at the
// places of the user id, and one copy of every pair stays.
TEST(ZweiAufraeumen, JedesPaarBehaeltEineKopie) {
    SORTELLO_BRAUCHT_EIGENE_SPERRORTE();
    TempOrdner t;
    const std::string heim = t / "heim";
    constexpr int kPaare = 200;
    auto pfad = [&](int i, int kopie) {
        return heim + (kopie == 0 ? "/Dokumente/p" : "/Ablage/p") + std::to_string(i) + "/bericht.txt";
    };
    // Large enough to be offered: what frees next to nothing is not.
    for (int i = 0; i < kPaare; ++i) {
        const std::string inhalt = Zufallsbytes(100'000, static_cast<uint32_t>(i));
        for (int kopie = 0; kopie < 2; ++kopie) SchreibeDatei(pfad(i, kopie), inhalt);
    }
    for (int k = 0; k < 2; ++k) {
        // Duplicates of every size count.
        SchreibeDatei(t / ("daten" + std::to_string(k) + "/Einstellungen.json"), "{\"DuplikateAb\": 1}");
        MachOrdner(t / ("xdg" + std::to_string(k)));
        MachOrdner(t / ("laufzeit" + std::to_string(k)));
    }
    MachOrdner(t / "woanders");

    const Sperrorte orte;
    ASSERT_TRUE(orte.Moeglich()) << orte.Warum();
    int tor[2], bereit[2];
    ASSERT_EQ(::pipe2(tor, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(bereit, O_CLOEXEC), 0);
    std::vector<pid_t> kinder;
    const char* arten[] = {"vorschlag", "behalten"};
    for (int k = 0; k < 2; ++k) {
        std::map<std::string, std::optional<std::string>> umgebung{
            {"HOME", heim},
            {"XDG_DATA_HOME", t / ("xdg" + std::to_string(k))},
            {"XDG_RUNTIME_DIR", t / ("laufzeit" + std::to_string(k))},
            {"SORTELLO_SPERRWURZEL", std::nullopt}};
        if (k == 1) umgebung["SORTELLO_SPERRWURZEL"] = t / "woanders";
        kinder.push_back(ProbeStarten(orte, {heim, t / ("daten" + std::to_string(k)), arten[k]}, umgebung, tor[0],
                                      bereit[1], t / ("ausgabe" + std::to_string(k))));
        ASSERT_GT(kinder.back(), 0);
    }
    ::close(tor[0]);
    ::close(bereit[1]);
    // Both have their confirmation open; then both confirm.
    int fertig = 0;
    for (int i = 0; i < 2; ++i) {
        pollfd p{bereit[0], POLLIN, 0};
        char c;
        if (::poll(&p, 1, 60000) == 1 && ::read(bereit[0], &c, 1) == 1) ++fertig;
    }
    ::close(tor[1]);
    ::close(bereit[0]);
    if (fertig < 2)
        for (pid_t kind : kinder) ::kill(kind, SIGKILL);
    for (int k = 0; k < 2; ++k) {
        int status = 0;
        while (::waitpid(kinder[static_cast<size_t>(k)], &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << arten[k] << ": " << LiesDatei(t / ("ausgabe" + std::to_string(k)));
    }
    ASSERT_EQ(fertig, 2);

    int beideWeg = 0, beideDa = 0;
    for (int i = 0; i < kPaare; ++i) {
        const bool a = Da(pfad(i, 0)), b = Da(pfad(i, 1));
        beideWeg += !a && !b;
        beideDa += a && b;
    }
    EXPECT_EQ(beideWeg, 0) << "Paare ohne Kopie, von " << kPaare;
    // The one that came second found no other copy of anything it ticked.
    EXPECT_EQ(beideDa, 0);
    EXPECT_EQ(ZahlDerEintraege(t / "woanders"), 0u);
}
