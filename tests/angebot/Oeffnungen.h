#pragma once
// Counts how often a folder is opened for reading, through the kernel's own change
// notification: a listing opens it, a walk through it (O_PATH) does not. Counts work done,
// whatever code did it.
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace SortelloTest {

class Oeffnungen {
public:
    explicit Oeffnungen(const std::string& ordner) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Closes are watched too, so two opens in a row never fold into one event.
        if (fd_ < 0 || ::inotify_add_watch(fd_, ordner.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR) < 0)
            throw std::runtime_error("inotify: " + ordner);
    }
    ~Oeffnungen() { ::close(fd_); }
    Oeffnungen(const Oeffnungen&) = delete;
    Oeffnungen& operator=(const Oeffnungen&) = delete;

    // Opens since the last call.
    int Neu() {
        int n = 0;
        alignas(struct inotify_event) char puffer[4096];
        for (;;) {
            ssize_t r = ::read(fd_, puffer, sizeof puffer);
            if (r <= 0) return n;
            for (ssize_t i = 0; i < r;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(puffer + i);
                if (e->mask & IN_Q_OVERFLOW) throw std::runtime_error("inotify: zu viele Ereignisse");
                // Events with a name are about entries inside it.
                if ((e->mask & IN_OPEN) && e->len == 0) ++n;
                i += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            }
        }
    }

private:
    int fd_;
};

} // namespace SortelloTest
