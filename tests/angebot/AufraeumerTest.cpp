/*
 * Tests Aufraeumer::InDenPapierkorb, which takes a confirmed job and either moves each Posten to
 * the trash or records why it was skipped. Da creates each find and also enters it in the fake
 * file system exactly as found. A test then changes the current facts through Jetzt or the trash's
 * antwort and wirft maps, and compares the AufraeumBericht with expected Verschoben and
 * Uebersprungen lists. Lauf confirms a fresh job on each call. Tests that reuse one confirmation
 * call InDenPapierkorb directly. The trash records every path it was asked to move in versucht.
 */
#include "angebot/Fakes.h"

#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace SortelloTest;
using namespace Sortello::Kern;

namespace {

// Skip reasons are compared word for word with the report, so any change in the clean-up's wording
// breaks these tests.
const std::string kVeraendert = "hat sich seit der Suche verändert";
const std::string kKeineKopie = "keine andere Kopie mehr gefunden";

// Fake services over a home folder that exists nowhere but in a fresh temporary folder.
struct AufraeumerTest : ::testing::Test {
    // Member order matters: heim is built from tmp, korb holds a pointer to dateien, and regeln is
    // built from heim, so each must be declared after what it uses.
    TempOrdner tmp;
    std::string heim = tmp / "heim";
    FakeDateiSystem dateien;
    // A successful move deletes the path from dateien, so a later run sees moved items as gone
    // unless a test enters them again with Wie.
    FakePapierkorb korb{&dateien};
    Schutzregeln regeln{heim};

    // A file as the search found it, present in the fake file system.
    FundPtr Da(const std::string& rel, int64_t groesse = 1000, int64_t inode = 0) {
        // Frei is set 96 above the size so tests can tell freed bytes from the logical size.
        auto f = Mit(Datei(heim + "/" + rel, groesse), [&](Fund& x) {
            x.Frei = groesse + 96;
            x.Inode = inode;
            // Device 42 is set only together with a nonzero inode, so finds made without an inode
            // keep both at zero.
            x.Geraet = inode ? 42 : 0;
        });
        // The adjusted copy is what gets entered, so the current facts match the find until a test
        // edits them through Jetzt.
        Wie(dateien, *f);
        return f;
    }
    // Returns a reference to the file system's current facts for the path, so a test can change
    // what the disk now shows without touching the Fund the search recorded.
    DateiInfo& Jetzt(const FundPtr& f) { return dateien.Fakten(f->Pfad); }

    BestaetigungPtr Bestaetigt(std::vector<Posten> posten) {
        auto auftrag = AufraeumAuftrag::Neu(std::move(posten));
        // The confirmation uses the job's own count and bytes, so it always matches what it
        // confirms.
        return auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), true);
    }
    // Each call confirms a new job, so calling Lauf again with the same Posten never runs into the
    // single-use rule.
    AufraeumBericht Lauf(std::vector<Posten> posten, const Aufraeumer::ZahlMelder& melder = nullptr,
                         std::stop_token stop = {}) {
        return Aufraeumer::InDenPapierkorb(Bestaetigt(std::move(posten)), korb, dateien, regeln, melder, stop);
    }
};

// By default a Posten comes from the GrossUndAlt area and has no duplicate group.
Posten P(FundPtr f, Bereich b = Bereich::GrossUndAlt, DuplikatGruppePtr g = nullptr) {
    return Posten{std::move(f), b, std::move(g)};
}

} // namespace

