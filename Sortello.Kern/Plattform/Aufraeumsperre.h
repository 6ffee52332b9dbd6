#pragma once
// One clean-up at a time for each user: every instance takes the same lock for a whole
// clean-up job, so one instance's check for a remaining other copy and its move never
// interleave with another's (two windows each moving a different copy of one pair would
// otherwise both find the other copy still there).
//
// The lock is an flock on one file of the user: "FlinkwerkSortello-Aufraeumen.lock" in
// $XDG_RUNTIME_DIR when that is a folder of the user, else "Aufraeumen.lock" in the default
// data folder ($XDG_DATA_HOME/FlinkwerkSortello), never in a data folder chosen with
// --daten, which a second instance would not share. The kernel drops the lock with the
// process, so a crashed instance never leaves it taken.
#include <functional>
#include <stop_token>
#include <string>

namespace Sortello::Kern::Plattform {

class Aufraeumsperre {
public:
    // The lock file of this user, as above.
    static std::string StandardPfad();
    // A lock file of this user that every instance shares, whatever its data folder:
    // "FlinkwerkSortello-<name>.lock" in $XDG_RUNTIME_DIR when that is a folder of the user,
    // else "<name>.lock" in the default data folder.
    static std::string Sperrdatei(const std::string& name);

    explicit Aufraeumsperre(std::string pfad = StandardPfad());
    ~Aufraeumsperre();
    Aufraeumsperre(const Aufraeumsperre&) = delete;
    Aufraeumsperre& operator=(const Aufraeumsperre&) = delete;

    // Takes the lock, waiting as long as another clean-up holds it. When it has to wait,
    // wartet(true) is called once before and wartet(false) once after the wait. False when
    // stop was requested before the lock was had. The file is opened without following a
    // link, made with mode 0600, and must be a regular file of this user; else ZugriffVerweigert
    // or IoFehler, as when it cannot be made.
    bool Nehmen(std::stop_token stop = {}, const std::function<void(bool)>& wartet = nullptr);
    // Gives the lock back (also done when the object goes).
    void Freigeben();
    bool Gehalten() const { return fd_ >= 0; }
    const std::string& Pfad() const { return pfad_; }

private:
    std::string pfad_;
    int fd_ = -1;
};

} // namespace Sortello::Kern::Plattform
