/*
 * Starts the built program as a child process for a test and returns its exit code and everything
 * it wrote to standard output and standard error. The environment is rebuilt from this process's
 * own: display variables are dropped, the caller's changes are laid over it, and names set to none
 * are left out. After fork, the child points its standard streams at /dev/null and two files in a
 * temporary folder, and redirects its lock places through Sperrorte. It can also close descriptors
 * from 3 upward and lower its open-file limit before exec. The parent polls until the child ends
 * or the time limit passes, then reads both files.
 */
#include "ProzessHilfe.h"

#include "gemeinsam/TestHilfen.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace SortelloTest {

Prozess Starte(const std::vector<std::string>& argumente, const std::string& ordner,
               const std::map<std::string, std::optional<std::string>>& umgebung, int sekundenHoechstens,
               std::optional<unsigned> offeneDateien) {
    TempOrdner ausgabe;
    const std::string aus = ausgabe / "aus", fehler = ausgabe / "fehler";

    std::map<std::string, std::optional<std::string>> werte;
    for (char** e = environ; *e; ++e) {
        std::string s(*e);
        size_t gleich = s.find('=');
        // Entries without '=' are skipped, and a later entry with the same name overwrites an
        // earlier one.
        if (gleich != std::string::npos) werte[s.substr(0, gleich)] = s.substr(gleich + 1);
    }
    for (const char* anzeige : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) werte.erase(anzeige);
    // A none value still overrides an inherited one here and is then skipped when env is built,
    // which unsets the variable.
    for (const auto& [name, wert] : umgebung) werte[name] = wert;
    std::vector<std::string> env;
    for (const auto& [name, wert] : werte)
        if (wert) env.push_back(name + "=" + *wert);

    std::vector<std::string> argv{SORTELLO_PROGRAMM};
    argv.insert(argv.end(), argumente.begin(), argumente.end());
    std::vector<char*> argvZ, envZ;
    // argvZ and envZ point into the strings of argv and env, so neither vector may change before
    // execve.
    for (auto& a : argv) argvZ.push_back(a.data());
    argvZ.push_back(nullptr);
    for (auto& e : env) envZ.push_back(e.data());
    envZ.push_back(nullptr);

    // The program takes its locks at the real places of this user; they are moved onto the
    // test program's for it.
    const Sperrorte orte;
    if (!orte.Moeglich()) throw std::runtime_error("Die Orte der Sperren lassen sich nicht umleiten: " + orte.Warum());
    // This exit code marks a failed redirection; the parent also matches the exact stderr text so
    // that a program exiting 125 on its own is not mistaken for it.
    constexpr int kNichtUmgeleitet = 125;
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        int ein = ::open("/dev/null", O_RDONLY);
        int a = ::open(aus.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int f = ::open(fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit code 127 stands for any setup failure before exec, including a failed exec itself.
        if (ein < 0 || a < 0 || f < 0 || ::chdir(ordner.c_str()) != 0) ::_exit(127);
        ::dup2(ein, 0);
        ::dup2(a, 1);
        ::dup2(f, 2);
        if (!orte.Umleiten()) {
            constexpr char kText[] = "Sperrorte nicht umgeleitet\n";
            (void)!::write(2, kText, sizeof kText - 1);
            ::_exit(kNichtUmgeleitet);
        }
        if (offeneDateien) {
            ::close_range(3, ~0U, 0);
            rlimit r{};
            ::getrlimit(RLIMIT_NOFILE, &r);
            r.rlim_cur = *offeneDateien;
            if (::setrlimit(RLIMIT_NOFILE, &r) != 0) ::_exit(127);
        }
        ::execve(argvZ[0], argvZ.data(), envZ.data());
        ::_exit(127);
    }
    int status = 0;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekundenHoechstens);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > ende) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Prozess p;
    // A child killed at the limit ended by signal, so WIFEXITED is false and Code becomes -1.
    p.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    p.Aus = LiesDatei(aus);
    p.Fehler = LiesDatei(fehler);
    if (p.Code == kNichtUmgeleitet && p.Fehler == "Sperrorte nicht umgeleitet\n")
        throw std::runtime_error("Ohne eigenen Mount-Namensraum nähme das Programm seine Sperren im echten Heimordner; "
                                 "nicht gestartet (SORTELLO_BRAUCHT_EIGENE_SPERRORTE fehlt im Test)");
    return p;
}

} // namespace SortelloTest
