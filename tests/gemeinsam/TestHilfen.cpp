#include "gemeinsam/TestHilfen.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>

namespace SortelloTest {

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
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(pfad_.c_str(), 0700);
    std::filesystem::remove_all(pfad_, ec);
}

std::string TempOrdner::operator/(std::string_view rel) const {
    std::string p = pfad_;
    if (!rel.empty() && rel.front() != '/') p.push_back('/');
    p.append(rel);
    return p;
}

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
    std::filesystem::create_directories(pfad, ec);
    if (ec) throw std::runtime_error("mkdir " + pfad + ": " + ec.message());
}

std::size_t ZahlDerEintraege(const std::string& ordner) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(ordner, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

void SchreibeDatei(const std::string& pfad, std::string_view inhalt) {
    auto eltern = std::filesystem::path(pfad).parent_path();
    if (!eltern.empty()) MachOrdner(eltern.string());
    std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
    if (!aus) throw std::runtime_error("kann nicht schreiben: " + pfad);
    aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
    if (!aus) throw std::runtime_error("kann nicht schreiben: " + pfad);
}

std::string LiesDatei(const std::string& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    if (!ein) throw std::runtime_error("kann nicht lesen: " + pfad);
    std::ostringstream o;
    o << ein.rdbuf();
    return o.str();
}

void BelegteDatei(const std::string& pfad, int64_t groesse) {
    MachOrdner(std::filesystem::path(pfad).parent_path().string());
    const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("open " + pfad + ": " + std::strerror(errno));
    const int fehler = ::posix_fallocate(fd, 0, groesse);
    ::close(fd);
    if (fehler != 0) throw std::runtime_error("posix_fallocate " + pfad + ": " + std::strerror(fehler));
}

void SetzeGeaendert(const std::string& pfad, int64_t sekunden) {
    struct timespec zeiten[2];
    zeiten[0].tv_sec = static_cast<time_t>(sekunden);
    zeiten[0].tv_nsec = 0;
    zeiten[1] = zeiten[0];
    if (::utimensat(AT_FDCWD, pfad.c_str(), zeiten, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat " + pfad + ": " + std::strerror(errno));
}

int ImKindprozess(const std::function<void()>& rumpf, bool eigenerMountRaum) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t kind = ::fork();
    if (kind < 0) return -1;
    if (kind == 0) {
        if (eigenerMountRaum) {
            if (::unshare(CLONE_NEWNS) != 0) KindUeberspringen("kein eigener Mount-Namensraum: " + std::string(std::strerror(errno)));
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                KindUeberspringen("Mounts lassen sich nicht privat machen: " + std::string(std::strerror(errno)));
        }
        int code = 0;
        try {
            rumpf();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Ausnahme im Kindprozess: %s\n", e.what());
            code = 2;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void KindUeberspringen(const std::string& grund) {
    std::fprintf(stderr, "übersprungen: %s\n", grund.c_str());
    std::fflush(stderr);
    ::_exit(kUebersprungen);
}

bool MountTmpfs(const std::string& ziel) {
    MachOrdner(ziel);
    return ::mount("sortello-test", ziel.c_str(), "tmpfs", 0, "size=1g,mode=0755") == 0;
}

bool MountBind(const std::string& quelle, const std::string& ziel) {
    MachOrdner(ziel);
    return ::mount(quelle.c_str(), ziel.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

} // namespace SortelloTest
