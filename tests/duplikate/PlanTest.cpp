// The duplicate phase hashes with one pool across group boundaries. Whatever the order the
// workers take the files in, the result must be the one of hashing the groups one after the
// other: compared here with a plain sequential implementation on a generated tree.
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Text.h"
#include "duplikate/DuplikateHilfen.h"
#include "gemeinsam/TestHilfen.h"
#include "gemeinsam/Weiterleitend.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace Sortello::Kern;
using namespace SortelloTest;

namespace {

struct Ablauf {
    std::vector<DuplikatGruppePtr> gruppen;
    int32_t klon = 0;
    int64_t erledigt = 0;
    int64_t geplant = 0;
};

// One size group after the other, then one partial group after the other, one file at a time.
Ablauf Nacheinander(const std::vector<FundPtr>& kandidaten, const Plattform::IDateiSystem& ds, const std::string& heim) {
    Ablauf a;
    std::set<std::string> gesehen;
    std::map<int64_t, std::vector<FundPtr>> nachGroesse;
    for (const auto& f : kandidaten) {
        std::string schluessel =
            f->Inode == 0 ? "p:" + f->Pfad : std::to_string(f->Geraet) + ":" + std::to_string(f->Inode);
        if (gesehen.insert(schluessel).second && f->Groesse > 0) nachGroesse[f->Groesse].push_back(f);
    }
    std::erase_if(nachGroesse, [](const auto& e) { return e.second.size() < 2; });
    for (const auto& [groesse, liste] : nachGroesse)
        a.geplant += static_cast<int64_t>(liste.size()) * std::min<int64_t>(groesse, 49'152);

    std::vector<std::vector<FundPtr>> teilGruppen;
    int64_t extra = 0;
    for (const auto& [groesse, liste] : nachGroesse) {
        std::map<std::string, std::vector<FundPtr>> nachHash;
        for (const auto& f : liste) {
            if (auto h = Duplikate::TeilHash(*f, ds)) nachHash[*h].push_back(f);
            a.erledigt += std::min<int64_t>(groesse, 49'152);
        }
        for (auto& [h, gleiche] : nachHash)
            if (gleiche.size() >= 2) {
                extra += static_cast<int64_t>(gleiche.size()) * groesse;
                teilGruppen.push_back(gleiche);
            }
    }
    a.geplant += extra;

    for (const auto& liste : teilGruppen) {
        std::map<std::string, std::vector<FundPtr>> nachHash;
        for (const auto& f : liste) {
            if (auto h = Duplikate::VollerHash(*f, ds, {})) nachHash[*h].push_back(f);
            a.erledigt += f->Groesse;
        }
        for (auto& [h, dateien] : nachHash) {
            if (dateien.size() < 2) continue;
            std::sort(dateien.begin(), dateien.end(), [](const FundPtr& x, const FundPtr& y) {
                int v = Text::VergleichOhneFall(x->Pfad, y->Pfad);
                return v != 0 ? v < 0 : x->Pfad < y->Pfad;
            });
            auto g = std::make_shared<DuplikatGruppe>();
            g->Dateien = dateien;
            g->Hash = h;
            g->Vorschlag = Duplikate::Vorschlagen(dateien, heim);
            if (!g->Vorschlag.empty() && g->Moeglich() < 65'536) {
                ++a.klon;
                continue;
            }
            a.gruppen.push_back(g);
        }
    }
    std::sort(a.gruppen.begin(), a.gruppen.end(), [](const DuplikatGruppePtr& x, const DuplikatGruppePtr& y) {
        if (x->Moeglich() != y->Moeglich()) return x->Moeglich() > y->Moeglich();
        auto nx = Pfad::Name(x->Dateien.front()->Pfad), ny = Pfad::Name(y->Dateien.front()->Pfad);
        if (int v = Text::VergleichOhneFall(nx, ny); v != 0) return v < 0;
        if (nx != ny) return nx < ny;
        return x->Hash < y->Hash;
    });
    return a;
}

// splitmix64: the same tree on every run.
struct Zufall {
    uint64_t z;
    uint64_t Naechste() {
        uint64_t x = (z += 0x9E3779B97F4A7C15ull);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    int64_t Zwischen(int64_t a, int64_t b) { return a + static_cast<int64_t>(Naechste() % static_cast<uint64_t>(b - a + 1)); }
};

class PlanTest : public ::testing::Test {
protected:
    TempOrdner t;
    std::string heim = t.Pfad();
    std::vector<FundPtr> kandidaten;

    FundPtr Datei(const std::string& rel, const std::string& inhalt, const std::string& laufwerk = "/") {
        SchreibeDatei(t / rel, inhalt);
        // Freeable bytes in steps, so that gains tie now and then and the name decides.
        auto f = std::make_shared<Fund>(*FundVon(t / rel, laufwerk));
        f->Frei = 100'000 + f->Groesse / 500'000 * 1'000;
        kandidaten.push_back(f);
        return f;
    }

    // Sets of copies of many sizes on both sides of the 48 KiB whole-file limit and of the
    // 1 MiB block, copy-like names, Downloads, a cloud folder, a second drive, files only
    // the full pass tells apart, a hard link, a clone group and a file gone before hashing.
    void BaueBaum() {
        Zufall z{7};
        const char* orte[] = {"Documents", "Downloads", "Pictures/Ferien", "Documents/Ablage", "Music"};
        const char* namen[] = {"x.bin", "x Kopie.bin", "Kopie von x.bin", "x (2).bin", "X.bin"};
        for (int satz = 0; satz < 36; ++satz) {
            const int64_t groesse = satz % 4 == 0   ? z.Zwischen(1, 49'152)
                                    : satz % 4 == 1 ? z.Zwischen(49'153, 300'000)
                                    : satz % 4 == 2 ? z.Zwischen(1'000'000, 2'500'000)
                                                    : 4'000 + satz % 3;  // several sets of one size
            const std::string inhalt = Inhalt(static_cast<std::size_t>(groesse), static_cast<unsigned>(satz));
            const int kopien = static_cast<int>(z.Zwischen(1, 4));
            for (int k = 0; k < kopien; ++k) {
                std::string rel = std::string(orte[(satz + k) % 5]) + "/s" + std::to_string(satz) + "/" + namen[k % 5];
                auto f = Datei(rel, inhalt, satz % 7 == 3 && k == 1 ? "/media/usb" : "/");
                if (satz % 5 == 2 && k == 0) {
                    auto c = std::make_shared<Fund>(*f);
                    c->Cloud = "Dropbox";
                    kandidaten.back() = c;
                }
            }
        }
        // Same windows, different middle: only the full pass separates them.
        std::string a = Inhalt(3'000'000, 99);
        std::string b = a;
        b[700'000] = static_cast<char>(b[700'000] + 1);
        Datei("Fast/a.dat", a);
        Datei("Fast/b.dat", b);
        Datei("Fast/c.dat", a);
        // A hard link counts once.
        auto h = Datei("Link/h.dat", Inhalt(80'000, 5));
        EXPECT_EQ(::link(h->Pfad.c_str(), (t / "Link/h2.dat").c_str()), 0);
        kandidaten.push_back(FundVon(t / "Link/h2.dat"));
        Datei("Link/h3.dat", Inhalt(80'000, 5));
        // Clones freeing next to nothing.
        for (const char* n : {"Klon/a.dat", "Klon/b.dat"}) {
            auto f = Datei(n, Inhalt(120'000, 6));
            auto c = std::make_shared<Fund>(*f);
            c->Frei = 100;
            c->IstKlon = true;
            kandidaten.back() = c;
        }
        // Gone since the walk.
        Datei("Weg/a.dat", Inhalt(90'000, 8));
        Datei("Weg/b.dat", Inhalt(90'000, 8));
        ::unlink((t / "Weg/b.dat").c_str());
    }
};

std::vector<std::string> Pfade(const DuplikatGruppe& g) {
    std::vector<std::string> p;
    for (const auto& f : g.Dateien) p.push_back(f->Pfad);
    return p;
}

} // namespace

TEST_F(PlanTest, GleichesErgebnisWieGruppeNachGruppe) {
    BaueBaum();
    TestDateiSystem testSicht;
    const Plattform::LinuxDateiSystem linuxSicht;
    const Ablauf erwartet = Nacheinander(kandidaten, testSicht, heim);
    ASSERT_GE(erwartet.gruppen.size(), 20u);
    ASSERT_EQ(erwartet.klon, 1);

    auto leser = [](int n, bool nachOrt = false, int hashende = 0) {
        return Duplikate::Leseplan{[n, nachOrt](int64_t) { return Duplikate::Lesart{n, nachOrt}; }, hashende};
    };
    struct Fall {
        const char* name;
        const Plattform::IDateiSystem* sicht;
        Duplikate::Leseplan plan;
        bool kalt;  // the files out of memory first, where the file system lets them go
    } faelle[] = {{"vier Leser", &testSicht, leser(4), false},
                  {"ein Leser", &testSicht, leser(1), false},
                  {"Linux-Sicht", &linuxSicht, leser(4), false},
                  {"zwei Leser", &linuxSicht, leser(2), false},
                  {"ein Leser nach Ort", &linuxSicht, leser(1, true), false},
                  {"ein Leser nach Ort, kalt", &linuxSicht, leser(1, true), true},
                  {"ein Leser, drei Hashende, kalt", &linuxSicht, leser(1, false, 3), true},
                  {"ohne Faeden", &testSicht, leser(4, false, 1), false},
                  {"nach der Art der Laufwerke", &linuxSicht, {}, false}};
    for (const auto& fall : faelle) {
        for (int lauf = 0; lauf < 3; ++lauf) {
            if (fall.kalt)
                for (const auto& f : kandidaten) AufDiePlatte(f->Pfad, true);
            std::mutex m;
            std::atomic<int> drin{0};
            bool ueberlappt = false, rueckwaerts = false;
            std::pair<int64_t, int64_t> letzte{-1, -1};
            int32_t klon = -1;
            auto gruppen = Duplikate::Finden(
                kandidaten, *fall.sicht, heim,
                [&](int64_t e, int64_t g) {
                    if (drin.fetch_add(1) != 0) ueberlappt = true;
                    std::lock_guard lock(m);
                    if (e < letzte.first || g < letzte.second || e > g) rueckwaerts = true;
                    letzte = {e, g};
                    drin.fetch_sub(1);
                },
                {}, klon, fall.plan);
            SCOPED_TRACE(fall.name);
            EXPECT_FALSE(ueberlappt);
            EXPECT_FALSE(rueckwaerts);
            EXPECT_EQ(letzte, std::make_pair(erwartet.erledigt, erwartet.geplant));
            EXPECT_EQ(klon, erwartet.klon);
            ASSERT_EQ(gruppen.size(), erwartet.gruppen.size());
            for (std::size_t i = 0; i < gruppen.size(); ++i) {
                EXPECT_EQ(gruppen[i]->Hash, erwartet.gruppen[i]->Hash) << i;
                EXPECT_EQ(Pfade(*gruppen[i]), Pfade(*erwartet.gruppen[i])) << i;
                EXPECT_EQ(gruppen[i]->Vorschlag.Karte(), erwartet.gruppen[i]->Vorschlag.Karte()) << i;
            }
        }
    }
}

// Counts how many files of each (made-up) drive are being checked at once; the check before
// the read stands for the read.
class ZaehlendeSicht : public TestDateiSystem {
public:
    mutable std::mutex sperre;
    mutable std::map<int64_t, int> jetzt, hoechstens;
    std::map<std::string, int64_t> geraetVon;

    bool Info(const std::string& pfad, Plattform::DateiInfo& info) const override {
        const int64_t geraet = geraetVon.at(pfad);
        {
            std::lock_guard lock(sperre);
            hoechstens[geraet] = std::max(hoechstens[geraet], ++jetzt[geraet]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        bool ok = TestDateiSystem::Info(pfad, info);
        std::lock_guard lock(sperre);
        --jetzt[geraet];
        return ok;
    }
};

TEST_F(PlanTest, LeserJeLaufwerk) {
    // Drive 1 takes one reader (a rotational disk), drive 2 four. Without a file id the
    // device number is not checked against the opened file, so it can be made up here.
    ZaehlendeSicht sicht;
    std::vector<FundPtr> liste;
    for (int i = 0; i < 24; ++i) {
        const int64_t geraet = i % 2 ? 1 : 2;
        const std::string pfad = t / ("d" + std::to_string(geraet) + "/f" + std::to_string(i));
        SchreibeDatei(pfad, Inhalt(60'000, static_cast<unsigned>(i % 3)));
        auto f = std::make_shared<Fund>(*FundVon(pfad));
        f->Inode = 0;
        f->Geraet = geraet;
        sicht.geraetVon[pfad] = geraet;
        liste.push_back(f);
    }
    std::vector<int64_t> gefragt;
    int32_t klon = 0;
    auto gruppen = Duplikate::Finden(liste, sicht, heim, {}, {}, klon, {[&](int64_t geraet) {
        gefragt.push_back(geraet);
        return Duplikate::Lesart{geraet == 1 ? 1 : 4, false};
    }});
    EXPECT_EQ(gruppen.size(), 3u);
    std::sort(gefragt.begin(), gefragt.end());
    EXPECT_EQ(gefragt, (std::vector<int64_t>{1, 2}));  // once per drive
    EXPECT_EQ(sicht.hoechstens[1], 1);
    EXPECT_GT(sicht.hoechstens[2], 1);
    EXPECT_LE(sicht.hoechstens[2], 4);
}

TEST_F(PlanTest, AbbruchMittenImVollenDurchgang) {
    // Four large files read in full at once: a stop ends every worker after its current
    // 1 MiB block, long before any of them is done.
    const std::string inhalt = Inhalt(24'000'000, 3);
    for (int i = 0; i < 4; ++i) Datei("g" + std::to_string(i), inhalt);
    std::stop_source quelle;
    int meldungen = 0;
    int64_t zuletzt = 0;
    TestDateiSystem ds;
    int32_t klon = 0;
    EXPECT_THROW(Duplikate::Finden(kandidaten, ds, heim,
                                   [&](int64_t e, int64_t) {
                                       zuletzt = e;
                                       ++meldungen;
                                       quelle.request_stop();
                                   },
                                   quelle.get_token(), klon, {[](int64_t) { return Duplikate::Lesart{4, false}; }}),
                 Abgebrochen);
    // Partial pass reported once; no full file finished.
    EXPECT_EQ(meldungen, 1);
    EXPECT_EQ(zuletzt, 4 * 49'152);
}

// A process allowed few descriptors (a limit of 12 or 16 leaves a fresh process 9 or 13):
// every group is found, however the phase reads, and no file is left out.
TEST_F(PlanTest, WenigeDeskriptorenFindenJedeGruppe) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    // 100 sets of three copies, two sets of each size, one folder per set.
    for (int satz = 0; satz < 100; ++satz) {
        const std::string inhalt = Inhalt(static_cast<std::size_t>(50'000 + satz / 2 * 97), static_cast<unsigned>(satz));
        for (int k = 0; k < 3; ++k) Datei("s" + std::to_string(satz) + "/k" + std::to_string(k) + ".bin", inhalt);
    }
    const Plattform::LinuxDateiSystem linuxSicht;
    TestDateiSystem testSicht;
    auto leser = [](int n, bool nachOrt = false, int hashende = 0) {
        return Duplikate::Leseplan{[n, nachOrt](int64_t) { return Duplikate::Lesart{n, nachOrt}; }, hashende};
    };
    struct Fall {
        const char* name;
        unsigned frei;
        const Plattform::IDateiSystem* sicht;
        Duplikate::Leseplan plan;
    } faelle[] = {{"9 frei, vier Leser", 9, &linuxSicht, leser(4)},
                  {"9 frei, ein Leser nach Ort", 9, &linuxSicht, leser(1, true)},
                  {"9 frei, ohne Faeden", 9, &linuxSicht, leser(4, false, 1)},
                  {"9 frei, Testsicht", 9, &testSicht, leser(4, false, 4)},
                  {"13 frei, nach der Art der Laufwerke", 13, &linuxSicht, {}},
                  {"13 frei, acht Leser", 13, &linuxSicht, leser(8)},
                  {"37 frei, vier Leser", 37, &testSicht, leser(4, false, 4)}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const int code = ImKindprozess(
            [&] {
                NurNochFreieDeskriptoren(fall.frei);
                int32_t klon = 0;
                int64_t nichtVerglichen = -1;
                auto gruppen = Duplikate::Finden(kandidaten, *fall.sicht, heim, {}, {}, klon, fall.plan, &nichtVerglichen);
                EXPECT_EQ(gruppen.size(), 100u) << fall.name;
                EXPECT_EQ(nichtVerglichen, 0) << fall.name;
            },
            false);
        EXPECT_EQ(code, 0);
    }
}

// Descriptors taken by another part of the process while the phase runs: the phase waits for
// one to come back rather than leave a file out; where none ever does, it gives the files up
// after a while and says how many.
TEST_F(PlanTest, FremdeDeskriptorenLassenKeineDateiUngesagtFallen) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    for (int satz = 0; satz < 30; ++satz) {
        const std::string inhalt = Inhalt(static_cast<std::size_t>(60'000 + satz * 13), static_cast<unsigned>(satz));
        for (int k = 0; k < 3; ++k) Datei("s" + std::to_string(satz) + "/k" + std::to_string(k) + ".bin", inhalt);
    }
    enum class Art { NurZweiBleiben, FreiBeimNaechstenVersuch, KeinerVonAnfang };
    struct Fall {
        const char* name;
        Art art;
        int hashende;
        std::size_t gruppen;
        int64_t nichtVerglichen;
    } faelle[] = {{"zwei bleiben frei", Art::NurZweiBleiben, 0, 30, 0},
                  {"zwei bleiben frei, ohne Faeden", Art::NurZweiBleiben, 1, 30, 0},
                  {"frei beim naechsten Versuch", Art::FreiBeimNaechstenVersuch, 0, 30, 0},
                  {"frei beim naechsten Versuch, ohne Faeden", Art::FreiBeimNaechstenVersuch, 1, 30, 0},
                  {"keiner frei", Art::KeinerVonAnfang, 0, 0, 90},
                  {"keiner frei, ohne Faeden", Art::KeinerVonAnfang, 1, 0, 90}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const int code = ImKindprozess(
            [&] {
                // Asked before each open (the view does not answer as the opened file would):
                // at the first question the other part takes every free descriptor; asked
                // again for a file, the phase tries that file once more.
                std::mutex sperre;
                std::vector<Deskriptor> fremde;
                std::set<std::string> gefragt;
                auto nimmAlle = [&](unsigned lassen) {
                    for (;;) {
                        Deskriptor d(::open("/dev/null", O_RDONLY | O_CLOEXEC));
                        if (!d) break;
                        fremde.push_back(std::move(d));
                    }
                    for (unsigned i = 0; i < lassen && !fremde.empty(); ++i) fremde.pop_back();
                };
                auto sicht = std::make_shared<Gemeinsam::Weiterleitend>();
                sicht->AndereFaehigkeiten = Plattform::IDateiSystem::Faehigkeiten{};
                sicht->BeiInfo = [&](const std::string& pfad) {
                    std::lock_guard lock(sperre);
                    const bool erstes = gefragt.empty();
                    const bool nochmal = !gefragt.insert(pfad).second;
                    if (erstes && fall.art != Art::KeinerVonAnfang) nimmAlle(fall.art == Art::NurZweiBleiben ? 2 : 0);
                    if (nochmal && fall.art == Art::FreiBeimNaechstenVersuch) fremde.clear();
                };
                // Room for the phase as a low limit gives it, and no more for the other part to take.
                NurNochFreieDeskriptoren(fall.art == Art::KeinerVonAnfang ? 0 : 64);
                int32_t klon = 0;
                int64_t nichtVerglichen = -1;
                auto gruppen = Duplikate::Finden(kandidaten, *sicht, heim, {}, {}, klon,
                                                 {[](int64_t) { return Duplikate::Lesart{4, false}; }, fall.hashende},
                                                 &nichtVerglichen);
                EXPECT_EQ(gruppen.size(), fall.gruppen) << fall.name;
                EXPECT_EQ(nichtVerglichen, fall.nichtVerglichen) << fall.name;
            },
            false);
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(Duplikate::NichtVerglichenText(1), "1 Datei wurde nicht auf Duplikate verglichen (zu viele offene Dateien).");
    EXPECT_EQ(Duplikate::NichtVerglichenText(1'234),
              "1'234 Dateien wurden nicht auf Duplikate verglichen (zu viele offene Dateien).");
}

namespace {

// Another part of the process that takes every free descriptor for a moment and gives them
// back, when the test says so at a question of the view, asked before each open of the phase
// (the view does not answer as the opened file would).
struct Fremde {
    std::mutex sperre;
    std::vector<Deskriptor> gehalten;
    std::atomic<bool> haelt{false};
    int fragen = 0;

    void Nehmen() {
        for (;;) {
            Deskriptor d(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (!d) break;
            gehalten.push_back(std::move(d));
        }
        haelt = true;
    }
    void Geben() {
        gehalten.clear();
        haelt = false;
    }
    std::shared_ptr<Gemeinsam::Weiterleitend> Sicht(
        std::function<void(Fremde&, const std::string& pfad, int frage)> beiFrage) {
        auto sicht = std::make_shared<Gemeinsam::Weiterleitend>();
        sicht->AndereFaehigkeiten = Plattform::IDateiSystem::Faehigkeiten{};
        sicht->BeiInfo = [this, beiFrage](const std::string& pfad) {
            std::lock_guard lock(sperre);
            beiFrage(*this, pfad, ++fragen);
        };
        return sicht;
    }
};

} // namespace

// A moment without descriptors lowers what the phase may hold; once they are back, the rest of
// the phase has its whole share again, and every group is found.
TEST_F(PlanTest, NachKurzerKnappheitWiederVollerSpielraum) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    for (int satz = 0; satz < 100; ++satz) {
        const std::string inhalt = Inhalt(static_cast<std::size_t>(60'000 + satz * 13), static_cast<unsigned>(satz));
        for (int k = 0; k < 3; ++k) Datei("s" + std::to_string(satz) + "/k" + std::to_string(k) + ".bin", inhalt);
    }
    // Once at the start, or five times over: two questions of each of the first five twenties
    // find nothing free.
    for (bool wiederholt : {false, true}) {
        SCOPED_TRACE(wiederholt ? "fuenfmal" : "einmal");
        const int code = ImKindprozess(
            [&] {
                Fremde fremde;
                std::vector<int> spielraum;
                int fragenBeiVoll = -1;  // the question at which the share was whole again
                auto sicht = fremde.Sicht([&](Fremde& f, const std::string&, int frage) {
                    const int imTakt = wiederholt && frage <= 100 ? frage % 20 : frage;
                    if (imTakt == 1) f.Nehmen();
                    if (imTakt == 3 && f.haelt) f.Geben();
                });
                Duplikate::Leseplan plan{[](int64_t) { return Duplikate::Lesart{4, false}; }, 0};
                plan.BeiSpielraum = [&](int wert) {
                    std::lock_guard lock(fremde.sperre);
                    if (!spielraum.empty() && wert == spielraum.front()) fragenBeiVoll = fremde.fragen;
                    spielraum.push_back(wert);
                };
                NurNochFreieDeskriptoren(64);
                int32_t klon = 0;
                int64_t nichtVerglichen = -1;
                auto gruppen = Duplikate::Finden(kandidaten, *sicht, heim, {}, {}, klon, plan, &nichtVerglichen);
                EXPECT_EQ(gruppen.size(), 100u);
                EXPECT_EQ(nichtVerglichen, 0);
                std::lock_guard lock(fremde.sperre);
                ASSERT_GE(spielraum.size(), 3u);
                EXPECT_LT(*std::min_element(spielraum.begin(), spielraum.end()), spielraum.front());
                EXPECT_EQ(spielraum.back(), spielraum.front());
                // Files were still opened with the whole share after it came back.
                EXPECT_GE(fragenBeiVoll, 1);
                EXPECT_LT(fragenBeiVoll, fremde.fragen);
            },
            false);
        EXPECT_EQ(code, 0);
    }
}

// One reader, and the moment until which nothing is tried passes between its look at the clock
// and its wait: it tries again instead of waiting for a signal that nobody gives.
TEST_F(PlanTest, EinLeserVerpasstKeinenNeuenVersuch) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    for (int satz = 0; satz < 30; ++satz) {
        const std::string inhalt = Inhalt(static_cast<std::size_t>(60'000 + satz * 13), static_cast<unsigned>(satz));
        for (int k = 0; k < 3; ++k) Datei("s" + std::to_string(satz) + "/k" + std::to_string(k) + ".bin", inhalt);
    }
    for (int hashende : {0, 2}) {
        SCOPED_TRACE(hashende);
        const int code = ImKindprozess(
            [&] {
                // Only against a hang: the phase is over in well under a second.
                ::alarm(120);
                Fremde fremde;
                std::atomic<int> verzoegert{0};
                // Taken at the first question; given back when a file is asked for the third
                // time, after the reader tried it again without any descriptor of its own.
                std::map<std::string, int> gefragt;
                auto sicht = fremde.Sicht([&](Fremde& f, const std::string& pfad, int frage) {
                    if (frage == 1) f.Nehmen();
                    if (++gefragt[pfad] == 3 && f.haelt) f.Geben();
                });
                Duplikate::Leseplan plan{[](int64_t) { return Duplikate::Lesart{1, false}; }, hashende};
                // While nothing is free, each wait of the reader starts late: past the moment
                // it looked up.
                plan.VorWarten = [&] {
                    if (!fremde.haelt) return;
                    ++verzoegert;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                };
                NurNochFreieDeskriptoren(64);
                int32_t klon = 0;
                int64_t nichtVerglichen = -1;
                auto gruppen = Duplikate::Finden(kandidaten, *sicht, heim, {}, {}, klon, plan, &nichtVerglichen);
                EXPECT_EQ(gruppen.size(), 30u);
                EXPECT_EQ(nichtVerglichen, 0);
                EXPECT_GE(verzoegert, 1);
                ::alarm(0);
            },
            false);
        EXPECT_EQ(code, 0);
    }
}
