/*
 * Caches, per folder identified by device and inode, whether it holds an entry whose name passes
 * the test. Haelt first drains pending inotify events through Nachrichten, which drop affected
 * entries via Vergessen. It then reuses a stored answer or calls Auflisten to list the folder
 * again. eintraege_ holds the answers, and wachen_ maps each inotify watch back to its folder key;
 * Vergessen keeps both maps and the kernel watch in step. An unreadable queue or a queue overflow
 * discards every stored answer.
 */
#include "Sortello.Kern/Plattform/Ordnergedaechtnis.h"

#include "Sortello.Kern/Deskriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <climits>
#include <ctime>

namespace Sortello::Kern::Plattform {

namespace {

// IN_ONLYDIR makes adding the watch fail for anything but a folder. IN_DELETE_SELF reports the
// removal of the folder itself.
constexpr uint32_t kMaske = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_ONLYDIR;
// The events that carry an entry name, checked against the test before an answer is dropped.
constexpr uint32_t kNamen = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;

// File systems whose every change passes this machine's kernel, so a watch misses none.
// Network and user-space file systems are left out: what another machine or a daemon
// changes there is never notified.
bool Benachrichtigt(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    static constexpr std::array<unsigned long, 15> kLokal{
        EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, F2FS_SUPER_MAGIC, MSDOS_SUPER_MAGIC,
        0x2011BAB0 /* exfat */, 0x7366746e /* ntfs3 */, 0x2fc12fc1 /* zfs */, 0x482b /* hfsplus */,
        OVERLAYFS_SUPER_MAGIC, RAMFS_MAGIC, 0xca451a4e /* bcachefs */, 0x3153464a /* jfs */, REISERFS_SUPER_MAGIC};
    // Only the low 32 bits are compared, so a type that arrives sign-extended in a wider signed
    // field still matches the list.
    const auto typ = static_cast<unsigned long>(fs.f_type) & 0xffffffffUL;
    for (auto t : kLokal)
        if (typ == t) return true;
    return false;
}

bool Frueher(const GenaueZeit& a, const struct timespec& b) {
    // Strictly earlier. Equal seconds and nanoseconds count as not earlier.
    return a.Sekunden < b.tv_sec || (a.Sekunden == b.tv_sec && a.Nanosekunden < b.tv_nsec);
}

} // namespace

Ordnergedaechtnis::Ordnergedaechtnis(Namenstest test, bool benachrichtigt)
    : test_(std::move(test)), inotify_(benachrichtigt ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1) {}

Ordnergedaechtnis::~Ordnergedaechtnis() {
    if (inotify_ >= 0) ::close(inotify_);
}

void Ordnergedaechtnis::Vergessen(const Kennung& k) {
    auto it = eintraege_.find(k);
    if (it == eintraege_.end()) return;
    // Removes the watch from the kernel and from wachen_ as well, so later events for that watch
    // descriptor are ignored.
    if (it->second.Wache >= 0) {
        wachen_.erase(it->second.Wache);
        ::inotify_rm_watch(inotify_, it->second.Wache);
    }
    eintraege_.erase(it);
}

void Ordnergedaechtnis::Nachrichten() {
    // Without watches no events can matter, so the read is skipped.
    if (inotify_ < 0 || wachen_.empty()) return;
    alignas(struct inotify_event) char puffer[16384];
    for (;;) {
        ssize_t n = ::read(inotify_, puffer, sizeof puffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Nothing more (EAGAIN); any other failure leaves nothing to trust.
            if (n < 0 && errno != EAGAIN) {
                while (!eintraege_.empty()) Vergessen(eintraege_.begin()->first);
            }
            return;
        }
        // Room left for one more event of the longest name: the queue was emptied.
        const bool leer = static_cast<size_t>(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof puffer;
        for (ssize_t i = 0; i < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(puffer + i);
            // Each record is the fixed header followed by len name bytes.
            i += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                while (!eintraege_.empty()) Vergessen(eintraege_.begin()->first);
                continue;
            }
            auto w = wachen_.find(e->wd);
            // Events for watches already forgotten are skipped.
            if (w == wachen_.end()) continue;
            if (e->mask & IN_IGNORED) {
                // The kernel dropped the watch (folder gone, drive unmounted).
                eintraege_.erase(w->second);
                wachen_.erase(w);
                continue;
            }
            const bool name = (e->mask & kNamen) && e->len > 0 && test_(std::string_view(e->name));
            // A passing name created, moved or deleted, or the folder itself gone, drops the
            // answer. Other names leave it standing.
            if (name || (e->mask & (IN_DELETE_SELF | IN_UNMOUNT))) Vergessen(w->second);
        }
        if (leer) return;
    }
}

std::optional<bool> Ordnergedaechtnis::Haelt(const std::string& ordner) {
    Nachrichten();
    struct statx sx {};
    // statx follows a link to the folder. AT_NO_AUTOMOUNT keeps the lookup from mounting an
    // automount point.
    if (::statx(AT_FDCWD, ordner.c_str(), AT_NO_AUTOMOUNT, STATX_INO | STATX_CTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_INO)) {
        const Kennung k{static_cast<int64_t>(::makedev(sx.stx_dev_major, sx.stx_dev_minor)),
                        static_cast<int64_t>(sx.stx_ino)};
        if (auto it = eintraege_.find(k); it != eintraege_.end()) {
            const Eintrag& e = it->second;
            // A watched entry is still valid here, since Nachrichten has just removed any entry
            // touched by a relevant event.
            if (e.Wache >= 0) return e.Haelt;
            const GenaueZeit jetzt{sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
            // Without a watch, the answer holds only if the ctime is unchanged and was trustworthy
            // when recorded. Otherwise the entry is dropped and the folder is listed again.
            if (e.ZeitTraegt && (sx.stx_mask & STATX_CTIME) && jetzt == e.Geaendert) return e.Haelt;
            Vergessen(k);
        }
    }
    return Auflisten(ordner);
}

std::optional<bool> Ordnergedaechtnis::Auflisten(const std::string& ordner) {
    Deskriptor fd(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct statx sx {};
    if (::statx(fd.Get(), "", AT_EMPTY_PATH, STATX_INO | STATX_CTIME, &sx) != 0 || !(sx.stx_mask & STATX_INO))
        return std::nullopt;
    const Kennung k{static_cast<int64_t>(::makedev(sx.stx_dev_major, sx.stx_dev_minor)),
                    static_cast<int64_t>(sx.stx_ino)};
    // Drops any earlier answer and watch for this folder first, so the fresh listing replaces it.
    Vergessen(k);
    struct timespec vorher {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &vorher);
    // The watch comes before the listing: whatever changes after it is reported.
    int wache = -1;
    if (inotify_ >= 0 && Benachrichtigt(fd.Get())) {
        // Watching through the descriptor's /proc path ties the watch to the folder already
        // opened, not to whatever the path names by now.
        const std::string selbst = "/proc/self/fd/" + std::to_string(fd.Get());
        wache = ::inotify_add_watch(inotify_, selbst.c_str(), kMaske);
    }
    // Counts every listing attempt, including ones that fail below.
    ++auflistungen_;
    DIR* d = ::fdopendir(fd.Get());
    if (!d) {
        if (wache >= 0) ::inotify_rm_watch(inotify_, wache);
        return std::nullopt;
    }
    fd.Freigeben();
    bool haelt = false;
    bool fehler = false;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            fehler = errno != 0;
            break;
        }
        // "." and ".." are skipped.
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        if (test_(std::string_view(e->d_name))) {
            haelt = true;
            // The first passing name settles the answer; the rest of the folder is not read.
            break;
        }
    }
    ::closedir(d);
    if (fehler) {
        if (wache >= 0) ::inotify_rm_watch(inotify_, wache);
        return std::nullopt;
    }
    Eintrag eintrag;
    eintrag.Haelt = haelt;
    eintrag.Wache = wache;
    eintrag.Geaendert = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    // For example, with ctime 100.500000000 s and the coarse clock at 100.500000000 s when listing
    // began, the ctime is not earlier. A later check without a watch then lists the folder again.
    eintrag.ZeitTraegt = (sx.stx_mask & STATX_CTIME) && Frueher(eintrag.Geaendert, vorher);
    eintraege_[k] = eintrag;
    if (wache >= 0) wachen_[wache] = k;
    return haelt;
}

} // namespace Sortello::Kern::Plattform
