// How the duplicate phase reads: the one reader of a rotational drive takes the files in the
// order of their place on the disk, and still every hashing worker gets work; a file that is
// not in memory is read in one stream and gives the same result.
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/Speicherart.h"
#include "duplikate/DuplikateHilfen.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using namespace Sortello::Kern;
using namespace SortelloTest;

namespace {

// Where the file's data begins, asked of the file system here and not through the code under
// test; none where it does not tell.
std::optional<uint64_t> OrtLautDateisystem(const std::string& pfad) {
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    alignas(fiemap) unsigned char puffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* frage = reinterpret_cast<fiemap*>(puffer);
    frage->fm_length = FIEMAP_MAX_OFFSET;
    frage->fm_extent_count = 1;
    const bool ok = ::ioctl(fd, FS_IOC_FIEMAP, frage) == 0 && frage->fm_mapped_extents == 1 &&
                    !(frage->fm_extents[0].fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC));
    ::close(fd);
    if (!ok) return std::nullopt;
    return frage->fm_extents[0].fe_physical;
}

// Whether the file system here tells a read that would wait for the drive from one that
// would not.
bool KannBlickInDenSpeicher(const std::string& pfad) {
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    char c;
    iovec v{&c, 1};
    const bool kann = fd >= 0 && ::preadv2(fd, &v, 1, 0, RWF_NOWAIT) >= 0;
    if (fd >= 0) ::close(fd);
    return kann;
}

// Records every check before a file is opened, in order.
class MerkendeSicht : public TestDateiSystem {
public:
    bool Info(const std::string& pfad, Plattform::DateiInfo& info) const override {
        {
            std::lock_guard lock(sperre_);
            gefragt_.push_back(pfad);
        }
        return TestDateiSystem::Info(pfad, info);
    }
    std::vector<std::string> Gefragt() const {
        std::lock_guard lock(sperre_);
        return gefragt_;
    }

private:
    mutable std::mutex sperre_;
    mutable std::vector<std::string> gefragt_;
};

Duplikate::Leseplan EinLeser(bool nachOrt, int hashende = 4) {
    return {[nachOrt](int64_t) { return Duplikate::Lesart{1, nachOrt}; }, hashende};
}

// Twelve files of one size in one folder, written last name first, each through to the disk
// before the next: where the file system tells places, their order is not the path order.
struct Ortsreihe {
    static constexpr int n = 12;
    std::vector<std::string> pfade;
    // Known places first in their order, the others in path order.
    std::vector<std::string> nachOrt;
    // The list in neither order.
    std::vector<FundPtr> kandidaten;

    Ortsreihe(const TempOrdner& t, const std::string& ordner, std::size_t groesse) : pfade(n) {
        for (int i = n; i-- > 0;) {
            pfade[static_cast<std::size_t>(i)] = t / (ordner + "/f" + std::to_string(10 + i) + ".bin");
            SchreibeDatei(pfade[static_cast<std::size_t>(i)], Inhalt(groesse, static_cast<unsigned>(i)));
            AufDiePlatte(pfade[static_cast<std::size_t>(i)], false);
        }
        nachOrt = pfade;
        std::stable_sort(nachOrt.begin(), nachOrt.end(), [](const std::string& a, const std::string& b) {
            const auto oa = OrtLautDateisystem(a), ob = OrtLautDateisystem(b);
            if (oa.has_value() != ob.has_value()) return oa.has_value();
            return oa && *oa < *ob;
        });
        for (int i : {5, 0, 11, 3, 8, 1, 10, 6, 2, 9, 4, 7}) kandidaten.push_back(FundVon(pfade[static_cast<std::size_t>(i)]));
    }
    // The paths in the order the reader checked them: its checks come last, one per file,
    // after those that looked the places up.
    static std::vector<std::string> Gelesen(const MerkendeSicht& sicht) {
        const auto gefragt = sicht.Gefragt();
        if (gefragt.size() < static_cast<std::size_t>(n)) return gefragt;
        return std::vector<std::string>(gefragt.end() - n, gefragt.end());
    }
};

} // namespace

