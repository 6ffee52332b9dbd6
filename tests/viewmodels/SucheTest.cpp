// The search on its worker: progress, cancellation, failures, one search at a time, and
// destroying the view model while a search works (for a clean-up see AufraeumenTest); the
// status message and the shortened folder texts.
#include "viewmodels/VmHilfen.h"

#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/Weiterleitend.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;
namespace K = Sortello::Kern;

namespace {

class FehlerhafteLaufwerke : public FakeLaufwerke {
public:
    std::atomic<bool> wirft{false};
    std::vector<K::Plattform::Laufwerk> Alle() override {
        if (wirft) throw std::runtime_error("Laufwerksliste kaputt");
        return FakeLaufwerke::Alle();
    }
};

void Baum(const std::string& heim, int ordner) {
    for (int i = 0; i < ordner; ++i) SchreibeDatei(heim + "/Documents/o" + std::to_string(i) + "/f.txt", "x");
}

// Every folder the search lists passes schranke (which counts it) and then takes pause.
std::unique_ptr<HauptVm> LangsamesVm(Heimat& h, std::chrono::milliseconds pause,
                                     std::shared_ptr<Schranke> schranke = std::make_shared<Schranke>()) {
    K::Plattform::Umgebung u = h.Umgebung();
    // The real file system, slowed down per folder and read one folder at a time, so a search
    // takes a while.
    auto langsam = std::make_shared<Gemeinsam::Weiterleitend>();
    langsam->BeimListen = [pause, schranke](const std::string&) {
        schranke->Passieren();
        std::this_thread::sleep_for(pause);
    };
    langsam->AndereFaehigkeiten = K::Plattform::IDateiSystem::Faehigkeiten{};
    u.Dateien = std::move(langsam);
    auto vm = std::make_unique<HauptVm>(u, Sortello::App::Datenordner(h.daten), h.dialoge, false, std::nullopt, false,
                                        false);
    EXPECT_TRUE(Ruhig(*vm));
    return vm;
}

} // namespace

TEST(Suche, FortschrittHoechstensAlle100Millisekunden) {
    // The view model's clock stands still unless the test moves it. The walk stops at two
    // gates; before the first and between them it takes long enough (a few ms per folder)
    // for the search to report (at most every 120 ms of its own clock).
    Heimat h;
    Baum(h.heim, 200);
    auto schranke = std::make_shared<Schranke>();
    auto vm = LangsamesVm(h, std::chrono::milliseconds(4), schranke);
    // The search stops before the 60th and the 120th listing.
    auto riegel = schranke->SchliessenVor({60, 120});
    qint64 jetzt = 0;
    int gelesen = 0;
    vm->SetzeTaktUhr([&] {
        ++gelesen;
        return jetzt;
    });
    std::vector<QString> gezeigt;
    QObject::connect(vm.get(), &HauptVm::FortschrittTextGeaendert, vm.get(), [&] {
        if (!vm->FortschrittText().isEmpty()) gezeigt.push_back(vm->FortschrittText());
    });
    // The view model has looked at the progress n more times.
    auto nochGelesen = [&](int n) {
        const int bis = gelesen + n;
        return Warten([&] { return gelesen >= bis; });
    };

    vm->Suchen()->Ausfuehren();
    EXPECT_EQ(vm->Phase(), QStringLiteral("Suche startet …"));
    // The first progress is shown as soon as it is there.
    ASSERT_TRUE(Warten([&] { return !gezeigt.empty() && schranke->Angekommen() == 60; }));
    ASSERT_EQ(gezeigt.size(), 1u);

    // New progress arrives, but the clock stands within the interval: nothing more is shown.
    schranke->Weiter();
    ASSERT_TRUE(Warten([&] { return schranke->Angekommen() == 120; }));
    ASSERT_TRUE(nochGelesen(2));
    jetzt = HauptVm::FortschrittTaktMs - 1;
    ASSERT_TRUE(nochGelesen(2));
    EXPECT_EQ(gezeigt.size(), 1u);

    // Once the interval is over, the newest progress is shown.
    jetzt = HauptVm::FortschrittTaktMs;
    ASSERT_TRUE(Warten([&] { return gezeigt.size() == 2; }));
    EXPECT_NE(gezeigt[1], gezeigt[0]);
    EXPECT_TRUE(gezeigt[1].contains(QStringLiteral(" Dateien angeschaut · ")));

    riegel.Oeffnen();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    EXPECT_TRUE(vm->IstErgebnis());
}

