// The traversal on its own, with a visitor that records what it is told: the order of its calls
// whether folders are read ahead or not, that reading ahead really happens on helper threads and
// skips what the visitor will not look at, and that a stop or an error ends the helpers and
// closes every folder still open.
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Gang.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "gemeinsam/FakeDateiSystem.h"
#include "gemeinsam/TestHilfen.h"
#include "gemeinsam/Weiterleitend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <thread>

namespace {

using namespace Sortello::Kern;
using Plattform::DateiArt;
using Plattform::DateiInfo;
using SortelloTest::Gemeinsam::FakeDateiSystem;
using SortelloTest::Gemeinsam::Weiterleitend;

// Walks every folder it is shown, except the ones named as projects, and writes down each call.
class Protokoll : public Gang::Besucher {
public:
    std::vector<std::string> schritte;
    std::set<std::string> projekte;
    // Called at each folder's turn, before it is written down.
    std::function<void(const std::string&)> beimBetreten;
    std::function<void(const std::string&)> beimEintrag;

    // Which folders were asked about ahead of their turn (from the helper threads).
    std::set<std::string> Vorausgefragt() const {
        std::lock_guard lock(sperre_);
        return vorausgefragt_;
    }
    bool WartenAufVorausgefragt(const std::set<std::string>& ordner) const {
        std::unique_lock lock(sperre_);
        // Only against a hang: the helpers get to these folders at once.
        return neu_.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const auto& o : ordner)
                if (!vorausgefragt_.contains(o)) return false;
            return true;
        });
    }

    bool EintraegeNoetig(const std::string& ordner, const std::vector<std::string>&) const override {
        std::lock_guard lock(sperre_);
        vorausgefragt_.insert(ordner);
        neu_.notify_all();
        return !projekte.contains(ordner);
    }
    void NichtLesbar(Gang::Stelle& ordner) override { schritte.push_back("nicht lesbar " + ordner.Pfad); }
    bool Betreten(Gang::Stelle& ordner, const std::vector<std::string>& namen) override {
        if (beimBetreten) beimBetreten(ordner.Pfad);
        schritte.push_back("betreten " + ordner.Pfad + " (" + std::to_string(namen.size()) + ")");
        return !projekte.contains(ordner.Pfad);
    }
    std::unique_ptr<Gang::Stelle> Eintrag(Gang::Stelle&, const std::string& name, const std::string& pfad,
                                          const DateiInfo& info) override {
        if (beimEintrag) beimEintrag(pfad);
        schritte.push_back("eintrag " + name + " " + std::to_string(info.Groesse));
        if (info.Art != DateiArt::Ordner) return nullptr;
        return std::make_unique<Gang::Stelle>(pfad);
    }

private:
    mutable std::mutex sperre_;
    mutable std::condition_variable neu_;
    mutable std::set<std::string> vorausgefragt_;
};

// A fake file system seen through a view that notes the thread of every listing and every
// question for an item's facts.
struct Beobachtet {
    std::shared_ptr<FakeDateiSystem> fake = std::make_shared<FakeDateiSystem>();
    std::shared_ptr<Weiterleitend> sicht = std::make_shared<Weiterleitend>(fake);
    std::mutex sperre;
    std::map<std::string, std::thread::id> gelistet, gefragt;

    Beobachtet() {
        sicht->BeimListen = [this](const std::string& o) {
            std::lock_guard lock(sperre);
            gelistet[o] = std::this_thread::get_id();
        };
        sicht->BeiInfo = [this](const std::string& p) {
            std::lock_guard lock(sperre);
            gefragt[p] = std::this_thread::get_id();
        };
    }
};

void Baum(FakeDateiSystem& fs) {
    fs.Datei("/r/a.txt", 1);
    fs.Datei("/r/Voraus/x1", 2);
    fs.Datei("/r/Voraus/x2", 3);
    fs.Datei("/r/Voraus/Unter/y", 4);
    fs.Datei("/r/Projekt/p1", 5);
    fs.Ordner("/r/Gesperrt");
    fs.Datei("/r/kaputt.txt", 6);
    fs.Datei("/r/Zuletzt/z", 7);
    fs.ListeScheitert("/r/Gesperrt", FakeDateiSystem::Listenfehler::Zugriff);
    fs.InfoScheitert("/r/kaputt.txt");
}

// Depth first, the last listed subfolder first; an entry without facts is left out, a folder
// that cannot be listed is reported at its turn, a project is entered no further.
const std::vector<std::string> kErwartet{
    "betreten /r (6)",       "eintrag a.txt 1",     "eintrag Voraus 0",  "eintrag Projekt 0",
    "eintrag Gesperrt 0",    "eintrag Zuletzt 0",   "betreten /r/Zuletzt (1)", "eintrag z 7",
    "nicht lesbar /r/Gesperrt", "betreten /r/Projekt (1)", "betreten /r/Voraus (3)", "eintrag x1 2",
    "eintrag x2 3",          "eintrag Unter 0",     "betreten /r/Voraus/Unter (1)", "eintrag y 4",
};