// Each case adds one Posten with exactly one expected outcome, and both lists of the report are
// compared in job order.
TEST_F(AufraeumerTest, JederPostenEndetMitGenauEinemErgebnis) {
    auto fehlt = Da("Dokumente/fehlt.txt");
    // The find exists, but its path is gone from the file system now.
    dateien.Entfernen(fehlt->Pfad);
    auto unlesbar = Da("Dokumente/unlesbar.txt");
    // Failing to read the current facts is reported with the same reason as a missing path.
    dateien.InfoWirft(unlesbar->Pfad);
    auto link = Da("Dokumente/link.txt");
    Jetzt(link).Art = DateiArt::Verknuepfung;
    auto jetztOrdner = Da("Dokumente/jetzt-ordner");
    Jetzt(jetztOrdner).Art = DateiArt::Ordner;
    auto ordner = Ordner(heim + "/Dokumente/alter-ordner");
    Wie(dateien, *ordner);
    // Found as a folder, but now a plain file.
    auto jetztDatei = Ordner(heim + "/Dokumente/jetzt-datei");
    Wie(dateien, *jetztDatei);
    Jetzt(jetztDatei).Art = DateiArt::Datei;
    auto gewachsen = Da("Dokumente/gewachsen.txt");
    // One extra byte or one second of newer modification time is enough to count as a change.
    Jetzt(gewachsen).Groesse += 1;
    auto beruehrt = Da("Dokumente/beruehrt.txt");
    Jetzt(beruehrt).Geaendert += std::chrono::seconds(1);
    auto fifo = Da("Dokumente/fifo");
    Jetzt(fifo).Art = DateiArt::Anderes;
    // Inode 77 at search time and 78 now: same path, size and time, but another object.
    auto ersetzt = Da("Dokumente/ersetzt.txt", 1000, 77);
    Jetzt(ersetzt).Inode = 78;
    // Another folder renamed into the found folder's place.
    auto ordnerErsetzt = Mit(Ordner(heim + "/Dokumente/getauscht"), [](Fund& x) {
        x.Geraet = 42;
        x.Inode = 55;
    });
    Wie(dateien, *ordnerErsetzt);
    Jetzt(ordnerErsetzt).Inode = 56;
    // A folder whose size and time grew is still expected to move, while a folder with another
    // inode is not, so only identity matters for folders.
    auto gefuellt = Ordner(heim + "/Dokumente/gefuellt");
    Wie(dateien, *gefuellt);
    Jetzt(gefuellt).Groesse += 5000;
    Jetzt(gefuellt).Geaendert += std::chrono::seconds(60);
    auto abgelehnt = Da("Dokumente/abgelehnt.txt");
    // The trash's own failure text becomes the skip reason.
    korb.antwort[abgelehnt->Pfad] = Plattform::PapierkorbErgebnis::Misserfolg("Papierkorb voll");
    auto stumm = Da("Dokumente/stumm.txt");
    // A failure whose last field is empty, or holds only an empty string, gets the general reason
    // instead.
    korb.antwort[stumm->Pfad] = Plattform::PapierkorbErgebnis{false, std::nullopt, std::nullopt};
    auto leer = Da("Dokumente/leer.txt");
    korb.antwort[leer->Pfad] = Plattform::PapierkorbErgebnis{false, std::nullopt, std::string()};
    auto wirft = Da("Dokumente/wirft.txt");
    // The exception's text becomes the reason, and the run goes on to gut.
    korb.wirft[wirft->Pfad] = "Dienst abgestürzt";
    auto gut = Da("Dokumente/gut.txt");

    struct Fall {
        FundPtr fund;
        std::optional<std::string> grund;  // none: moved
    };
    // The home folder is never entered in the file system. The protection rules refuse it, and it
    // never reaches the trash.
    const std::vector<Fall> faelle = {
        {Datei(heim), "geschützt: Heimordner"},
        {fehlt, "nicht mehr da"},
        {unlesbar, "nicht mehr da"},
        {link, "Verknüpfung"},
        {jetztOrdner, kVeraendert},
        {ordner, std::nullopt},
        {jetztDatei, kVeraendert},
        {gewachsen, kVeraendert},
        {beruehrt, kVeraendert},
        {fifo, kVeraendert},
        {ersetzt, kVeraendert},
        {ordnerErsetzt, kVeraendert},
        {gefuellt, std::nullopt},
        {abgelehnt, "Papierkorb voll"},
        {stumm, "konnte nicht in den Papierkorb"},
        {leer, "konnte nicht in den Papierkorb"},
        {wirft, "Dienst abgestürzt"},
        {gut, std::nullopt},
    };
    std::vector<Posten> posten;
    AufraeumBericht erwartet;
    for (const auto& f : faelle) {
        posten.push_back(P(f.fund));
        // A moved item is expected with the trash path FakePapierkorb builds ("/papierkorb" plus
        // the path) and with its Frei.
        if (f.grund)
            erwartet.Uebersprungen.push_back({f.fund->Pfad, *f.grund});
        else
            erwartet.Verschoben.push_back({f.fund->Pfad, "/papierkorb" + f.fund->Pfad, f.fund->Frei});
    }
    auto bericht = Lauf(posten);
    EXPECT_EQ(bericht.Uebersprungen, erwartet.Uebersprungen);
    EXPECT_EQ(bericht.Verschoben, erwartet.Verschoben);
    // Frei is what is freed, not the logical size.
    EXPECT_EQ(bericht.Bytes(), ordner->Frei + gefuellt->Frei + gut->Frei);
    // Only items that passed every check reach the trash, in job order: the two folders, the four
    // the trash refuses or throws on, and gut, seven in all.
    EXPECT_EQ(korb.versucht, (std::vector<std::string>{ordner->Pfad, gefuellt->Pfad, abgelehnt->Pfad, stumm->Pfad,
                                                       leer->Pfad, wirft->Pfad, gut->Pfad}));
}

