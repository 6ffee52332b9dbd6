#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "duplikate/DuplikateHilfen.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <thread>
#include <unistd.h>

using namespace Sortello::Kern;
using namespace SortelloTest;

namespace {

// A find of a real file with the freeable size and clone flag given.
FundPtr MitFrei(const FundPtr& f, int64_t frei, bool klon = false) {
    auto k = std::make_shared<Sortello::Kern::Fund>(*f);
    k->Frei = frei;
    k->IstKlon = klon;
    return k;
}

class FindenTest : public ::testing::Test {
protected:
    TempOrdner t;
    TestDateiSystem ds;
    std::string heim = t.Pfad();

    FundPtr Datei(const std::string& rel, const std::string& inhalt) {
        SchreibeDatei(t / rel, inhalt);
        return FundVon(t / rel);
    }
    std::vector<DuplikatGruppePtr> Finde(const std::vector<FundPtr>& kandidaten, int32_t* klon = nullptr,
                                         const Duplikate::HashFortschritt& melder = {}, std::stop_token stop = {}) {
        int32_t k = -1;
        auto gruppen = Duplikate::Finden(kandidaten, ds, heim, melder, stop, k);
        if (klon) *klon = k;
        return gruppen;
    }
    std::vector<std::string> Pfade(const DuplikatGruppe& g) {
        std::vector<std::string> p;
        for (const auto& f : g.Dateien) p.push_back(f->Pfad);
        return p;
    }
};

} // namespace

