#include "gemeinsam/TestHilfen.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <linux/fs.h>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>

#include "Sortello.Kern/Plattform/Aufraeumsperre.h"
#include "Sortello.Kern/Plattform/Umgebung.h"

// Passed to posix_spawnp, so a started program sees the environment as it is at that moment,
// including values set by UmgebungsVariable through setenv.
extern char** environ;

namespace SortelloTest {

namespace {

// Every test program keeps the lock files of the clean-up and the self-test below a folder
// of its own, which stands in for "/" for them (the runtime folders and the account's home):
// never in the machine's runtime folder or the real home. Child processes forked by a test
// share it; programs a test starts reach it through SperrorteUmleiten. The folder goes when
// the program ends.
class Ersatzwurzel {
public:
    Ersatzwurzel() {
        const char* basis = std::getenv("TMPDIR");
        std::string vorlage = std::string(basis && *basis ? basis : "/tmp") + "/sortello-sperren-XXXXXX";
        if (!::mkdtemp(vorlage.data())) return;
        // realpath with a null buffer allocates the result with malloc, hence the free below; if
        // it fails, the unresolved template path is kept.
        char* echt = ::realpath(vorlage.c_str(), nullptr);
        pfad_ = echt ? echt : vorlage;
        std::free(echt);
        // The runtime folder is there as on a desktop, so both places are taken.
        const std::string laufzeit = pfad_ + "/run/user/" + std::to_string(::geteuid());
        std::error_code ec;
        // Errors are ignored here: a missing runtime folder only means that fewer places are taken
        // later.
        std::filesystem::create_directories(laufzeit, ec);
        ::chmod(laufzeit.c_str(), 0700);
        // Remembers the creating process, so that a forked child which runs static destructors
        // leaves the shared folder to the parent.
        prozess_ = ::getpid();
        aktuell_ = pfad_;
    }
    ~Ersatzwurzel() {
        if (pfad_.empty() || ::getpid() != prozess_) return;
        std::error_code ec;
        std::filesystem::remove_all(pfad_, ec);
    }
    const std::string& Pfad() const { return pfad_; }
    std::optional<std::string> Aktuell() {
        std::lock_guard halt(m_);
        return aktuell_;
    }
    // The swap hands back the previous value, which the caller keeps to restore. Example: current
    // "/tmp/a", Setzen(none) returns "/tmp/a" and leaves none.
    std::optional<std::string> Setzen(std::optional<std::string> neu) {
        std::lock_guard halt(m_);
        std::swap(aktuell_, neu);
        return neu;
    }

private:
    std::string pfad_;
    pid_t prozess_ = 0;
    std::mutex m_;
    std::optional<std::string> aktuell_;
};

// A function-local static, created on first use with thread-safe initialisation and destroyed at
// program exit.
Ersatzwurzel& Wurzel() {
    static Ersatzwurzel w;
    return w;
}

// Made before main, while the program has one thread.
[[maybe_unused]] const Ersatzwurzel& wurzelVorMain = Wurzel();

} // namespace

TempOrdner::TempOrdner() {
    const char* basis = std::getenv("TMPDIR");
    std::string vorlage = std::string(basis && *basis ? basis : "/tmp") + "/sortello-test-XXXXXX";
    if (!mkdtemp(vorlage.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    // Resolve so paths are normal even when TMPDIR is a link.
    char* echt = realpath(vorlage.c_str(), nullptr);
    pfad_ = echt ? echt : vorlage;
    std::free(echt);
}

TempOrdner::~TempOrdner() {
    std::error_code ec;
    // Make everything writable again so tests that removed permissions still clean up.
    for (auto it = std::filesystem::recursive_directory_iterator(pfad_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Symbolic links are skipped because chmod would follow them to their target. Each folder
        // is made accessible before increment descends into it, so folders whose rights a test
        // removed can still be listed and deleted.
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(pfad_.c_str(), 0700);
    std::filesystem::remove_all(pfad_, ec);
}

// Adds a slash only when rel does not start with one. Example: "/tmp/x" / "a/b" gives
// "/tmp/x/a/b", "/tmp/x" / "/a" gives "/tmp/x/a", and an empty rel gives "/tmp/x".
std::string TempOrdner::operator/(std::string_view rel) const {
    std::string p = pfad_;
    if (!rel.empty() && rel.front() != '/') p.push_back('/');
    p.append(rel);
    return p;
}

// The old value is read before any change, so the destructor can tell a variable that was unset
// from one that was set.
UmgebungsVariable::UmgebungsVariable(const char* name, const std::optional<std::string>& wert) : name_(name) {
    if (const char* a = std::getenv(name)) alt_ = a;
    if (wert)
        ::setenv(name, wert->c_str(), 1);
    else
        ::unsetenv(name);
}

UmgebungsVariable::~UmgebungsVariable() {
    if (alt_)
        ::setenv(name_.c_str(), alt_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

void MachOrdner(const std::string& pfad) {
    std::error_code ec;
    // Folders that already exist are not an error; only a real failure sets ec.
    std::filesystem::create_directories(pfad, ec);
    if (ec) throw std::runtime_error("mkdir " + pfad + ": " + ec.message());
}

std::size_t ZahlDerEintraege(const std::string& ordner) {
    std::error_code ec;
    std::size_t n = 0;
    // Counts only the direct entries, without "." and "..". The first error ends the loop, so the
    // result is the count up to that point, and 0 for a folder that cannot be opened.
    for (auto it = std::filesystem::directory_iterator(ordner, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

void SchreibeDatei(const std::string& pfad, std::string_view inhalt) {
    auto eltern = std::filesystem::path(pfad).parent_path();
    // A bare file name has no parent path, so no folder is made for it.
    if (!eltern.empty()) MachOrdner(eltern.string());
    std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
    if (!aus) throw std::runtime_error("kann nicht schreiben: " + pfad);
    aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
    // Checked again after the write, because opening can succeed while writing fails, for example
    // on a full disk.
    if (!aus) throw std::runtime_error("kann nicht schreiben: " + pfad);
}

// Example: code 3, aufzeichnung "/t/log" and no fehler give a script that prints "$@" into
// '/t/log.neu', moves it to '/t/log' and then runs exit 3.
void FalschesProgramm(const std::string& pfad, int code, const std::string& aufzeichnung, const std::string& fehler) {
    // Single quotes hold everything but a single quote, which the test folders never contain.
    auto zitiert = [](const std::string& s) {
        // Throws rather than produce a script whose quoting is broken.
        if (s.find('\'') != std::string::npos) throw std::runtime_error("Anführungszeichen im Pfad: " + s);
        return "'" + s + "'";
    };
    std::string skript = "#!/bin/sh\n";
    if (!fehler.empty()) skript += "printf '%s\\n' " + zitiert(fehler) + " >&2\n";
    // Written aside and moved into place, so a reader never sees half of it.
    if (!aufzeichnung.empty())
        skript += "printf '%s\\n' \"$@\" > " + zitiert(aufzeichnung + ".neu") + " && /bin/mv " +
                  zitiert(aufzeichnung + ".neu") + " " + zitiert(aufzeichnung) + "\n";
    skript += "exit " + std::to_string(code) + "\n";
    SchreibeDatei(pfad, skript);
    // The script must be executable to be found on PATH and run.
    if (::chmod(pfad.c_str(), 0755) != 0) throw std::runtime_error("chmod: " + pfad);
}

std::string LiesDatei(const std::string& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    if (!ein) throw std::runtime_error("kann nicht lesen: " + pfad);
    std::ostringstream o;
    // Copies the whole stream buffer; an empty file gives an empty string.
    o << ein.rdbuf();
    return o.str();
}

void BelegteDatei(const std::string& pfad, int64_t groesse) {
    MachOrdner(std::filesystem::path(pfad).parent_path().string());
    const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("open " + pfad + ": " + std::strerror(errno));
    // posix_fallocate returns its error number instead of setting errno, which is why that value
    // is what gets reported. The descriptor is closed before any throw.
    const int fehler = ::posix_fallocate(fd, 0, groesse);
    ::close(fd);
    if (fehler != 0) throw std::runtime_error("posix_fallocate " + pfad + ": " + std::strerror(fehler));
}

namespace {

void FestSchreiben(const std::string& pfad, std::string_view inhalt, int flags, int64_t stelle) {
    const int fd = ::open(pfad.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    if (fd < 0) throw std::runtime_error("open " + pfad + ": " + std::strerror(errno));
    // A short write counts as a failure, and fsync runs only after a complete write because of the
    // &&.
    const bool ok = ::pwrite(fd, inhalt.data(), inhalt.size(), stelle) == static_cast<ssize_t>(inhalt.size()) &&
                    ::fsync(fd) == 0;
    // errno is saved before close, which could otherwise overwrite it.
    const int fehler = errno;
    ::close(fd);
    if (!ok) throw std::runtime_error("write " + pfad + ": " + std::strerror(fehler));
}

} // namespace

void SchreibeFest(const std::string& pfad, std::string_view inhalt) {
    MachOrdner(std::filesystem::path(pfad).parent_path().string());
    FestSchreiben(pfad, inhalt, O_CREAT | O_TRUNC, 0);
}

void UeberschreibeFest(const std::string& pfad, std::string_view inhalt, int64_t stelle) {
    // Without O_CREAT the file must already exist, and without O_TRUNC the bytes outside the
    // written range stay as they were.
    FestSchreiben(pfad, inhalt, 0, stelle);
}

void Reflink(const std::string& quelle, const std::string& ziel) {
    const int q = ::open(quelle.c_str(), O_RDONLY | O_CLOEXEC);
    const int z = ::open(ziel.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Both files are opened first; the clone is tried only when both descriptors are valid. The
    // error number is saved before either close.
    const bool ok = q >= 0 && z >= 0 && ::ioctl(z, FICLONE, q) == 0;
    const int fehler = errno;
    if (q >= 0) ::close(q);
    if (z >= 0) ::close(z);
    if (!ok) throw std::runtime_error("FICLONE " + quelle + " → " + ziel + ": " + std::strerror(fehler));
}

std::string Zufallsbytes(std::size_t n, uint32_t saat) {
    // std::mt19937 is fully specified by the standard, so the same seed gives the same bytes on
    // every platform. Each draw keeps only its low 8 bits through the char cast.
    std::mt19937 zufall(saat);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(zufall());
    return s;
}

void SetzeGeaendert(const std::string& pfad, int64_t sekunden) {
    struct timespec zeiten[2];
    // Access time and modification time are both set to the same whole second.
    zeiten[0].tv_sec = static_cast<time_t>(sekunden);
    zeiten[0].tv_nsec = 0;
    zeiten[1] = zeiten[0];
    if (::utimensat(AT_FDCWD, pfad.c_str(), zeiten, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat " + pfad + ": " + std::strerror(errno));
}

int ImKindprozess(const std::function<void()>& rumpf, bool eigenerMountRaum) {
    // Flushing before fork keeps buffered output from being printed twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t kind = ::fork();
    if (kind < 0) return -1;
    if (kind == 0) {
        if (eigenerMountRaum) {
            if (::unshare(CLONE_NEWNS) != 0) KindUeberspringen("kein eigener Mount-Namensraum: " + std::string(std::strerror(errno)));
            // Makes every mount recursively private in the new namespace, so that mounts made by
            // the child do not propagate back to the machine.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                KindUeberspringen("Mounts lassen sich nicht privat machen: " + std::string(std::strerror(errno)));
        }
        int code = 0;
        try {
            rumpf();
            // The child starts with a copy of the current test's result, so a failure recorded
            // before the fork also gives 1.
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Ausnahme im Kindprozess: %s\n", e.what());
            code = 2;
        }
        // _exit does not flush stdio buffers and skips static destructors and atexit handlers, so
        // output is flushed here and the parent's gtest state is left alone.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives -1, as does a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void KindUeberspringen(const std::string& grund) {
    std::fprintf(stderr, "übersprungen: %s\n", grund.c_str());
    std::fflush(stderr);
    ::_exit(kUebersprungen);
}

void NurNochFreieDeskriptoren(unsigned anzahl) {
    // A new descriptor takes the lowest free number: below it every one is in use.
    unsigned erster = 0;
    while (::fcntl(static_cast<int>(erster), F_GETFD) >= 0) ++erster;
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) throw std::runtime_error("getrlimit");
    // Capped at the hard limit, because the soft limit can never be raised above it.
    r.rlim_cur = std::min<rlim_t>(erster + anzahl, r.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &r) != 0) throw std::runtime_error("setrlimit");
}

bool MountTmpfs(const std::string& ziel) {
    MachOrdner(ziel);
    // The source name "sortello-test" is only a label in the mount table. The tmpfs is limited to
    // 1 GiB, and its root gets mode 0755.
    return ::mount("sortello-test", ziel.c_str(), "tmpfs", 0, "size=1g,mode=0755") == 0;
}

bool MountBind(const std::string& quelle, const std::string& ziel) {
    MachOrdner(ziel);
    return ::mount(quelle.c_str(), ziel.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

int Ausfuehren(const std::vector<std::string>& argumente) {
    // posix_spawnp needs non-const char*, so it works on a copy that lives until the spawn call
    // has returned.
    std::vector<std::string> kopie = argumente;
    std::vector<char*> argv;
    for (auto& a : kopie) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0);
    // Runs after descriptor 1 is opened on /dev/null, so stderr is discarded as well.
    posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
    pid_t pid;
    // Searches PATH and returns an error number instead of setting errno.
    const int fehler = ::posix_spawnp(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (fehler != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void AbbildEinhaengen(const std::string& art, const std::string& bild, const std::string& ziel) {
    // XFS wants at least 300 MiB; the file holds only what the tools write.
    const int fd = ::open(bild.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // 320 << 20 is 335544320 bytes (320 MiB). ftruncate leaves a sparse file, so no disk blocks
    // are written.
    const bool angelegt = fd >= 0 && ::ftruncate(fd, 320 << 20) == 0;
    if (fd >= 0) ::close(fd);
    if (!angelegt) KindUeberspringen("Abbild lässt sich nicht anlegen: " + bild);
    // ext4 with 256-byte inodes, which hold the birth time.
    const std::vector<std::string> mkfs =
        art == "ext4" ? std::vector<std::string>{"mkfs.ext4", "-q", "-F", "-I", "256", bild}
                      : std::vector<std::string>{"mkfs." + art, "-q", "-f", bild};
    if (Ausfuehren(mkfs) != 0)
        KindUeberspringen("mkfs." + art + " fehlt oder scheitert (Paket " +
                          (art == "xfs" ? "xfsprogs" : art == "ext4" ? "e2fsprogs" : art + "-progs") + ")");
    MachOrdner(ziel);
    // The loop option lets mount attach the image file to a loop device.
    if (Ausfuehren({"mount", "-t", art, "-o", "loop", bild, ziel}) != 0)
        KindUeberspringen(art + "-Abbild lässt sich nicht einhängen (kein Loop-Gerät?)");
}

// Always the folder made before main, whatever SperrwurzelSetzen has set as current.
const std::string& Sperrwurzel() { return Wurzel().Pfad(); }

// Keeps the previous value to put back in the destructor, so nested scopes unwind in reverse
// order.
SperrwurzelSetzen::SperrwurzelSetzen(std::optional<std::string> wurzel) : alt_(Wurzel().Setzen(std::move(wurzel))) {}

SperrwurzelSetzen::~SperrwurzelSetzen() { Wurzel().Setzen(std::move(alt_)); }

namespace {

// Used between fork and exec, so it makes only system calls. A single write must take all of text;
// a short write gives false.
bool Schreiben(const char* pfad, const char* text) noexcept {
    const int fd = ::open(pfad, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto n = static_cast<ssize_t>(std::strlen(text));
    const bool ok = ::write(fd, text, static_cast<size_t>(n)) == n;
    ::close(fd);
    return ok;
}

// The deepest folder that is there on the way from oben down to pfad (oben included); none
// when not even oben is.
std::optional<std::string> TiefsterOrdner(const std::string& oben, const std::string& pfad) {
    std::string p = pfad;
    for (;;) {
        struct stat st {};
        // stat follows symbolic links, so a link to a folder counts as a folder.
        if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return p;
        if (p.size() <= oben.size()) return std::nullopt;
        // Drops the last path part and tries again. Example: oben "/home/a" and pfad
        // "/home/a/.local/share/X" with only "/home/a/.local" present: ".../X" and ".../share"
        // fail, and "/home/a/.local" is returned.
        p.resize(p.rfind('/'));
    }
}

bool Unter(const std::string& pfad, const std::string& ordner) {
    // The added slash keeps "/run/user/10000" from counting as lying under "/run/user/1000". For
    // "/" every absolute path counts.
    return pfad == ordner || pfad.starts_with(ordner == "/" ? ordner : ordner + "/");
}

} // namespace

Sperrorte::Sperrorte() {
    const auto wurzel = Wurzel().Aktuell();
    if (!wurzel) {
        warum_ = "kein Ersatz für die Orte der Sperren";
        return;
    }
    // Each map line reads "inside outside count": the effective id is mapped to itself for one id.
    // The maps are built here because Umleiten must not allocate after the fork.
    uidKarte_ = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1\n";
    gidKarte_ = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1\n";
    auto einbinden = [&](const std::string& ziel) {
        if (Unter(*wurzel, ziel)) {
            warum_ = "der Ersatzordner " + *wurzel + " liegt selbst in " + ziel;
            return false;
        }
        const std::string quelle = *wurzel + ziel;
        std::error_code ec;
        std::filesystem::create_directories(quelle, ec);
        if (ec) {
            warum_ = quelle + ": " + ec.message();
            return false;
        }
        ::chmod(quelle.c_str(), 0700);
        binden_.emplace_back(quelle, ziel);
        return true;
    };
    // The account's home: the deepest folder there on the way to the lock files.
    const auto konto = Sortello::Kern::Plattform::KontoHeim(::geteuid());
    if (!konto || *konto == "/") {
        warum_ = "kein Heimordner im Kontoverzeichnis";
        return;
    }
    // Taking the deepest folder that exists gives the bind mount a target that is there.
    const auto heim = TiefsterOrdner(*konto, *konto + "/.local/share/FlinkwerkSortello");
    if (!heim) {
        warum_ = "der Heimordner des Kontos fehlt: " + *konto;
        return;
    }
    if (!einbinden(*heim)) return;
    // The runtime folders, where the machine has them.
    const std::string uid = std::to_string(::geteuid());
    // When neither /run/user nor the user's folder in it exists, nothing is bound for it, and
    // redirection is still possible.
    if (const auto lauf = TiefsterOrdner("/run/user", "/run/user/" + uid))
        if (!einbinden(*lauf)) return;
    moeglich_ = true;
}

bool Sperrorte::Umleiten() const noexcept {
    if (!moeglich_) return false;
    // Plain unshare works with the privileges of root. Otherwise a user namespace is made along
    // with the mount namespace.
    if (::unshare(CLONE_NEWNS) != 0) {
        // Not root: a user namespace of its own, in which this user keeps its id.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // The kernel demands that setgroups be set to deny before an unprivileged process writes
        // gid_map.
        if (!Schreiben("/proc/self/setgroups", "deny") || !Schreiben("/proc/self/uid_map", uidKarte_.c_str()) ||
            !Schreiben("/proc/self/gid_map", gidKarte_.c_str()))
            return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // The home is bound first, then the runtime folder; the first failure ends the loop and
    // returns false.
    for (const auto& [quelle, ziel] : binden_)
        if (::mount(quelle.c_str(), ziel.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    return true;
}

bool SperrorteUmleitbar() {
    // Tried once per program, and the answer is cached. The attempt runs in a forked child so that
    // the parent's mount namespace stays as it is.
    static const bool umleitbar = [] {
        Sperrorte orte;
        if (!orte.Moeglich()) return false;
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t kind = ::fork();
        if (kind < 0) return false;
        if (kind == 0) ::_exit(orte.Umleiten() ? 0 : 1);
        int status = 0;
        while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return umleitbar;
}

} // namespace SortelloTest

// The test programs' stand-in for "/" for the lock places (see Ersatzwurzel).
std::optional<std::string> Sortello::Kern::Plattform::TestSperrwurzel() { return SortelloTest::Wurzel().Aktuell(); }