// The protection rules passed at clean-up time win over the search. An exclusion added for
// Projekte skips the file without asking the trash.
TEST_F(AufraeumerTest, AusgeschlossenNachDerSuche) {
    auto f = Da("Projekte/alt/gross.iso");
    Schutzregeln spaeter(heim, {heim + "/Projekte"});
    auto bericht = Aufraeumer::InDenPapierkorb(Bestaetigt({P(f)}), korb, dateien, spaeter);
    EXPECT_EQ(bericht.Uebersprungen, (std::vector<Uebersprungen>{{f->Pfad, "geschützt: ausgeschlossen"}}));
    EXPECT_TRUE(korb.versucht.empty());
}

// A duplicate is moved only if some other copy in its group still matches what the search found.
// Each case damages the kept copy in one way, and only the untouched case moves.
TEST_F(AufraeumerTest, DuplikatBrauchtEineUnveraenderteAndereKopie) {
    struct Fall {
        const char* name;
        std::function<void(AufraeumerTest&, const FundPtr&)> andereKopie;
        bool verschoben;
    };
    const Fall faelle[] = {
        {"unverändert", [](AufraeumerTest&, const FundPtr&) {}, true},
        {"gelöscht", [](AufraeumerTest& t, const FundPtr& k) { t.dateien.Entfernen(k->Pfad); }, false},
        {"andere Grösse", [](AufraeumerTest& t, const FundPtr& k) { t.Jetzt(k).Groesse = 999; }, false},
        {"gleiche Grösse, neuer Inhalt",
         [](AufraeumerTest& t, const FundPtr& k) { t.Jetzt(k).Geaendert += std::chrono::seconds(3600); }, false},
        {"durch anderes Objekt ersetzt", [](AufraeumerTest& t, const FundPtr& k) { t.Jetzt(k).Inode = 999; }, false},
        {"jetzt Verknüpfung",
         [](AufraeumerTest& t, const FundPtr& k) { t.Jetzt(k).Art = DateiArt::Verknuepfung; }, false},
        {"jetzt Ordner", [](AufraeumerTest& t, const FundPtr& k) { t.Jetzt(k).Art = DateiArt::Ordner; }, false},
        {"nicht lesbar", [](AufraeumerTest& t, const FundPtr& k) { t.dateien.InfoWirft(k->Pfad); }, false},
    };
    int n = 0;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Each case gets its own folder and inodes 100+n and 200+n, so no case sees another case's
        // files or identities.
        std::string ordner = "Fall" + std::to_string(++n) + "/";
        auto kopie = Da(ordner + "Downloads/x.pdf", 1000, 100 + n);
        auto bleibt = Da(ordner + "Dokumente/x.pdf", 1000, 200 + n);
        fall.andereKopie(*this, bleibt);
        auto bericht = Lauf({P(kopie, Bereich::Duplikate, Gruppe({bleibt, kopie}))});
        if (fall.verschoben) {
            EXPECT_EQ(bericht.Verschoben.size(), 1u);
            EXPECT_TRUE(bericht.Uebersprungen.empty());
        } else {
            EXPECT_TRUE(bericht.Verschoben.empty());
            EXPECT_EQ(bericht.Uebersprungen, (std::vector<Uebersprungen>{{kopie->Pfad, kKeineKopie}}));
        }
    }
}

