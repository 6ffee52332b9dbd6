// The search on its worker: progress, cancellation, failures, one search at a time, and
// destroying the view model while a search or a clean-up works; the status message and the
// shortened folder texts.
#include "viewmodels/VmHilfen.h"

#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Zeit.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;
namespace K = Sortello::Kern;

namespace {

// The real file system, slowed down per folder, so a search takes a while. It counts the
// folders listed; before the n-th listing of each gate the walk waits until the test opens it.
class LangsameDateien : public K::Plattform::IDateiSystem {
public:
    explicit LangsameDateien(std::chrono::milliseconds pause, std::vector<int> tore = {})
        : pause_(pause), tore_(std::move(tore)) {}
    std::vector<std::string> Namen(const std::string& ordner) const override {
        {
            std::unique_lock halt(sperre_);
            const int n = ++gelistet_;
            if (std::find(tore_.begin(), tore_.end(), n) != tore_.end()) {
                wartet_ = n;
                // Only against a hang: the test opens every gate it set.
                wecker_.wait_for(halt, std::chrono::seconds(60), [&] { return offen_ >= n; });
                wartet_ = 0;
            }
        }
        std::this_thread::sleep_for(pause_);
        return echt_.Namen(ordner);
    }
    int Gelistet() const {
        std::lock_guard halt(sperre_);
        return gelistet_;
    }
    bool WartetAn(int tor) const {
        std::lock_guard halt(sperre_);
        return wartet_ == tor;
    }
    void Oeffnen(int tor) {
        {
            std::lock_guard halt(sperre_);
            offen_ = tor;
        }
        wecker_.notify_all();
    }
    bool Info(const std::string& pfad, K::Plattform::DateiInfo& info) const override { return echt_.Info(pfad, info); }
    bool IstPaket(const std::string& pfad, const std::string& name) const override { return echt_.IstPaket(pfad, name); }
    bool HatAttribut(const std::string& pfad, const std::string& attribut) const override {
        return echt_.HatAttribut(pfad, attribut);
    }

private:
    K::Plattform::LinuxDateiSystem echt_;
    std::chrono::milliseconds pause_;
    std::vector<int> tore_;
    mutable std::mutex sperre_;
    mutable std::condition_variable wecker_;
    mutable int gelistet_ = 0;
    mutable int wartet_ = 0;
    int offen_ = 0;
};

// The real Trash, slowed down per item.
class LangsamerPapierkorb : public K::Plattform::IPapierkorb {
public:
    explicit LangsamerPapierkorb(std::shared_ptr<K::Plattform::IPapierkorb> echt) : echt_(std::move(echt)) {}
    std::atomic<int> verschoben{0};
    K::Plattform::PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        auto e = echt_->InDenPapierkorb(pfad);
        if (e.Ok) ++verschoben;
        return e;
    }
    K::Plattform::PapierkorbErgebnis Zuruecklegen(const std::string& p) override { return echt_->Zuruecklegen(p); }
    bool Verfuegbar() const override { return echt_->Verfuegbar(); }
    std::optional<std::string> Hinweis() const override { return echt_->Hinweis(); }

private:
    std::shared_ptr<K::Plattform::IPapierkorb> echt_;
};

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

