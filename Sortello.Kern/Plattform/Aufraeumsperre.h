#pragma once
// One clean-up at a time for each user: every instance takes the same lock for a whole
// clean-up job, so one instance's check for a remaining other copy and its move never
// interleave with another's (two windows each moving a different copy of one pair would
// otherwise both find the other copy still there).
//
// The lock is an flock on files of the user, found from the user id alone, never from the
// environment (two processes of one user started differently, by su, ssh or another
// desktop, share it): "FlinkwerkSortello-<name>.lock" in the user's runtime folder
// "/run/user/<uid>" while that is a real folder of the user that nobody else may write to,
// and always "<name>.lock" in ".local/share/FlinkwerkSortello" of the account's home from
// the password database. A runtime folder that comes or goes between two starts (a login
// session beginning later) must not split the lock, so a job holds every place that is
// there, the home's first. The kernel drops the lock with the process, so a crashed
// instance never leaves it taken.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Sortello::Kern::Plattform {

// Defined by the test programs only: a folder of theirs that stands in for "/" for the lock
// places, or none for the real ones. The program has no definition of it, so nothing moves
// its places, and what they are follows from the user id alone.
[[gnu::weak]] std::optional<std::string> TestSperrwurzel();

class Aufraeumsperre {
public:
    // Where the lock files of this user lie.
    struct Orte {
        // The folder holding each user's runtime folder, named by the user id.
        std::string LaufzeitWurzel = "/run/user";
        // The home of the account in the password database; none when there is no account.
        std::optional<std::string> Kontoheim;
        // The places of this process's user: "/run/user" and the account's home. In a test
        // program both lie below the folder TestSperrwurzel names.
        static Orte Standard();
    };

    // The lock files for a lock of this name, in the order they are taken: the home's, then
    // the runtime folder's when there is one. Every instance of the user shares them,
    // whatever its data folder or environment.
    static std::vector<std::string> Sperrdateien(const std::string& name, const Orte& orte = Orte::Standard());
    // The lock files of the clean-up.
    static std::vector<std::string> StandardPfade();

    explicit Aufraeumsperre(std::vector<std::string> pfade = StandardPfade());
    explicit Aufraeumsperre(std::string pfad);
    ~Aufraeumsperre();
    Aufraeumsperre(const Aufraeumsperre&) = delete;
    Aufraeumsperre& operator=(const Aufraeumsperre&) = delete;

    // Takes the lock on every file in order, waiting as long as another clean-up holds one.
    // When it has to wait, wartet(true) is called once before and wartet(false) once after
    // the wait. False (and nothing held) when stop was requested before the lock was had.
    // Each file is opened without following a link, made with mode 0600, and must be a
    // regular file of this user; else ZugriffVerweigert or IoFehler. A file that cannot be
    // made (a home that cannot be written) is done without while another one is held;
    // without any, the error of the first is raised.
    bool Nehmen(std::stop_token stop = {}, const std::function<void(bool)>& wartet = nullptr);
    // Gives the lock back (also done when the object goes).
    void Freigeben();
    bool Gehalten() const { return !fds_.empty(); }
    const std::vector<std::string>& Pfade() const { return pfade_; }

private:
    std::vector<std::string> pfade_;
    std::vector<int> fds_;
};

} // namespace Sortello::Kern::Plattform