// Copies in the same job are leaving too, so they cannot count as the copy that stays. With c
// gone, a and b are both skipped, although each is the other's intact copy.
TEST_F(AufraeumerTest, KopienImSelbenAuftragZaehlenNicht) {
    auto a = Da("a/x.pdf", 1000, 1), b = Da("b/x.pdf", 1000, 2), c = Da("c/x.pdf", 1000, 3);
    auto gruppe = Gruppe({a, b, c});
    std::vector<Posten> posten{P(a, Bereich::Duplikate, gruppe), P(b, Bereich::Duplikate, gruppe)};

    dateien.Entfernen(c->Pfad);
    auto ohne = Lauf(posten);
    EXPECT_TRUE(ohne.Verschoben.empty());
    EXPECT_EQ(ohne.Uebersprungen,
              (std::vector<Uebersprungen>{{a->Pfad, kKeineKopie}, {b->Pfad, kKeineKopie}}));

    // With c back, both are moved, and c stays in the file system because it was not part of the
    // job.
    Wie(dateien, *c);
    auto mit = Lauf(posten);
    EXPECT_EQ(mit.Verschoben.size(), 2u);
    DateiInfo bleibt;
    EXPECT_TRUE(dateien.Info(c->Pfad, bleibt));
}

// What the clean-up freed counts copies of one group that went together once for the blocks
// they shared only among themselves; a copy skipped leaves those blocks held.
TEST_F(AufraeumerTest, GemeinsamVerschobeneKopienGebenIhrenGeteiltenPlatzFrei) {
    auto original = Da("Music/lied.bin", 8000, 1);
    // d and d2 are clones with Frei 0. TeilenPlatz records that only these two share 8000 bytes at
    // offset 500. The original is in the group but not in the job.
    auto d = Mit(Da("Downloads/lied.bin", 8000, 2), [](Fund& f) { f.Frei = 0; f.IstKlon = true; });
    auto d2 = Mit(Da("Downloads/lied (1).bin", 8000, 3), [](Fund& f) { f.Frei = 0; f.IstKlon = true; });
    auto gruppe = Gruppe({d2, d, original});
    TeilenPlatz(*gruppe, {d, d2}, 500, 8000);
    std::vector<Posten> posten{P(d, Bereich::Duplikate, gruppe), P(d2, Bereich::Downloads, gruppe)};

    // With d2 refused, d leaves alone and its shared blocks stay held by d2, so the report frees 0
    // bytes.
    korb.antwort[d2->Pfad] = Plattform::PapierkorbErgebnis::Misserfolg("Zugriff verweigert");
    auto teils = Lauf(posten);
    EXPECT_EQ(teils.Verschoben.size(), 1u);
    EXPECT_EQ(teils.Bytes(), 0);

    // The first run's successful move removed d, so it is entered again before the second run.
    Wie(dateien, *d);
    korb.antwort.clear();
    auto beide = Lauf(posten);
    EXPECT_EQ(beide.Verschoben.size(), 2u);
    // With both gone, the 8000 shared bytes count once in Gemeinsam and make up all of Bytes,
    // since each copy's own Frei is 0.
    EXPECT_EQ(beide.Gemeinsam, 8000);
    EXPECT_EQ(beide.Bytes(), 8000);
}

