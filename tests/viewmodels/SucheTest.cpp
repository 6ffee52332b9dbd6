// The search on its worker: progress, cancellation, failures, one search at a time, and
// destroying the view model while a search works (for a clean-up see AufraeumenTest); the
// status message and the shortened folder texts.
#include "viewmodels/VmHilfen.h"

#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/Weiterleitend.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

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

std::unique_ptr<HauptVm> LangsamesVm(Heimat& h, std::chrono::milliseconds pause) {
    K::Plattform::Umgebung u = h.Umgebung();
    // The real file system, slowed down per folder and read one folder at a time, so a search
    // takes a while.
    auto langsam = std::make_shared<Gemeinsam::Weiterleitend>();
    langsam->BeimListen = [pause](const std::string&) { std::this_thread::sleep_for(pause); };
    langsam->AndereFaehigkeiten = K::Plattform::IDateiSystem::Faehigkeiten{};
    u.Dateien = std::move(langsam);
    auto vm = std::make_unique<HauptVm>(u, Sortello::App::Datenordner(h.daten), h.dialoge, false, std::nullopt, false,
                                        false);
    EXPECT_TRUE(Ruhig(*vm));
    return vm;
}

} // namespace

TEST(Suche, FortschrittKommtHoechstensZehnmalJeSekundeAn) {
    Heimat h;
    Baum(h.heim, 150);
    auto vm = LangsamesVm(h, std::chrono::milliseconds(4));
    std::vector<qint64> zeiten;
    QElapsedTimer uhr;
    uhr.start();
    QObject::connect(vm.get(), &HauptVm::FortschrittTextGeaendert, vm.get(), [&] { zeiten.push_back(uhr.elapsed()); });
    vm->Suchen()->Ausfuehren();
    EXPECT_EQ(vm->Phase(), QStringLiteral("Suche startet …"));
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    EXPECT_TRUE(vm->IstErgebnis());
    ASSERT_GE(zeiten.size(), 2u);
    for (size_t i = 1; i < zeiten.size(); ++i) EXPECT_GE(zeiten[i] - zeiten[i - 1], 95) << i; // a few ms of slack for when each slot runs
    EXPECT_TRUE(vm->FortschrittText().contains(QStringLiteral(" Dateien angeschaut · ")));
}

TEST(Suche, AbbruchFuehrtZumVorigenZustandZurueck) {
    Heimat h;
    Baum(h.heim, 300);
    auto vm = LangsamesVm(h, std::chrono::milliseconds(5));
    vm->Abbrechen()->Ausfuehren();  // before any search: nothing happens
    EXPECT_TRUE(vm->IstStart());

    // The first search cancelled: back to the start screen.
    vm->Suchen()->Ausfuehren();
    Laufen(std::chrono::milliseconds(100));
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
    Laufen(std::chrono::milliseconds(100));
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
    Baum(h.heim, 400);
    auto vm = LangsamesVm(h, std::chrono::milliseconds(5));
    vm->Suchen()->Ausfuehren();
    Laufen(std::chrono::milliseconds(50));
    QElapsedTimer uhr;
    uhr.start();
    vm.reset();
    EXPECT_LT(uhr.elapsed(), 1000);
    // Answers still queued find nobody.
    Laufen(std::chrono::milliseconds(50));
}

TEST(Melden, DieNeuesteMeldungBestimmtWannGeloeschtWird) {
    Heimat h;
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    vm->SetzeHinweisDauer(300);
    int hatHinweis = 0;
    QObject::connect(vm.get(), &HauptVm::HatHinweisGeaendert, vm.get(), [&] { ++hatHinweis; });
    vm->Melden(QStringLiteral("eins"), true);
    EXPECT_TRUE(vm->HatHinweis());
    EXPECT_TRUE(vm->HinweisWarnung());
    Laufen(std::chrono::milliseconds(200));
    vm->Melden(QStringLiteral("eins"), false);  // the same text again: only the newest clear counts
    Laufen(std::chrono::milliseconds(200));
    EXPECT_EQ(vm->Hinweis(), QStringLiteral("eins"));
    EXPECT_FALSE(vm->HinweisWarnung());
    ASSERT_TRUE(Warten([&] { return !vm->HatHinweis(); }, std::chrono::seconds(2)));
    EXPECT_TRUE(vm->Hinweis().isNull());
    EXPECT_EQ(hatHinweis, 2);
    // A message replaced by the window's own write is not cleared by the old timer.
    vm->Melden(QStringLiteral("zwei"));
    vm->SetzeHinweis(QStringLiteral("drei"));
    Laufen(std::chrono::milliseconds(500));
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
    h.laufwerke->schranke.Schliessen();
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return h.laufwerke->schranke.Angekommen() > vorher; }));
    ASSERT_TRUE(vm->SucheLaeuft());
    // While the search waits, a folder is excluded and the overlay closes.
    h.dialoge->antworten.push_back(h.heim + "/Documents/privat");
    vm->AusschliessenHinzufuegen()->Ausfuehren();
    vm->EinstellungenSchliessen()->Ausfuehren();
    const auto neu = vm->Schutzregeln();
    ASSERT_TRUE(neu->Verbot(h.heim + "/Documents/privat/brief.txt", false).has_value());

    h.laufwerke->schranke.Oeffnen();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    ASSERT_TRUE(Ruhig(*vm));
    EXPECT_TRUE(vm->IstErgebnis());
    EXPECT_EQ(vm->Schutzregeln(), neu);
    EXPECT_TRUE(vm->Schutzregeln()->Verbot(h.heim + "/Documents/privat/brief.txt", false).has_value());
}
