#pragma once
// Ownership of one open file descriptor, and writing all of a text to one.
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace Sortello::Kern {

class Deskriptor {
public:
    explicit Deskriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Deskriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Deskriptor(Deskriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Deskriptor& operator=(Deskriptor&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    Deskriptor(const Deskriptor&) = delete;
    Deskriptor& operator=(const Deskriptor&) = delete;

    int Get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Hands the descriptor over (to fdopendir, say); this one then owns nothing.
    int Freigeben() noexcept { return std::exchange(fd_, -1); }

    // Closes now and tells how that went: 0, or the errno of a failing close, which may be
    // the first sign of a write that did not reach the disk. EINTR counts as closed.
    int Schliessen() noexcept {
        int fd = Freigeben();
        if (fd < 0 || ::close(fd) == 0 || errno == EINTR) return 0;
        return errno;
    }

private:
    int fd_;
};

// Writes all of daten, going on after interrupted and partial writes: 0, or the errno of
// the write that failed.
inline int AllesSchreiben(int fd, std::string_view daten) noexcept {
    while (!daten.empty()) {
        ssize_t n = ::write(fd, daten.data(), daten.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        daten.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

} // namespace Sortello::Kern
