#include "Sortello.Kern/Plattform/Starter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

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

// Runs one command as a child of the helper and waits for it: whether it exited with 0.
bool Gelingt(Befehl& b, char** umgebung) {
    pid_t kind = ::fork();
    if (kind == 0) Ausfuehren(b, umgebung);
    if (kind < 0) return false;
    int status = 0;
    while (::waitpid(kind, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Schliessen(int fd) {
    if (fd >= 0) ::close(fd);
}

// Waits on a thread of its own for the helper's one byte, then tells how the commands ended.
void Abwarten(int lesen, Ausgang ausgang) {
    try {
        std::thread([lesen, ausgang = std::move(ausgang)] {
            char zeichen = 0;
            ssize_t n;
            while ((n = ::read(lesen, &zeichen, 1)) < 0 && errno == EINTR) {
            }
            ::close(lesen);
            try {
                ausgang(n == 1 && zeichen == '1');
            } catch (...) {
            }
        }).detach();
    } catch (...) {
        ::close(lesen);
    }
}

} // namespace

void Loslassen(const std::vector<std::vector<std::string>>& versuche, Ausgang ausgang) {
    auto nichts = [&ausgang] {
        if (!ausgang) return;
        try {
            ausgang(false);
        } catch (...) {
        }
    };
    std::vector<Befehl> befehle;
    for (const auto& v : versuche) {
        if (v.empty()) continue;
        std::string programm = ProgrammSuchen(v[0]);
        if (programm.empty()) continue;
        befehle.push_back({std::move(programm), v, {}});
    }
    if (befehle.empty()) return nichts();
    for (auto& b : befehle) {
        for (auto& a : b.argumente) b.argv.push_back(a.data());
        b.argv.push_back(nullptr);
    }
    char** umgebung = environ;

    // The helper's answer: one byte, '1' when a command succeeded. Both ends close on exec,
    // so no command holds the pipe open; the writing end sits above the standard three.
    int rohr[2] = {-1, -1};
    if (ausgang) {
        if (::pipe2(rohr, O_CLOEXEC) != 0) return nichts();
        if (rohr[1] < 3) {
            const int hoch = ::fcntl(rohr[1], F_DUPFD_CLOEXEC, 3);
            ::close(rohr[1]);
            rohr[1] = hoch;
            if (hoch < 0) {
                ::close(rohr[0]);
                return nichts();
            }
        }
    }
    const int schreiben = rohr[1];

    pid_t mitte = ::fork();
    if (mitte < 0) {
        Schliessen(rohr[0]);
        Schliessen(rohr[1]);
        return nichts();
    }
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
        if (schreiben < 0) {
            ::close_range(3, ~0U, 0);
            for (size_t i = 0; i + 1 < befehle.size(); ++i)
                if (Gelingt(befehle[i], umgebung)) ::_exit(0);
            Ausfuehren(befehle.back(), umgebung);
        }
        if (schreiben > 3) ::close_range(3, unsigned(schreiben) - 1, 0);
        ::close_range(unsigned(schreiben) + 1, ~0U, 0);
        char antwort = '0';
        for (auto& b : befehle)
            if (Gelingt(b, umgebung)) {
                antwort = '1';
                break;
            }
        while (::write(schreiben, &antwort, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    Schliessen(rohr[1]);
    while (::waitpid(mitte, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (ausgang) Abwarten(rohr[0], std::move(ausgang));
}

} // namespace Sortello::Kern::Plattform::Starter