class GangLesen : public ::testing::TestWithParam<bool> {};

TEST_P(GangLesen, GleicheSchritteInGleicherReihenfolge) {
    Beobachtet b;
    Baum(*b.fake);
    b.fake->Vorauslesen(GetParam());
    Protokoll p;
    p.projekte = {"/r/Projekt"};
    Gang(*b.sicht).Laufen(std::make_unique<Gang::Stelle>("/r"), p, {});
    EXPECT_EQ(p.schritte, kErwartet);
    // Nothing below a project is asked for, ahead of its turn or at it.
    EXPECT_FALSE(b.gefragt.contains("/r/Projekt/p1"));
    if (!GetParam()) {
        for (const auto& [pfad, faden] : b.gelistet) EXPECT_EQ(faden, std::this_thread::get_id()) << pfad;
        for (const auto& [pfad, faden] : b.gefragt) EXPECT_EQ(faden, std::this_thread::get_id()) << pfad;
        EXPECT_TRUE(p.Vorausgefragt().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Gang, GangLesen, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Voraus" : "Einzeln"; });

TEST(Gang, LiestVorausAufAnderenFaeden) {
    Beobachtet b;
    Baum(*b.fake);
    b.fake->Vorauslesen(true);
    Protokoll p;
    p.projekte = {"/r/Projekt"};
    // The walk holds at the first folder it takes from the stack until the helpers have listed
    // the folders below it, so those are read ahead whatever the timing.
    bool gewartet = false;
    p.beimBetreten = [&](const std::string& ordner) {
        if (ordner == "/r/Zuletzt") gewartet = p.WartenAufVorausgefragt({"/r/Voraus", "/r/Projekt"});
    };
    Gang(*b.sicht).Laufen(std::make_unique<Gang::Stelle>("/r"), p, {});
    ASSERT_TRUE(gewartet);
    EXPECT_EQ(p.schritte, kErwartet);
    const auto walk = std::this_thread::get_id();
    EXPECT_NE(b.gelistet.at("/r/Voraus"), walk);
    EXPECT_NE(b.gefragt.at("/r/Voraus/x1"), walk);
    EXPECT_NE(b.gefragt.at("/r/Voraus/Unter"), walk);
    // A project's entries are not read ahead: the visitor will not look at them.
    EXPECT_NE(b.gelistet.at("/r/Projekt"), walk);
    EXPECT_FALSE(b.gefragt.contains("/r/Projekt/p1"));
}

// Open descriptors of this process.
std::size_t OffeneDeskriptoren() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(Gang, HaltOderFehlerBeendenHelferUndSchliessenOrdner) {
    SortelloTest::TempOrdner t;
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 3; ++b)
            SortelloTest::SchreibeDatei(t / ("o" + std::to_string(a) + "/u" + std::to_string(b) + "/f"), "x");
    const Plattform::LinuxDateiSystem echt;
    ASSERT_TRUE(echt.Kann().Vorauslesen);
    const std::size_t vorher = OffeneDeskriptoren();

    // A stop asked for in a folder's turn: the walk ends before the next one.
    {
        std::stop_source halt;
        Protokoll p;
        p.beimBetreten = [&](const std::string& ordner) {
            if (ordner == t / "o11") halt.request_stop();
        };
        Gang gang(echt);
        EXPECT_THROW(gang.Laufen(std::make_unique<Gang::Stelle>(t.Pfad()), p, halt.get_token()), Abgebrochen);
        // Its own entries are still seen, then nothing more.
        ASSERT_GE(p.schritte.size(), 4u);
        EXPECT_EQ(p.schritte[p.schritte.size() - 4], "betreten " + (t / "o11") + " (3)");
        EXPECT_EQ(OffeneDeskriptoren(), vorher);
    }
    // An error of the visitor leaves the walk as it is.
    {
        Protokoll p;
        p.beimEintrag = [&](const std::string& pfad) {
            if (pfad == t / "o11/u2") throw std::runtime_error("Besucher kaputt");
        };
        Gang gang(echt);
        EXPECT_THROW(gang.Laufen(std::make_unique<Gang::Stelle>(t.Pfad()), p, {}), std::runtime_error);
        EXPECT_EQ(OffeneDeskriptoren(), vorher);
    }
}

// This machine's view under a descriptor limit of its own: an open folder takes one while it
// is held, a listing one more while it runs; beyond the limit opening or listing fails as the
// kernel fails it (EMFILE).
class Knapp final : public Weiterleitend {
public:
    explicit Knapp(int grenze) : grenze_(grenze) {}

    GriffPtr OrdnerOeffnen(const Griff* eltern, const std::string& name, const std::string& pfad) const override {
        Platz(pfad);
        try {
            auto innen = Weiterleitend::OrdnerOeffnen(eltern ? &Innen(*eltern) : nullptr, name, pfad);
            return std::make_shared<const Gehalten>(std::move(innen), offen_);
        } catch (...) {
            --offen_;
            throw;
        }
    }
    std::vector<std::string> NamenIn(const Griff& ordner, const std::string& pfad) const override {
        Platz(pfad);
        struct Zurueck {
            std::atomic<int>& offen;
            ~Zurueck() { --offen; }
        } zurueck{offen_};
        return Weiterleitend::NamenIn(Innen(ordner), pfad);
    }
    bool InfoIn(const Griff& ordner, const std::string& name, const std::string& pfad,
                DateiInfo& info) const override {
        return Weiterleitend::InfoIn(Innen(ordner), name, pfad, info);
    }
    int Offen() const { return offen_; }
    // The next anzahl openings and listings fail as well: another part of the process holds
    // the descriptors for a moment.
    void FremdeHalten(int anzahl) { fremd_ = anzahl; }
    int FremdGehalten() const { return fremd_; }

private:
    struct Gehalten final : Griff {
        Gehalten(GriffPtr i, std::atomic<int>& o) : innen(std::move(i)), offen(o) {}
        ~Gehalten() override { --offen; }
        GriffPtr innen;
        std::atomic<int>& offen;
    };
    static const Griff& Innen(const Griff& g) { return *static_cast<const Gehalten&>(g).innen; }
    void Platz(const std::string& pfad) const {
        if (fremd_ > 0) {
            --fremd_;
            WirfErrno(EMFILE, pfad);
        }
        if (++offen_ > grenze_) {
            --offen_;
            WirfErrno(EMFILE, pfad);
        }
    }
    const int grenze_;
    mutable std::atomic<int> offen_{0};
    mutable std::atomic<int> fremd_{0};
};

// Few descriptors: the walk gives back what it holds and tries again, and waits a while for
// those another part holds, so it sees the same folders in the same order as with plenty; with
// too few for one folder it ends with the error instead of calling any folder unreadable.
TEST(Gang, WenigeDeskriptorenLassenKeinenOrdnerAus) {
    SortelloTest::TempOrdner t;
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 2; ++c)
                SortelloTest::SchreibeDatei(
                    t / ("o" + std::to_string(a) + "/u" + std::to_string(b) + "/v" + std::to_string(c) + "/f"), "x");
    Protokoll reichlich;
    {
        Knapp sicht(1'000'000);
        Gang(sicht).Laufen(std::make_unique<Gang::Stelle>(t.Pfad()), reichlich, {});
    }
    ASSERT_EQ(std::count_if(reichlich.schritte.begin(), reichlich.schritte.end(),
                            [](const std::string& s) { return s.starts_with("betreten "); }),
              1 + 12 + 36 + 72);
    for (int grenze : {6, 3, 2}) {
        SCOPED_TRACE(grenze);
        Knapp sicht(grenze);
        Protokoll p;
        Gang(sicht).Laufen(std::make_unique<Gang::Stelle>(t.Pfad()), p, {});
        EXPECT_EQ(p.schritte, reichlich.schritte);
        EXPECT_EQ(sicht.Offen(), 0);
    }
    // Descriptors held elsewhere for a moment: the folder waits for them and nothing changes,
    // also where the walk holds none of its own that it could give back.
    for (int grenze : {1'000'000, 2}) {
        SCOPED_TRACE(grenze);
        Knapp sicht(grenze);
        Protokoll p;
        p.beimBetreten = [&](const std::string& ordner) {
            if (ordner == t / "o7/u1") sicht.FremdeHalten(6);
        };
        Gang(sicht).Laufen(std::make_unique<Gang::Stelle>(t.Pfad()), p, {});
        EXPECT_EQ(p.schritte, reichlich.schritte);
        EXPECT_EQ(sicht.FremdGehalten(), 0);
        EXPECT_EQ(sicht.Offen(), 0);
    }
    // Held for good: after a while the walk ends with the error.
    const Geduld::Masse kurz{std::chrono::milliseconds(1), std::chrono::milliseconds(30)};
    for (int grenze : {1, 0}) {
        SCOPED_TRACE(grenze);
        Knapp sicht(grenze);
        Protokoll p;
        EXPECT_THROW(Gang(sicht, kurz).Laufen(std::make_unique<Gang::Stelle>(t.Pfad()), p, {}), ZuVieleOffen);
        for (const auto& s : p.schritte) EXPECT_FALSE(s.starts_with("nicht lesbar ")) << s;
        EXPECT_EQ(sicht.Offen(), 0);
    }
}

} // namespace