TEST(Suche, AbbruchFuehrtZumVorigenZustandZurueck) {
    Heimat h;
    Baum(h.heim, 300);
    auto schranke = std::make_shared<Schranke>();
    auto vm = LangsamesVm(h, std::chrono::milliseconds(5), schranke);
    // The search is under way: it has listed a few more folders.
    auto unterwegs = [&] {
        const int bis = schranke->Angekommen() + 3;
        return Warten([&] { return schranke->Angekommen() >= bis; });
    };
    vm->Abbrechen()->Ausfuehren();  // before any search: nothing happens
    EXPECT_TRUE(vm->IstStart());

    // The first search cancelled: back to the start screen.
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(unterwegs());
    vm->Abbrechen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    EXPECT_TRUE(vm->IstStart());
    EXPECT_FALSE(vm->HatErgebnis());
    EXPECT_EQ(vm->Hinweis(), QStringLiteral("Suche abgebrochen. Es wurde nichts verändert."));
    EXPECT_FALSE(vm->HinweisWarnung());

    // A finished search, then a cancelled one: the result stays.
    vm->Suchen()->Ausfuehren();
    EXPECT_FALSE(vm->HatHinweis());
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    auto ergebnis = vm->Ergebnis();
    ASSERT_NE(ergebnis, nullptr);
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(unterwegs());
    vm->Abbrechen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    EXPECT_TRUE(vm->IstErgebnis());
    EXPECT_EQ(vm->Ergebnis(), ergebnis);
}

TEST(Suche, NurEineSucheZugleich) {
    Heimat h;
    Baum(h.heim, 100);
    auto vm = LangsamesVm(h, std::chrono::milliseconds(5));
    int vorher = h.laufwerke->alleAufrufe;
    vm->Suchen()->Ausfuehren();
    vm->Suchen()->Ausfuehren();
    QMetaObject::invokeMethod(vm->Suchen(), "Ausfuehren", Q_ARG(QVariant, QVariant()));
    EXPECT_FALSE(vm->EinstellungenZeigen()->KannAusfuehren());
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    EXPECT_EQ(h.laufwerke->alleAufrufe - vorher, 1);
    EXPECT_TRUE(vm->Suchen()->KannAusfuehren());
    EXPECT_TRUE(vm->EinstellungenZeigen()->KannAusfuehren());
}

TEST(Suche, FehlschlagStelltDenZustandWiederHerUndWirdGemeldet) {
    Heimat h;
    auto laufwerke = std::make_shared<FehlerhafteLaufwerke>();
    K::Plattform::Umgebung u = h.Umgebung();
    u.Laufwerke = laufwerke;
    auto vm = std::make_unique<HauptVm>(u, Sortello::App::Datenordner(h.daten), h.dialoge, false, std::nullopt, false,
                                        false);
    ASSERT_TRUE(Ruhig(*vm));
    std::vector<std::string> gemeldet;
    Befehl::BeiFehler = [&](const std::exception& e) {
        gemeldet.push_back(e.what());
        vm->Melden(QStringLiteral("Das hat nicht geklappt: ") + QString::fromUtf8(e.what()), true);
    };
    laufwerke->wirft = true;
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    Befehl::BeiFehler = nullptr;
    EXPECT_TRUE(vm->IstStart());
    EXPECT_TRUE(vm->Suchen()->KannAusfuehren());
    EXPECT_TRUE(vm->EinstellungenZeigen()->KannAusfuehren());
    EXPECT_EQ(gemeldet, std::vector<std::string>{"Laufwerksliste kaputt"});
    EXPECT_EQ(vm->Hinweis(), QStringLiteral("Das hat nicht geklappt: Laufwerksliste kaputt"));
    EXPECT_NE(LiesDatei(Protokoll()).find("[Knopf]"), std::string::npos);
}

TEST(Suche, ZerstoerenWaehrendDerSucheBrichtAbUndWartet) {
    Heimat h;
    Baum(h.heim, 1000);
    auto schranke = std::make_shared<Schranke>();
    auto vm = LangsamesVm(h, std::chrono::milliseconds(5), schranke);
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return schranke->Angekommen() >= 3; }));
    vm.reset();
    // Stopped before the end of the walk (five seconds at least), and nothing is listed
    // once the view model is gone.
    const int gelistet = schranke->Angekommen();
    EXPECT_LT(gelistet, 1000);
    // Answers still queued find nobody.
    Laufen(std::chrono::milliseconds(50));
    EXPECT_EQ(schranke->Angekommen(), gelistet);
}