// Using a confirmation spends it even when nothing was moved. The second call throws before the
// trash is asked.
TEST_F(AufraeumerTest, BestaetigungGiltNurEinmal) {
    auto f = Da("Dokumente/a.txt");
    dateien.Entfernen(f->Pfad);  // the first run skips everything
    auto bestaetigung = Bestaetigt({P(f)});
    auto erster = Aufraeumer::InDenPapierkorb(bestaetigung, korb, dateien, regeln);
    EXPECT_EQ(erster.Uebersprungen.size(), 1u);
    // The file is back, so the second run would move it if the confirmation were accepted.
    Wie(dateien, *f);
    try {
        Aufraeumer::InDenPapierkorb(bestaetigung, korb, dateien, regeln);
        FAIL() << "zweite Verwendung angenommen";
    } catch (const UngueltigeOperation& e) {
        EXPECT_STREQ(e.what(), "Diese Bestätigung wurde schon verwendet.");
    }
    EXPECT_TRUE(korb.versucht.empty());
    try {
        // A null confirmation throws ArgumentFehler, and the message names the parameter.
        Aufraeumer::InDenPapierkorb(nullptr, korb, dateien, regeln);
        FAIL() << "keine Bestätigung angenommen";
    } catch (const ArgumentFehler& e) {
        EXPECT_NE(std::string(e.what()).find("bestaetigung"), std::string::npos);
    }
}

// Two threads race with one confirmation. Exactly one run goes ahead, the other is rejected, and
// 50 attempts rather than 100 show the rejected run moved nothing.
TEST_F(AufraeumerTest, ZweiThreadsMitDerselbenBestaetigung) {
    std::vector<Posten> posten;
    for (int i = 0; i < 50; ++i) posten.push_back(P(Da("Dokumente/d" + std::to_string(i))));
    auto bestaetigung = Bestaetigt(posten);
    std::atomic<int> laeufe{0}, abgewiesen{0};
    std::atomic<bool> los{false};
    auto lauf = [&] {
        while (!los) std::this_thread::yield();
        try {
            Aufraeumer::InDenPapierkorb(bestaetigung, korb, dateien, regeln);
            ++laeufe;
        } catch (const UngueltigeOperation&) {
            ++abgewiesen;
        }
    };
    std::thread t1(lauf), t2(lauf);
    los = true;
    t1.join();
    t2.join();
    EXPECT_EQ(laeufe, 1);
    EXPECT_EQ(abgewiesen, 1);
    EXPECT_EQ(korb.versucht.size(), 50u);
}

TEST_F(AufraeumerTest, AbbruchUndFortschritt) {
    std::vector<Posten> posten;
    for (int i = 0; i < 5; ++i) posten.push_back(P(Da("Dokumente/d" + std::to_string(i))));

    std::stop_source vorher;
    // A stop requested before the run means no progress calls, no trash calls, and all five items
    // skipped as "abgebrochen".
    vorher.request_stop();
    std::vector<int> gemeldet;
    auto alles = Lauf(posten, [&](int n) { gemeldet.push_back(n); }, vorher.get_token());
    EXPECT_TRUE(gemeldet.empty());
    EXPECT_TRUE(korb.versucht.empty());
    ASSERT_EQ(alles.Uebersprungen.size(), 5u);
    for (const auto& u : alles.Uebersprungen) EXPECT_EQ(u.Grund, "abgebrochen");

    std::stop_source mittendrin;
    // Progress counts up from 1 after each handled item. A stop requested inside the call for 3
    // lets three items move and skips posten[3] and posten[4].
    auto teil = Lauf(
        posten,
        [&](int n) {
            gemeldet.push_back(n);
            if (n == 3) mittendrin.request_stop();
        },
        mittendrin.get_token());
    EXPECT_EQ(gemeldet, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(teil.Verschoben.size(), 3u);  // the item under way is still handled
    EXPECT_EQ(teil.Uebersprungen, (std::vector<Uebersprungen>{{posten[3].Fund->Pfad, "abgebrochen"},
                                                              {posten[4].Fund->Pfad, "abgebrochen"}}));
}

// An exception thrown by the progress callback is caught, and the item still counts as moved.
TEST_F(AufraeumerTest, FehlerhafteFortschrittsanzeigeStoertNicht) {
    auto f = Da("Dokumente/a.txt");
    auto bericht = Lauf({P(f)}, [](int) { throw std::runtime_error("Anzeige weg"); });
    EXPECT_EQ(bericht.Verschoben.size(), 1u);
}