std::unique_ptr<HauptVm> LangsamesVm(Heimat& h, std::shared_ptr<LangsameDateien> dateien,
                                     std::shared_ptr<K::Plattform::IPapierkorb> papierkorb = nullptr) {
    K::Plattform::Umgebung u = h.Umgebung();
    u.Dateien = std::move(dateien);
    if (papierkorb) u.Papierkorb = std::move(papierkorb);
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
    auto dateien = std::make_shared<LangsameDateien>(std::chrono::milliseconds(4), std::vector<int>{60, 120});
    auto vm = LangsamesVm(h, dateien);
    qint64 jetzt = 0;
    int gelesen = 0;
    vm->SetzeUhr([&] {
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
    ASSERT_TRUE(Warten([&] { return !gezeigt.empty() && dateien->WartetAn(60); }));
    ASSERT_EQ(gezeigt.size(), 1u);

    // New progress arrives, but the clock stands within the interval: nothing more is shown.
    dateien->Oeffnen(60);
    ASSERT_TRUE(Warten([&] { return dateien->WartetAn(120); }));
    ASSERT_TRUE(nochGelesen(2));
    jetzt = HauptVm::FortschrittTaktMs - 1;
    ASSERT_TRUE(nochGelesen(2));
    EXPECT_EQ(gezeigt.size(), 1u);

    // Once the interval is over, the newest progress is shown.
    jetzt = HauptVm::FortschrittTaktMs;
    ASSERT_TRUE(Warten([&] { return gezeigt.size() == 2; }));
    EXPECT_NE(gezeigt[1], gezeigt[0]);
    EXPECT_TRUE(gezeigt[1].contains(QStringLiteral(" Dateien angeschaut · ")));

    dateien->Oeffnen(120);
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    EXPECT_TRUE(vm->IstErgebnis());
}

TEST(Suche, AbbruchFuehrtZumVorigenZustandZurueck) {
    Heimat h;
    Baum(h.heim, 300);
    auto dateien = std::make_shared<LangsameDateien>(std::chrono::milliseconds(5));
    auto vm = LangsamesVm(h, dateien);
    // The search is under way: it has listed a few more folders.
    auto unterwegs = [&] {
        const int bis = dateien->Gelistet() + 3;
        return Warten([&] { return dateien->Gelistet() >= bis; });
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
    auto vm = LangsamesVm(h, std::make_shared<LangsameDateien>(std::chrono::milliseconds(5)));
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
    auto dateien = std::make_shared<LangsameDateien>(std::chrono::milliseconds(5));
    auto vm = LangsamesVm(h, dateien);
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return dateien->Gelistet() >= 3; }));
    vm.reset();
    // Stopped before the end of the walk (five seconds at least), and nothing is listed
    // once the view model is gone.
    const int gelistet = dateien->Gelistet();
    EXPECT_LT(gelistet, 1000);
    // Answers still queued find nobody.
    Laufen(std::chrono::milliseconds(50));
    EXPECT_EQ(dateien->Gelistet(), gelistet);
}

TEST(Suche, ZerstoerenWaehrendDesAufraeumensWartetAufDessenEnde) {
    Heimat h;
    for (int i = 0; i < 3; ++i) SchreibeDatei(h.heim + "/Downloads/d" + std::to_string(i) + ".zip", "inhalt");
    for (int i = 0; i < 3; ++i)
        SetzeGeaendert(h.heim + "/Downloads/d" + std::to_string(i) + ".zip",
                       K::Zeit::Sekunden(K::Zeit::Jetzt()) - 400 * 86'400);
    auto papierkorb = std::make_shared<LangsamerPapierkorb>(h.Umgebung().Papierkorb);
    auto vm = LangsamesVm(h, std::make_shared<LangsameDateien>(std::chrono::milliseconds(0)), papierkorb);
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    qobject_cast<BereichVm*>(vm->Bereiche()->Element(2))->Waehlen()->Ausfuehren();
    vm->AlleWaehlen()->Ausfuehren();
    vm->PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(vm->DialogOffen());
    vm->Bestaetigen()->Ausfuehren();
    ASSERT_TRUE(vm->Arbeitet());
    EXPECT_FALSE(vm->Suchen()->KannAusfuehren());
    EXPECT_FALSE(vm->EinstellungenZeigen()->KannAusfuehren());
    vm.reset();
    EXPECT_EQ(papierkorb->verschoben, 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::filesystem::exists(h.heim + "/Downloads/d" + std::to_string(i) + ".zip"));
    Laufen(std::chrono::milliseconds(50));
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