TEST(Melden, DieNeuesteMeldungBestimmtWannGeloeschtWird) {
    Heimat h;
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    // The clearing runs on the view model's own single-shot timer; the test lets it run out
    // by hand instead of waiting seven seconds.
    std::vector<QTimer*> ruhend;
    for (auto* t : vm->findChildren<QTimer*>())
        if (t->isSingleShot() && !t->isActive()) ruhend.push_back(t);
    int hatHinweis = 0;
    QObject::connect(vm.get(), &HauptVm::HatHinweisGeaendert, vm.get(), [&] { ++hatHinweis; });
    vm->Melden(QStringLiteral("eins"), true);
    EXPECT_TRUE(vm->HatHinweis());
    EXPECT_TRUE(vm->HinweisWarnung());
    std::vector<QTimer*> gestellt;
    for (auto* t : ruhend)
        if (t->isActive()) gestellt.push_back(t);
    ASSERT_EQ(gestellt.size(), 1u);
    QTimer* uhr = gestellt[0];
    EXPECT_EQ(uhr->interval(), 7000);
    auto ablaufen = [&] {
        uhr->stop();
        ASSERT_TRUE(QMetaObject::invokeMethod(uhr, "timeout"));
    };

    // The same text again starts the one clearing over.
    vm->Melden(QStringLiteral("eins"), false);
    EXPECT_EQ(vm->Hinweis(), QStringLiteral("eins"));
    EXPECT_FALSE(vm->HinweisWarnung());
    for (auto* t : ruhend) EXPECT_EQ(t->isActive(), t == uhr);
    EXPECT_EQ(uhr->interval(), 7000);
    ablaufen();
    EXPECT_FALSE(vm->HatHinweis());
    EXPECT_TRUE(vm->Hinweis().isNull());
    EXPECT_EQ(hatHinweis, 2);

    // A message replaced by the window's own write is not cleared by the old timer.
    vm->Melden(QStringLiteral("zwei"));
    vm->SetzeHinweis(QStringLiteral("drei"));
    ablaufen();
    EXPECT_EQ(vm->Hinweis(), QStringLiteral("drei"));
}

TEST(Kuerzen, HeimordnerUndSiebzigZeichen) {
    Heimat h;
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    const std::string heim = h.heim;
    auto k = [&](const std::string& p) { return vm->Kuerzen(p).toStdString(); };
    EXPECT_EQ(k(heim), "Heimordner");
    EXPECT_EQ(k(heim + "/Bilder"), "Heimordner/Bilder");
    EXPECT_EQ(k("/srv/x"), "/srv/x");
    // 70 characters after the home substitution stay whole, 71 are cut to 30 + " … " + 36.
    std::string siebzig = "Heimordner/" + std::string(59, 'a');
    EXPECT_EQ(k(heim + "/" + std::string(59, 'a')), siebzig);
    std::string lang = heim + "/" + std::string(29, 'a') + std::string(31, 'b');
    std::string erwartet = std::string("Heimordner/") + std::string(19, 'a') + " … " + std::string(5, 'a') +
                           std::string(31, 'b');
    EXPECT_EQ(k(lang), erwartet);
    EXPECT_EQ(QString::fromStdString(erwartet).size(), 69);
    // Characters, not bytes: 80 umlauts are cut between characters.
    std::string umlaute;
    for (int i = 0; i < 80; ++i) umlaute += "ä";
    QString gekuerzt = vm->Kuerzen("/" + umlaute);
    EXPECT_EQ(gekuerzt.size(), 69);
    EXPECT_FALSE(gekuerzt.contains(QChar::ReplacementCharacter));
    // Broken bytes become U+FFFD first and count as one character each.
    QString kaputt = vm->Kuerzen("/x\xff" + std::string(80, 'y'));
    EXPECT_EQ(kaputt.size(), 69);
    EXPECT_TRUE(kaputt.startsWith(QStringLiteral("/x\uFFFD")));
}

// A search that started before the settings overlay replaced the protection rules does not
// bring the old rules back when it ends.
TEST(Suche, EineSpaeteSucheUeberschreibtKeineNeuerenRegeln) {
    Heimat h;
    SchreibeDatei(h.heim + "/Documents/privat/brief.txt", "x");
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    vm->EinstellungenZeigen()->Ausfuehren();
    ASSERT_TRUE(Ruhig(*vm));

    const int vorher = h.laufwerke->schranke.Angekommen();
    auto riegel = h.laufwerke->schranke.Schliessen();
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return h.laufwerke->schranke.Angekommen() > vorher; }));
    ASSERT_TRUE(vm->SucheLaeuft());
    // While the search waits, a folder is excluded and the overlay closes.
    h.dialoge->antworten.push_back(h.heim + "/Documents/privat");
    vm->AusschliessenHinzufuegen()->Ausfuehren();
    vm->EinstellungenSchliessen()->Ausfuehren();
    const auto neu = vm->Schutzregeln();
    ASSERT_TRUE(neu->Verbot(h.heim + "/Documents/privat/brief.txt", false).has_value());

    riegel.Oeffnen();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    ASSERT_TRUE(Ruhig(*vm));
    EXPECT_TRUE(vm->IstErgebnis());
    EXPECT_EQ(vm->Schutzregeln(), neu);
    EXPECT_TRUE(vm->Schutzregeln()->Verbot(h.heim + "/Documents/privat/brief.txt", false).has_value());
}