TEST_F(FindenTest, GruppeMitHashSortierungUndVorschlag) {
    const std::string inhalt = Inhalt(200'000, 1);
    auto c = Datei("Documents/Projekte/x.pdf", inhalt);
    auto a = Datei("Downloads/x.pdf", inhalt);
    auto b = Datei("Documents/x Kopie.pdf", inhalt);
    auto anders = Datei("Documents/y.pdf", Inhalt(200'000, 2));
    auto einzeln = Datei("Documents/z.pdf", Inhalt(300'000, 3));
    int32_t klon = -1;
    auto gruppen = Finde({c, a, b, anders, einzeln}, &klon);
    EXPECT_EQ(klon, 0);
    ASSERT_EQ(gruppen.size(), 1u);
    const auto& g = *gruppen[0];
    EXPECT_EQ(Pfade(g), (std::vector<std::string>{c->Pfad, b->Pfad, a->Pfad}));
    EXPECT_EQ(g.Hash, *Duplikate::VollerHash(*a, ds, {}));
    EXPECT_EQ(g.Hash.size(), 64u);
    EXPECT_EQ(g.Vorschlag.Karte(), (std::map<std::string, std::string>{{a->Pfad, "liegt in Downloads"},
                                                               {b->Pfad, "«Kopie» im Namen"}}));
}

// Case-blind path order, names equal but for case by their exact bytes: capitals, a sign
// between Z and a, letters whose fold has another length, a byte that is not UTF-8. The
// files are reached through a descriptor of the temp folder, so that no capital in its
// random name makes every path one that folding changes.
TEST_F(FindenTest, GruppeInPfadfolgeOhneFall) {
    const std::string inhalt = Inhalt(100'000, 4);
    const std::vector<std::string> soll = {"_a.dat",  "a.dat",         "Ab.dat",        "ab.dat",        "B.dat",
                                           "\xc3\x9fx.dat", "\xe1\xba\x9ex.dat", "\xc3\x84.dat", "\xc3\xa4.dat", "\xff.dat"};
    const int ordner = ::open(t.Pfad().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(ordner, 0);
    const std::string ueber = "/proc/self/fd/" + std::to_string(ordner) + "/";
    std::vector<FundPtr> kandidaten;
    for (std::size_t i = soll.size(); i-- > 0;) {
        SchreibeDatei(t / soll[i], inhalt);
        kandidaten.push_back(FundVon(ueber + soll[i]));
    }
    auto gruppen = Finde(kandidaten);
    ::close(ordner);
    ASSERT_EQ(gruppen.size(), 1u);
    std::vector<std::string> namen;
    for (const auto& p : Pfade(*gruppen[0])) {
        ASSERT_TRUE(p.starts_with(ueber)) << p;
        namen.push_back(p.substr(ueber.size()));
    }
    EXPECT_EQ(namen, soll);
}

// The folders all files of a group share are left out of the sort keys: the order is still
// the one of the whole folded paths, for subfolders that differ only in case, for a name that
// is a folder's name with more after it, and for names that share the first byte of their
// first letter only.
TEST_F(FindenTest, GruppeInPfadfolgeUeberGemeinsameOrdnerHinweg) {
    struct Fall {
        std::vector<std::string> soll;
    };
    const Fall faelle[] = {
        {{"Gemeinsam/B.dat", "Gemeinsam/teil.dat", "Gemeinsam/teil/a.dat", "Gemeinsam/Teil/b.dat",
          "Gemeinsam/\xc3\x84x.dat", "Gemeinsam/\xc3\xa4y.dat"}},
        {{"Gemeinsam/\xc3\xa4x.dat", "Gemeinsam/\xc3\x84y.dat"}},
    };
    unsigned saat = 20;
    for (const Fall& fall : faelle) {
        const std::string inhalt = Inhalt(100'000, ++saat);
        std::vector<FundPtr> kandidaten;
        for (std::size_t i = fall.soll.size(); i-- > 0;) {
            SchreibeDatei(t / fall.soll[i], inhalt);
            kandidaten.push_back(FundVon(t / fall.soll[i]));
        }
        auto gruppen = Finde(kandidaten);
        ASSERT_EQ(gruppen.size(), 1u);
        std::vector<std::string> soll;
        for (const auto& n : fall.soll) soll.push_back(t / n);
        EXPECT_EQ(Pfade(*gruppen[0]), soll);
    }
}

// One name in many folders, read by workers that keep the last folder open: every file is
// read from its own folder, and the many groups of small files all come out whole.
TEST_F(FindenTest, GleicheNamenInVielenOrdnern) {
    std::vector<FundPtr> kandidaten;
    std::map<std::string, std::vector<std::string>> soll; // content -> paths
    for (int o = 0; o < 12; ++o) {
        for (int n = 0; n < 6; ++n) {
            // Every third folder holds the same content under a name; sizes differ by name.
            const std::string inhalt = Inhalt(100 + static_cast<std::size_t>(n), static_cast<unsigned>(10 * n + o % 3));
            // Freeing enough that no group counts as clones.
            auto f = MitFrei(Datei("o" + std::to_string(o) + "/f" + std::to_string(n), inhalt), 100'000);
            kandidaten.push_back(f);
            soll[inhalt].push_back(f->Pfad);
        }
    }
    auto gruppen = Finde(kandidaten);
    std::set<std::vector<std::string>> gefunden, erwartet;
    for (const auto& g : gruppen) {
        auto p = Pfade(*g);
        std::sort(p.begin(), p.end());
        gefunden.insert(p);
    }
    for (auto& [inhalt, p] : soll) {
        std::sort(p.begin(), p.end());
        erwartet.insert(p);
    }
    EXPECT_EQ(gruppen.size(), 18u);
    EXPECT_EQ(gefunden, erwartet);
}

TEST_F(FindenTest, FensterFaelleImGanzenAblauf) {
    struct Fall {
        std::size_t groesse;
        std::size_t stelle;
        int64_t geplant; // partial bytes plus the bytes of files whose windows agreed
    } faelle[] = {
        {49'152, 49'151, 2 * 49'152},
        {49'153, 32'768, 2 * 49'152 + 2 * 49'153},
        {3'200'000, 1'600'000, 2 * 49'152},
    };
    for (const auto& f : faelle) {
        std::string a = Inhalt(f.groesse, 9);
        std::string b = a;
        b[f.stelle] = static_cast<char>(b[f.stelle] + 1);
        // Small files free less than a clone group's limit: count them as larger.
        auto fa = MitFrei(Datei("a" + std::to_string(f.groesse), a), 1'000'000);
        auto fb = MitFrei(Datei("b" + std::to_string(f.groesse), b), 1'000'000);
        auto gleich = MitFrei(Datei("c" + std::to_string(f.groesse), a), 1'000'000);
        std::vector<std::pair<int64_t, int64_t>> meldungen;
        auto gruppen = Finde({fa, fb}, nullptr, [&](int64_t e, int64_t g) { meldungen.emplace_back(e, g); });
        EXPECT_TRUE(gruppen.empty()) << f.groesse;
        ASSERT_FALSE(meldungen.empty());
        EXPECT_EQ(meldungen.back(), std::make_pair(f.geplant, f.geplant)) << f.groesse;

        gruppen = Finde({fa, fb, gleich});
        ASSERT_EQ(gruppen.size(), 1u) << f.groesse;
        EXPECT_EQ(Pfade(*gruppen[0]), (std::vector<std::string>{fa->Pfad, gleich->Pfad}));
    }
}

TEST_F(FindenTest, HardlinksUndGleicheFundeZaehlenEinmal) {
    const std::string inhalt = Inhalt(100'000, 4);
    auto a = Datei("a.bin", inhalt);
    ASSERT_EQ(::link((t / "a.bin").c_str(), (t / "link.bin").c_str()), 0);
    auto link = FundVon(t / "link.bin");
    ASSERT_EQ(a->Inode, link->Inode);
    EXPECT_TRUE(Finde({a, link}).empty());
    EXPECT_TRUE(Finde({a, a}).empty());

    // Without a file id the path is the identity.
    auto ohneId = [](const FundPtr& f) {
        auto k = std::make_shared<Sortello::Kern::Fund>(*f);
        k->Inode = 0;
        return FundPtr(k);
    };
    EXPECT_TRUE(Finde({ohneId(a), ohneId(a)}).empty());
    auto gruppen = Finde({ohneId(a), ohneId(link)});
    ASSERT_EQ(gruppen.size(), 1u);
    EXPECT_EQ(gruppen[0]->Dateien.size(), 2u);
}

TEST_F(FindenTest, LeereUndVerschwundeneDateien) {
    auto l1 = Datei("leer1", "");
    auto l2 = Datei("leer2", "");
    EXPECT_TRUE(Finde({l1, l2}).empty());

    const std::string inhalt = Inhalt(80'000, 5);
    auto a = Datei("a", inhalt);
    auto b = Datei("b", inhalt);
    auto c = Datei("c", inhalt);
    ::unlink((t / "c").c_str());
    auto gruppen = Finde({a, b, c});
    ASSERT_EQ(gruppen.size(), 1u);
    EXPECT_EQ(Pfade(*gruppen[0]), (std::vector<std::string>{a->Pfad, b->Pfad}));

    // Gone cloud-only since the walk: drops out, the other two are no group any more.
    auto info = InfoVon(b->Pfad);
    info.NurOnline = true;
    ds.Setze(b->Pfad, info);
    EXPECT_TRUE(Finde({a, b, c}).empty());
}

TEST_F(FindenTest, DateiGeaendertZwischenTeilUndVollemDurchgang) {
    const std::string inhalt = Inhalt(4'000'000, 6);
    auto a = Datei("a", inhalt);
    auto b = Datei("b", inhalt);
    auto c = Datei("c", inhalt);
    bool geaendert = false;
    // After the partial pass, change c's content outside the windows and let b grow.
    auto gruppen = Finde({a, b, c}, nullptr, [&](int64_t, int64_t) {
        if (geaendert) return;
        geaendert = true;
        std::string anders = inhalt;
        anders[100'000] = static_cast<char>(anders[100'000] + 1);
        SchreibeDatei(t / "c", anders);
        SchreibeDatei(t / "b", inhalt + "mehr");
    });
    EXPECT_TRUE(geaendert);
    EXPECT_TRUE(gruppen.empty());
}

TEST_F(FindenTest, KlonGruppenGrenze) {
    const std::string inhalt = Inhalt(100'000, 7);
    auto a = Datei("a.bin", inhalt);
    auto b = Datei("bb.bin", inhalt); // longer path: the copy proposed
    struct Fall {
        int64_t frei;
        bool bleibt;
    } faelle[] = {{65'535, false}, {65'536, true}, {0, false}};
    for (const auto& f : faelle) {
        int32_t klon = -1;
        auto gruppen = Finde({MitFrei(a, 100'000, true), MitFrei(b, f.frei, true)}, &klon);
        EXPECT_EQ(gruppen.size(), f.bleibt ? 1u : 0u) << f.frei;
        EXPECT_EQ(klon, f.bleibt ? 0 : 1) << f.frei;
    }
    // Without a proposal (one copy on each drive) a group is always kept.
    auto usb = std::make_shared<Sortello::Kern::Fund>(*MitFrei(b, 0, true));
    usb->Laufwerk = "/media/usb";
    int32_t klon = -1;
    auto gruppen = Finde({MitFrei(a, 0, true), usb}, &klon);
    ASSERT_EQ(gruppen.size(), 1u);
    EXPECT_TRUE(gruppen[0]->Vorschlag.empty());
    EXPECT_EQ(klon, 0);
}

TEST_F(FindenTest, ReihenfolgeNachMoeglichDannNameOhneFall) {
    // Equal size, different content per group; Frei set so the gains are known.
    auto gruppe = [&](const std::string& name, unsigned seed, int64_t frei) {
        std::string inhalt = Inhalt(70'000, seed);
        return std::vector<FundPtr>{MitFrei(Datei("eins/" + name, inhalt), frei),
                                    MitFrei(Datei("zwei/" + name, inhalt), frei)};
    };
    std::vector<FundPtr> alle;
    for (auto [name, seed, frei] : {std::tuple{"B.bin", 1u, 100'000}, std::tuple{"gross.bin", 2u, 900'000},
                                    std::tuple{"a.bin", 3u, 100'000}, std::tuple{"c.bin", 4u, 100'001}}) {
        auto g = gruppe(name, seed, frei);
        alle.insert(alle.end(), g.begin(), g.end());
    }
    auto gruppen = Finde(alle);
    std::vector<std::string> namen;
    for (const auto& g : gruppen) namen.emplace_back(Pfad::Name(g->Dateien.front()->Pfad));
    EXPECT_EQ(namen, (std::vector<std::string>{"gross.bin", "c.bin", "a.bin", "B.bin"}));
}

TEST_F(FindenTest, NamenDieSichNurImFallUnterscheidenSindZweiDateien) {
    const std::string inhalt = Inhalt(90'000, 8);
    // One date for all three, however long writing them takes: the shortest path stays.
    for (const char* rel : {"Bilder/Foto.jpg", "Bilder/foto.jpg", "f.jpg"}) {
        SchreibeDatei(t / rel, inhalt);
        SetzeGeaendert(t / rel, 1'600'000'000);
    }
    auto gross = FundVon(t / "Bilder/Foto.jpg");
    auto klein = FundVon(t / "Bilder/foto.jpg");
    auto kurz = FundVon(t / "f.jpg");
    auto gruppen = Finde({gross, klein, kurz});
    ASSERT_EQ(gruppen.size(), 1u);
    EXPECT_EQ(gruppen[0]->Dateien.size(), 3u);
    EXPECT_EQ(gruppen[0]->Vorschlag.size(), 2u);
    EXPECT_TRUE(gruppen[0]->Vorschlag.contains(gross->Pfad));
    EXPECT_TRUE(gruppen[0]->Vorschlag.contains(klein->Pfad));
}

TEST_F(FindenTest, FortschrittPlanUndNieGleichzeitig) {
    // Eight equal files: four workers hash them in full at once.
    const std::string inhalt = Inhalt(3'000'000, 9);
    std::vector<FundPtr> kandidaten;
    for (int i = 0; i < 8; ++i) kandidaten.push_back(Datei("d" + std::to_string(i), inhalt));
    kandidaten.push_back(Datei("x1", Inhalt(60'000, 1)));
    kandidaten.push_back(Datei("x2", Inhalt(60'000, 2)));

    std::atomic<int> drin{0};
    std::atomic<bool> ueberlappt{false};
    std::vector<std::pair<int64_t, int64_t>> meldungen;
    std::mutex m;
    auto gruppen = Finde(kandidaten, nullptr, [&](int64_t e, int64_t g) {
        if (drin.fetch_add(1) != 0) ueberlappt = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard lock(m);
            meldungen.emplace_back(e, g);
        }
        drin.fetch_sub(1);
    });
    ASSERT_EQ(gruppen.size(), 1u);
    EXPECT_FALSE(ueberlappt);
    const int64_t teil = 10 * 49'152;
    const int64_t voll = teil + 8 * 3'000'000;
    // Once per size group when its partial hashes are known, once per file read in full;
    // the plan grows by the files whose windows agreed as soon as that is known.
    ASSERT_EQ(meldungen.size(), 2u + 8u);
    for (std::size_t i = 0; i < meldungen.size(); ++i) {
        EXPECT_TRUE(meldungen[i].second == teil || meldungen[i].second == voll) << i;
        EXPECT_LE(meldungen[i].first, meldungen[i].second) << i;
        if (i > 0) {
            EXPECT_GE(meldungen[i].first, meldungen[i - 1].first) << i;
            EXPECT_GE(meldungen[i].second, meldungen[i - 1].second) << i;
        }
    }
    EXPECT_EQ(meldungen.back(), std::make_pair(voll, voll));
}

TEST_F(FindenTest, AbbruchUndFehlerDerArbeiterErreichenDenAufrufer) {
    const std::string inhalt = Inhalt(2'000'000, 10);
    std::vector<FundPtr> kandidaten;
    for (int i = 0; i < 6; ++i) kandidaten.push_back(Datei("d" + std::to_string(i), inhalt));

    // As the drive's kind says, and one reader whose workers wait for it (files not in memory).
    const Duplikate::Leseplan eigen;
    const Duplikate::Leseplan einLeser{[](int64_t) { return Duplikate::Lesart{1, true}; }, 4};
    for (const auto* plan : {&eigen, &einLeser}) {
        SCOPED_TRACE(plan == &eigen ? "eigen" : "ein Leser");
        auto finde = [&](const Duplikate::HashFortschritt& melder, std::stop_token stop) {
            for (const auto& f : kandidaten) AufDiePlatte(f->Pfad, true);
            int32_t k = 0;
            return Duplikate::Finden(kandidaten, ds, heim, melder, stop, k, *plan);
        };
        std::stop_source vorher;
        vorher.request_stop();
        EXPECT_THROW(finde({}, vorher.get_token()), Abgebrochen);

        // Cancelled while the workers hash in full.
        std::stop_source waehrend;
        int meldungen = 0;
        EXPECT_THROW(finde(
                         [&](int64_t, int64_t) {
                             if (++meldungen == 2) waehrend.request_stop();
                         },
                         waehrend.get_token()),
                     Abgebrochen);

        // Any other error of a worker (here the receiver's) reaches the caller as it was.
        int aufrufe = 0;
        EXPECT_THROW(finde(
                         [&](int64_t, int64_t) {
                             if (++aufrufe == 2) throw IoFehler("Empfänger kaputt");
                         },
                         {}),
                     IoFehler);
        // And nothing was lost: the same files once more give their group.
        EXPECT_EQ(finde({}, {}).size(), 1u);
    }
}
