/*
 * Tests Pfadkette, which the tests expect to open a path one folder at a time from "/" without
 * following links. ElternOeffnen gives a descriptor for the parent folder and the final name, and
 * on request a chain of device and inode pairs for every folder passed. Oeffnen and OrdnerOeffnen
 * open the item itself. The cases check the chain's contents, the errno returned for links on the
 * way and for unclear paths, and paths longer than PATH_MAX, which a plain lstat cannot reach.
 * TieferBaum builds such deep trees through descriptors.
 */
#include "Sortello.Kern/Plattform/Pfadkette.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace Sortello::Kern;
using namespace Sortello::Kern::Plattform;
using SortelloTest::TempOrdner;

namespace {

// Folders nested deeper than one path may spell (made and removed through descriptors, as
// path-based tools cannot reach the bottom). Holds "datei" at the bottom.
class TieferBaum {
public:
    // Each level's name is 250 bytes, so 20 levels add 20 × 251 = 5020 bytes to the top path,
    // beyond PATH_MAX (4096 on Linux).
    TieferBaum(const std::string& oben, int tiefe) : oben_(oben) {
        name_.assign(250, 'n');
        pfad_ = oben;
        int fd = ::open(oben.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < tiefe; ++i) {
            EXPECT_EQ(::mkdirat(fd, name_.c_str(), 0700), 0);
            // Each step opens the new folder relative to the previous descriptor, so no call ever
            // resolves more than one name. The old descriptor is closed only after the new one is
            // open.
            int neu = ::openat(fd, name_.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = neu;
            pfad_ += "/" + name_;
            // Counts only the levels actually built, so the destructor walks no deeper than the
            // tree goes.
            tiefe_++;
        }
        int d = ::openat(fd, "datei", O_WRONLY | O_CREAT, 0600);
        EXPECT_EQ(::write(d, "tief", 4), 4);
        ::close(d);
        ::close(fd);
    }
    // Opens every level top-down first and keeps all the descriptors, because removing a folder
    // with unlinkat needs its parent's descriptor.
    ~TieferBaum() {
        // Bottom up: unlink the file, then each folder from its parent.
        std::vector<int> fds{::open(oben_.c_str(), O_RDONLY | O_DIRECTORY)};
        for (int i = 0; i < tiefe_; ++i) fds.push_back(::openat(fds.back(), name_.c_str(), O_RDONLY | O_DIRECTORY));
        ::unlinkat(fds.back(), "datei", 0);
        // fds[i] is the folder at depth i. It is closed before its name is removed from fds[i -
        // 1].
        for (int i = tiefe_; i > 0; --i) {
            ::close(fds[i]);
            ::unlinkat(fds[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        ::close(fds[0]);
    }
    const std::string& Pfad() const { return pfad_; }

private:
    std::string oben_, name_, pfad_;
    int tiefe_ = 0;
};

// Device and inode identify a folder whatever path reaches it, which is what a chain link records.
// lstat is used so that a link is not followed.
Pfadkette::Glied Identitaet(const std::string& pfad) {
    struct stat st {};
    EXPECT_EQ(::lstat(pfad.c_str(), &st), 0) << pfad;
    return {static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino)};
}

} // namespace

TEST(Pfadkette, OeffnetDieElternUndNenntDieKette) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "a/b/datei", "x");
    Pfadkette::Eltern e;
    // The doubled slash is accepted, and true asks for the chain to be kept.
    ASSERT_EQ(Pfadkette::ElternOeffnen(t / "a//b/datei", e, true), 0);
    EXPECT_EQ(e.Name, "datei");
    struct stat st {};
    EXPECT_EQ(::fstatat(e.Ordner.Get(), e.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // One link per folder from "/" down to the parent, each the folder that path names.
    std::vector<Pfadkette::Glied> erwartet{Identitaet("/")};
    std::string bis;
    // Walks the prefixes of t/a/b. For "/tmp/x/a/b", rest is "tmp/x/a/b" and bis becomes /tmp,
    // /tmp/x, /tmp/x/a and /tmp/x/a/b in turn, after "/". The chain ends at the parent b, not at
    // datei.
    std::string rest = (t / "a/b").substr(1);
    size_t pos = 0;
    while (pos != std::string::npos) {
        auto ende = rest.find('/', pos);
        bis += "/" + rest.substr(pos, ende == std::string::npos ? std::string::npos : ende - pos);
        erwartet.push_back(Identitaet(bis));
        pos = ende == std::string::npos ? ende : ende + 1;
    }
    EXPECT_EQ(e.Kette, erwartet);

    // A trailing slash names the same item; without asking, no chain is kept.
    Pfadkette::Eltern ohne;
    ASSERT_EQ(Pfadkette::ElternOeffnen(t / "a/b/", ohne), 0);
    EXPECT_EQ(ohne.Name, "b");
    EXPECT_TRUE(ohne.Kette.empty());
}

TEST(Pfadkette, KeinLinkUnterwegsUndKeineUnklarenPfade) {
    TempOrdner t;
    SortelloTest::SchreibeDatei(t / "echt/datei", "x");
    SortelloTest::SchreibeDatei(t / "nurdatei", "x");
    ASSERT_EQ(::symlink((t / "echt").c_str(), (t / "link").c_str()), 0);
    ASSERT_EQ(::symlink((t / "echt/datei").c_str(), (t / "echt/dateilink").c_str()), 0);
    // Each case pairs a path with the errno ElternOeffnen must return, where 0 means success. "."
    // and ".." components, relative paths, "/" alone and the empty path are refused with EINVAL
    // instead of being resolved.
    struct Fall {
        std::string pfad;
        int fehler;
    } faelle[] = {
        {t / "link/datei", ELOOP},     // a link in the middle is refused
        {t / "nurdatei/datei", ENOTDIR},
        {t / "fehlt/datei", ENOENT},
        {t / "echt/../echt/datei", EINVAL},
        {t / "./echt/datei", EINVAL},
        {t / "echt/..", EINVAL},
        {"relativ/datei", EINVAL},
        {"/", EINVAL},
        {"", EINVAL},
        {t / "echt/dateilink", 0}, // the final name is not followed, only named
    };
    for (const auto& f : faelle) {
        Pfadkette::Eltern e;
        EXPECT_EQ(Pfadkette::ElternOeffnen(f.pfad, e), f.fehler) << f.pfad;
        // Ordner holds a descriptor exactly when the call succeeded.
        EXPECT_EQ(static_cast<bool>(e.Ordner), f.fehler == 0) << f.pfad;
    }

    int fehler = 0;
    // Unlike ElternOeffnen, Oeffnen opens the final item too, so a link there is refused with
    // ELOOP.
    EXPECT_FALSE(Pfadkette::Oeffnen(t / "echt/dateilink", O_RDONLY, fehler));
    EXPECT_EQ(fehler, ELOOP);
    EXPECT_FALSE(Pfadkette::Oeffnen(t / "link/datei", O_RDONLY, fehler));
    EXPECT_EQ(fehler, ELOOP);
    EXPECT_FALSE(Pfadkette::OrdnerOeffnen(t / "link", fehler));
    EXPECT_EQ(fehler, ELOOP);
    // "/" has no parent or name, yet OrdnerOeffnen accepts it and leaves fehler at 0.
    EXPECT_TRUE(Pfadkette::OrdnerOeffnen("/", fehler));
    EXPECT_EQ(fehler, 0);
    EXPECT_TRUE(Pfadkette::OrdnerOeffnen(t / "echt", fehler));
}

TEST(Pfadkette, PfadeLaengerAlsPathMax) {
    TempOrdner t;
    TieferBaum baum(t.Pfad(), 20);
    std::string datei = baum.Pfad() + "/datei";
    ASSERT_GT(datei.size(), static_cast<size_t>(PATH_MAX));
    struct stat st;
    ASSERT_NE(::lstat(datei.c_str(), &st), 0); // out of reach of one path
    ASSERT_EQ(errno, ENAMETOOLONG);

    int fehler = -1;
    // This reaches the same file that lstat could not, which shows it does not pass the whole path
    // to one call.
    Deskriptor fd = Pfadkette::Oeffnen(datei, O_RDONLY, fehler);
    ASSERT_TRUE(fd) << fehler;
    char puffer[8] = {};
    EXPECT_EQ(::read(fd.Get(), puffer, sizeof puffer), 4);
    EXPECT_EQ(std::string(puffer), "tief");

    Pfadkette::Eltern e;
    ASSERT_EQ(Pfadkette::ElternOeffnen(datei, e, true), 0);
    // One link for "/", one per slash in the temporary path, and one per deep level. For "/tmp/x"
    // that is 1 + 2 + 20 = 23, ending at the twentieth level, the parent of datei.
    EXPECT_EQ(e.Kette.size(), 1 + std::count(t.Pfad().begin(), t.Pfad().end(), '/') + 20);
}
