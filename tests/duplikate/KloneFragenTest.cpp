// What the files of a group share with others is asked once the group is known, of its files
// only: a file that shares blocks only with other copies going frees them once with them; a
// file that cannot be asked for want of descriptors is left out of the comparison and said,
// never taken for one that shares nothing.
#include "Sortello.Kern/Duplikate.h"
#include "duplikate/DuplikateHilfen.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace Sortello::Kern;
using namespace SortelloTest;
using Plattform::DateiInfo;
using Plattform::Teilbild;

namespace {

constexpr int64_t kGroesse = 200'000;

// Real files on a view that says they lie on a file system that shares blocks, and tells from a
// table what each one shares (a file not in it shares nothing).
class TeilendeSicht : public TestDateiSystem {
public:
    std::map<std::string, Teilbild> tabelle;
    // Called when the file system is first asked whether it shares blocks.
    std::function<void()> BeimFragen;

    bool KannTeilen(const std::string&) const override {
        if (BeimFragen) BeimFragen();
        return true;
    }
    bool KlonOffen(const std::string& pfad, int fd, DateiInfo& info, Teilbild& bild) const override {
        EXPECT_GE(fd, 0);
        std::lock_guard lock(sperre_);
        gefragt_.insert(pfad);
        auto it = tabelle.find(pfad);
        info.IstKlon = it != tabelle.end();
        info.Privat = 0;
        bild = info.IstKlon ? it->second : Teilbild{};
        return true;
    }
    std::set<std::string> Gefragt() const {
        std::lock_guard lock(sperre_);
        return gefragt_;
    }

private:
    mutable std::mutex sperre_;
    mutable std::set<std::string> gefragt_;
};

Teilbild Geteilt(uint64_t ort) {
    Teilbild b;
    b.Dateisystem = 1;
    b.Geteilt = {{ort, static_cast<uint64_t>(kGroesse)}};
    return b;
}

class KloneFragen : public ::testing::Test {
protected:
    TempOrdner t;
    TeilendeSicht ds;

    FundPtr Datei(const std::string& rel, const std::string& inhalt) {
        SchreibeDatei(t / rel, inhalt);
        return FundVon(t / rel);
    }
};

} // namespace

TEST_F(KloneFragen, NurDateienEinerGruppeUndIhrGemeinsamerPlatz) {
    const std::string lied = Inhalt(kGroesse, 1);
    const auto original = Datei("Music/lied.bin", lied);
    const auto download = Datei("Downloads/lied.bin", lied);
    const auto kopie = Datei("Downloads/lied (1).bin", lied);
    const auto anders = Datei("Documents/anders.bin", Inhalt(kGroesse, 2));
    const auto einzeln = Datei("Documents/einzeln.bin", Inhalt(kGroesse + 1, 3));
    const std::vector<FundPtr> kandidaten{original, download, kopie, anders, einzeln};
    struct Fall {
        const char* name;
        std::map<std::string, Teilbild> tabelle;
        std::size_t gruppen;
        int32_t klonGruppen;
        int64_t moeglich;
    } faelle[] = {
        {"Download und seine Reflink-Kopie", {{download->Pfad, Geteilt(100)}, {kopie->Pfad, Geteilt(100)}}, 1, 0, kGroesse},
        {"volle Kopie des Originals",
         {{original->Pfad, Geteilt(100)}, {download->Pfad, Geteilt(100)}, {kopie->Pfad, Geteilt(100)}},
         0,
         1,
         0},
        {"nichts geteilt", {}, 1, 0, 2 * original->Frei},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TeilendeSicht sicht;
        sicht.tabelle = f.tabelle;
        int32_t klon = -1;
        int64_t nichtVerglichen = -1;
        auto gruppen = Duplikate::Finden(kandidaten, sicht, t.Pfad(), {}, {}, klon, {}, &nichtVerglichen);
        EXPECT_EQ(sicht.Gefragt(), (std::set<std::string>{original->Pfad, download->Pfad, kopie->Pfad}));
        EXPECT_EQ(klon, f.klonGruppen);
        EXPECT_EQ(nichtVerglichen, 0);
        ASSERT_EQ(gruppen.size(), f.gruppen);
        if (gruppen.empty()) continue;
        const auto& g = *gruppen.front();
        EXPECT_EQ(g.Moeglich(), f.moeglich);
        for (const auto& datei : g.Dateien) {
            SCOPED_TRACE(datei->Pfad);
            const bool geteilt = f.tabelle.contains(datei->Pfad);
            EXPECT_EQ(datei->IstKlon, geteilt);
            EXPECT_EQ(datei->Frei, geteilt ? 0 : original->Frei);
            EXPECT_EQ(g.Teilung.contains(datei->Pfad), geteilt);
        }
    }
}

// No descriptor to ask a grouped file with: it waits, then is given up and counted, so the
// report says that files were left out; its group is not offered as if it shared nothing.
TEST_F(KloneFragen, OhneDeskriptorAufgegebenUndGesagtNieOhneKlon) {
    SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN();
    const std::string lied = Inhalt(kGroesse, 1);
    const std::vector<FundPtr> kandidaten{Datei("Music/lied.bin", lied), Datei("Downloads/lied.bin", lied),
                                          Datei("Downloads/lied (1).bin", lied)};
    for (int hashende : {0, 1}) {
        SCOPED_TRACE(hashende);
        const int code = ImKindprozess(
            [&] {
                TeilendeSicht sicht;
                for (const auto& k : kandidaten) sicht.tabelle[k->Pfad] = Geteilt(100);
                // The hashes are known; from now on no descriptor can be had.
                sicht.BeimFragen = [] {
                    rlimit r{};
                    ::getrlimit(RLIMIT_NOFILE, &r);
                    r.rlim_cur = 0;
                    ::setrlimit(RLIMIT_NOFILE, &r);
                };
                int32_t klon = -1;
                int64_t nichtVerglichen = -1;
                auto gruppen = Duplikate::Finden(kandidaten, sicht, t.Pfad(), {}, {}, klon,
                                                 {[](int64_t) { return Duplikate::Lesart{4, false}; }, hashende},
                                                 &nichtVerglichen);
                EXPECT_TRUE(gruppen.empty());
                EXPECT_EQ(klon, 0);
                EXPECT_EQ(nichtVerglichen, 3);
                EXPECT_TRUE(sicht.Gefragt().empty());
            },
            false);
        EXPECT_EQ(code, 0);
    }
}
