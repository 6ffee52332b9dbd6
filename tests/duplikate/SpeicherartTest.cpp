#include "Sortello.Kern/Plattform/Speicherart.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Sortello::Kern::Plattform;
using SortelloTest::TempOrdner;

namespace {

// A sysfs of its own: a rotational disk sda with partition sda1, an NVMe disk with a
// partition, a device-mapper volume with its own queue, and a device without a queue file.
class SpeicherartTest : public ::testing::Test {
protected:
    TempOrdner t;
    std::string sys = t / "sys";

    void Geraet(const std::string& kennung, const std::string& ziel, const char* rotational) {
        std::string ordner = sys + "/devices/" + ziel;
        SortelloTest::SchreibeDatei(ordner + "/uevent", "");
        if (rotational) {
            // The queue belongs to the whole disk: the folder above a partition.
            std::string disk = ziel.find("/part/") != std::string::npos ? ordner.substr(0, ordner.rfind('/')) : ordner;
            SortelloTest::SchreibeDatei(disk + "/queue/rotational", rotational);
        }
        ::mkdir((sys + "/dev").c_str(), 0755);
        ::mkdir((sys + "/dev/block").c_str(), 0755);
        EXPECT_EQ(::symlink(("../../devices/" + ziel).c_str(), (sys + "/dev/block/" + kennung).c_str()), 0);
    }
};

int64_t Nummer(unsigned maj, unsigned min) { return static_cast<int64_t>(makedev(maj, min)); }

} // namespace

TEST_F(SpeicherartTest, ArtJeGeraet) {
    Geraet("8:0", "pci/block/sda", "1\n");
    Geraet("8:1", "pci/block/sda/part/sda1", "1\n");
    Geraet("259:1", "pci/nvme/nvme0n1/part/nvme0n1p1", "0\n");
    Geraet("253:0", "virtual/block/dm-0", "0\n");
    Geraet("7:0", "virtual/block/loop0", nullptr);
    const std::string tabelle =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:52 / /mnt/nas rw,relatime shared:5 - nfs4 server:/export rw\n"
        "41 22 0:53 / /mnt/ssh rw shared:6 - fuse.sshfs anna@host: rw\n"
        "42 22 0:54 / /mnt/ram rw shared:7 - tmpfs tmpfs rw\n"
        "43 22 8:1 /home /home rw shared:1 - ext4 /dev/sda1 rw\n";
    struct Fall {
        int64_t geraet;
        Speicherart::Art art;
        int leser;
    } faelle[] = {
        {Nummer(8, 0), Speicherart::Art::Drehend, 1},   // whole rotational disk
        {Nummer(8, 1), Speicherart::Art::Drehend, 1},   // its partition
        {Nummer(259, 1), Speicherart::Art::Schnell, 4}, // SSD partition
        {Nummer(253, 0), Speicherart::Art::Schnell, 4}, // volume with its own queue
        {Nummer(0, 52), Speicherart::Art::Netz, 1},
        {Nummer(0, 53), Speicherart::Art::Netz, 1},
        {Nummer(0, 54), Speicherart::Art::Schnell, 4},  // memory-backed
        {Nummer(7, 0), Speicherart::Art::Schnell, 4},   // no queue to tell: not known
        {Nummer(9, 9), Speicherart::Art::Schnell, 4},   // not in sysfs at all
    };
    for (const auto& f : faelle) {
        auto art = Speicherart::ArtVon(f.geraet, tabelle, sys);
        EXPECT_EQ(art, f.art) << major(static_cast<dev_t>(f.geraet)) << ":" << minor(static_cast<dev_t>(f.geraet));
        EXPECT_EQ(Speicherart::Leser(art), f.leser);
    }
}