TEST(Lesen, EinLeserNimmtDieDateienNachIhremOrtAufDerPlatte) {
    TempOrdner t;
    const Ortsreihe reihe(t, "ort", 70'000);
    const auto& pfade = reihe.pfade;
    const auto& nachOrt = reihe.nachOrt;

    struct Fall {
        const char* name;
        bool nachOrtGelesen;
        const std::vector<std::string>& erwartet;
    } faelle[] = {{"nach Ort", true, nachOrt}, {"ohne Ort: nach Pfad", false, pfade}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        MerkendeSicht sicht;
        int32_t klon = 0;
        EXPECT_TRUE(
            Duplikate::Finden(reihe.kandidaten, sicht, t.Pfad(), {}, {}, klon, EinLeser(fall.nachOrtGelesen)).empty());
        EXPECT_EQ(Ortsreihe::Gelesen(sicht), fall.erwartet);
    }
    if (nachOrt == pfade) GTEST_SKIP() << "das Dateisystem hier nennt keine Orte, die von der Pfadfolge abweichen";
}

// Whether this kernel tells which pages of a file are in memory without reading them.
bool KernSagtOhneLesenWasImSpeicherIst(const std::string& pfad) {
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint64_t bereich[2] = {0, 0}, stand[5] = {};
    const bool kann = ::syscall(451, fd, bereich, stand, 0) == 0;  // cachestat
    ::close(fd);
    return kann;
}

// How many pages of the file are in memory, and how many it has, asked of the kernel here
// and not through the code under test, without bringing any in.
std::pair<std::size_t, std::size_t> SeitenImSpeicher(const std::string& pfad, std::size_t groesse) {
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {0, 1};
    const auto seite = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t seiten = (groesse + seite - 1) / seite;
    std::vector<unsigned char> da(seiten);
    void* karte = ::mmap(nullptr, groesse, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (karte == MAP_FAILED) return {0, seiten};
    const bool ok = ::mincore(karte, groesse, da.data()) == 0;
    ::munmap(karte, groesse);
    return {ok ? static_cast<std::size_t>(std::count_if(da.begin(), da.end(), [](unsigned char d) { return d & 1; })) : 0,
            seiten};
}

// Small files of a drive read in the order of its disk: those whole in memory need not wait
// for its one reader and come in path order; once out of memory they come in the disk's order
// again. Without threads, so that the order of opening is the order of reading.
TEST(Lesen, KleineDateienImSpeicherWartenNichtAufDenEinenLeser) {
    TempOrdner t;
    const std::size_t groesse = 4'000;
    const Ortsreihe reihe(t, "klein", groesse);
    const auto& pfade = reihe.pfade;
    const auto& nachOrt = reihe.nachOrt;
    if (nachOrt == pfade) GTEST_SKIP() << "das Dateisystem hier nennt keine Orte, die von der Pfadfolge abweichen";
    if (!KernSagtOhneLesenWasImSpeicherIst(pfade.front()))
        GTEST_SKIP() << "der Kern hier sagt nicht ohne zu lesen, was im Speicher ist (cachestat)";

    struct Fall {
        const char* name;
        bool imSpeicher;
        const std::vector<std::string>& erwartet;
    } faelle[] = {{"im Speicher: nach Pfad", true, pfade}, {"auf der Platte: nach Ort", false, nachOrt}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        for (const auto& p : pfade) {
            if (fall.imSpeicher)
                LiesDatei(p);
            else
                AufDiePlatte(p, true);
            const auto [da, alle] = SeitenImSpeicher(p, groesse);
            if ((da == alle) != fall.imSpeicher)
                GTEST_SKIP() << "das Dateisystem hier behält oder verwirft die Dateien nicht wie verlangt";
        }
        MerkendeSicht sicht;
        int32_t klon = 0;
        EXPECT_TRUE(Duplikate::Finden(reihe.kandidaten, sicht, t.Pfad(), {}, {}, klon, EinLeser(true, 1)).empty());
        EXPECT_EQ(Ortsreihe::Gelesen(sicht), fall.erwartet);
    }
}

TEST(Lesen, OrtIstDerDesErstenAbschnitts) {
    TempOrdner t;
    SchreibeDatei(t / "a", Inhalt(200'000, 1));
    AufDiePlatte(t / "a", false);
    const int fd = ::open((t / "a").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Plattform::Speicherart::Ort(fd), OrtLautDateisystem(t / "a"));
    ::close(fd);
    // No data, no place.
    SchreibeDatei(t / "leer", "");
    const int leer = ::open((t / "leer").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(leer, 0);
    EXPECT_EQ(Plattform::Speicherart::Ort(leer), std::nullopt);
    ::close(leer);
}

// One reader, the files in memory: the full hashes still run on several workers at once.
// The worker that finished the first file waits in its report; meanwhile another worker must
// have begun the second, for only then does the reader open a third.
TEST(Lesen, EinLeserBeschaeftigtMehrereArbeiter) {
    TempOrdner t;
    const std::string inhalt = Inhalt(8'000'000, 3);
    std::vector<FundPtr> kandidaten;
    const std::size_t n = 8;
    for (std::size_t i = 0; i < n; ++i) {
        SchreibeDatei(t / ("g" + std::to_string(i)), inhalt);
        kandidaten.push_back(FundVon(t / ("g" + std::to_string(i))));
    }
    if (!KannBlickInDenSpeicher(kandidaten.front()->Pfad))
        GTEST_SKIP() << "das Dateisystem hier sagt nicht, ob Daten schon im Speicher sind";
    MerkendeSicht sicht;
    int meldungen = 0;
    bool dritteGeoeffnet = false;
    int32_t klon = 0;
    auto gruppen = Duplikate::Finden(kandidaten, sicht, t.Pfad(), [&](int64_t, int64_t) {
        // The first report is the partial hashes'; the second, the first full hash's.
        if (++meldungen != 2) return;
        const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(dritteGeoeffnet = sicht.Gefragt().size() >= n + 3) && std::chrono::steady_clock::now() < frist)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, {}, klon, EinLeser(false));
    ASSERT_EQ(gruppen.size(), 1u);
    EXPECT_EQ(gruppen[0]->Dateien.size(), n);
    EXPECT_TRUE(dritteGeoeffnet);
}

// One drive, some files in memory and some not: the workers that read on alone while the data
// was in memory wait for the reader again once a read waits, and every file is hashed.
TEST(Lesen, EinLeserMitDateienTeilsImSpeicher) {
    TempOrdner t;
    const std::string inhalt = Inhalt(16'000'000, 5);
    std::vector<FundPtr> kandidaten;
    for (const char* name : {"a0", "a1", "a2", "b0", "b1", "b2"}) {
        SchreibeDatei(t / name, inhalt);
        kandidaten.push_back(FundVon(t / name));
    }
    TestDateiSystem ds;
    for (int lauf = 0; lauf < 2; ++lauf) {
        // Once the partial hashes are known (their reads brought the files' starts in), the
        // b files go out of memory; the a files stay.
        bool kalt = false;
        auto melder = [&](int64_t, int64_t) {
            if (std::exchange(kalt, true)) return;
            for (const char* name : {"b0", "b1", "b2"}) AufDiePlatte(t / name, true);
        };
        int32_t klon = 0;
        auto gruppen = Duplikate::Finden(kandidaten, ds, t.Pfad(), melder, {}, klon, EinLeser(false));
        ASSERT_EQ(gruppen.size(), 1u);
        EXPECT_EQ(gruppen[0]->Dateien.size(), 6u);
    }
}
