#include "Sortello.Kern/Plattform/Starter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace Sortello::Kern::Plattform::Starter {

std::string ProgrammSuchen(const std::string& name) {
    auto ausfuehrbar = [](const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return ausfuehrbar(name) ? name : std::string();
    const char* umgebung = std::getenv("PATH");
    std::string pfade = umgebung && *umgebung ? umgebung : "/usr/local/bin:/usr/bin:/bin";
    size_t i = 0;
    while (i <= pfade.size()) {
        size_t j = pfade.find(':', i);
        if (j == std::string::npos) j = pfade.size();
        std::string ordner = pfade.substr(i, j - i);
        // Only absolute entries: an empty or relative one would mean the current folder.
        if (!ordner.empty() && ordner[0] == '/') {
            std::string p = ordner + "/" + name;
            if (ausfuehrbar(p)) return p;
        }
        i = j + 1;
    }
    return {};
}

namespace {

// Everything the helper needs, prepared before fork: after fork only async-signal-safe
// calls are allowed.
struct Befehl {
    std::string programm;
    std::vector<std::string> argumente;
    std::vector<char*> argv;
};

[[noreturn]] void Ausfuehren(Befehl& b, char** umgebung) {
    ::execve(b.programm.c_str(), b.argv.data(), umgebung);
    ::_exit(127);
}

} // namespace

void Loslassen(const std::vector<std::vector<std::string>>& versuche) {
    std::vector<Befehl> befehle;
    for (const auto& v : versuche) {
        if (v.empty()) continue;
        std::string programm = ProgrammSuchen(v[0]);
        if (programm.empty()) continue;
        befehle.push_back({std::move(programm), v, {}});
    }
    if (befehle.empty()) return;
    for (auto& b : befehle) {
        for (auto& a : b.argumente) b.argv.push_back(a.data());
        b.argv.push_back(nullptr);
    }
    char** umgebung = environ;

    pid_t mitte = ::fork();
    if (mitte < 0) return;
    if (mitte == 0) {
        // The middle process leaves at once; its child belongs to init from then on and is
        // reaped there, so nothing here ever waits for the desktop.
        pid_t helfer = ::fork();
        if (helfer != 0) ::_exit(0);
        ::setsid();
        sigset_t leer;
        sigemptyset(&leer);
        ::sigprocmask(SIG_SETMASK, &leer, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != 0) {
            ::dup2(null, 0);
            ::close(null);
        }
        ::close_range(3, ~0U, 0);
        for (size_t i = 0; i + 1 < befehle.size(); ++i) {
            pid_t kind = ::fork();
            if (kind == 0) Ausfuehren(befehle[i], umgebung);
            if (kind < 0) continue;
            int status = 0;
            while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ::_exit(0);
        }
        Ausfuehren(befehle.back(), umgebung);
    }
    while (::waitpid(mitte, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace Sortello::Kern::Plattform::Starter
