// A whole clean-up without a window: search, the rows of the four areas, ticking, the
// confirmation with its cloud warning, the real move into a temporary Trash, the done
// screen and the way back to the rebuilt overview; waiting for another clean-up of the
// user, and closing the window while one works.
#include "viewmodels/VmHilfen.h"

#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Plattform/Aufraeumsperre.h"
#include "Sortello.Kern/Zeit.h"

#include <QMetaProperty>

#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;
namespace K = Sortello::Kern;

namespace {

constexpr int64_t kTag = 86'400;

void Datei(const std::string& pfad, const std::string& inhalt, int64_t alterTage) {
    SchreibeDatei(pfad, inhalt);
    SetzeGeaendert(pfad, K::Zeit::Sekunden(K::Zeit::Jetzt()) - alterTage * kTag);
}

// A large file, its blocks reserved but not written.
void Gross(const std::string& pfad, int64_t groesse, int64_t alterTage) {
    SortelloTest::BelegteDatei(pfad, groesse);
    SetzeGeaendert(pfad, K::Zeit::Sekunden(K::Zeit::Jetzt()) - alterTage * kTag);
}

std::string Inhalt(char c, size_t n) { return std::string(n, c); }

template <class T>
T* Als(const HauptVm& vm, int i) {
    return qobject_cast<T*>(vm.Zeilen()->Element(i));
}

// Records every notified name that is no property of the object that notified it.
struct NamensWache {
    std::vector<std::string> fremde;
    int anzahl = 0;
    void Beobachten(Beobachtbar* o) {
        QObject::connect(o, &Beobachtbar::EigenschaftGeaendert, o, [this, o](const QString& name) {
            ++anzahl;
            if (o->metaObject()->indexOfProperty(name.toUtf8().constData()) < 0)
                fremde.push_back(std::string(o->metaObject()->className()) + "::" + name.toStdString());
        });
    }
};

class Aufraeumen : public ::testing::Test {
protected:
    Heimat h;
    std::string heim = h.heim;

    void SetUp() override {
        // Two copies of a report, one in a cloud folder.
        Datei(heim + "/Documents/bericht.pdf", Inhalt('a', 2'000'000), 40);
        Datei(heim + "/Dropbox/bericht.pdf", Inhalt('a', 2'000'000), 40);
        // Three copies of a photo: the original, a copy by name, a newer one.
        Datei(heim + "/Pictures/foto.jpg", Inhalt('b', 1'500'000), 50);
        Datei(heim + "/Pictures/foto Kopie.jpg", Inhalt('b', 1'500'000), 50);
        Datei(heim + "/Desktop/foto.jpg", Inhalt('b', 1'500'000), 10);
        // A large old file, an old download and an installer lying elsewhere.
        Gross(heim + "/Movies/gross.mov", 150'000'000, 800);
        Datei(heim + "/Downloads/alt.zip", Inhalt('c', 10'000), 200);
        Datei(heim + "/Documents/setup.dmg", Inhalt('d', 20'000), 30);
        // A cache of an app that is gone, and a log.
        Datei(heim + "/Library/Caches/com.example.tool/daten.bin", Inhalt('e', 1'200'000), 5);
        Datei(heim + "/Library/Logs/Beispiel/log.txt", Inhalt('f', 600'000), 5);
    }
};

} // namespace

TEST_F(Aufraeumen, VonDerSucheUeberDieBestaetigungBisZurUebersicht) {
    NamensWache wache;
    auto vm = h.Vm();
    wache.Beobachten(vm.get());
    for (int i = 0; i < 4; ++i) wache.Beobachten(Karte(*vm, i));
    ASSERT_TRUE(Ruhig(*vm));
    std::vector<QString> meldungen;
    Befehl::BeiFehler = [&](const std::exception& e) { meldungen.push_back(QString::fromUtf8(e.what())); };

    // Search.
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    ASSERT_TRUE(vm->IstErgebnis()) << vm->Hinweis().toStdString();
    EXPECT_TRUE(meldungen.empty());
    EXPECT_TRUE(vm->StatusText().endsWith(QStringLiteral(" angeschaut")));
    EXPECT_EQ(Karte(*vm, 0)->Unter(), QStringLiteral("2 Gruppen"));
    EXPECT_EQ(Karte(*vm, 1)->Unter(), QStringLiteral("1 Datei"));
    EXPECT_EQ(Karte(*vm, 2)->Unter(), QStringLiteral("2 Dateien"));
    EXPECT_EQ(Karte(*vm, 3)->Unter(), QStringLiteral("2 Einträge"));

    // Area 0: per group a header, the kept copy first; only the copy by name is pre-ticked.
    EXPECT_EQ(Arten(*vm->Zeilen()),
              (std::vector<std::string>{"KopfZeile", "FundZeile", "FundZeile", "FundZeile", "KopfZeile", "FundZeile",
                                        "FundZeile"}));
    EXPECT_TRUE(vm->ZeigtVorschlagKnopf());
    EXPECT_FALSE(vm->ZeigtAlleKnopf());
    auto kopf = Als<KopfZeile>(*vm, 0);
    ASSERT_NE(kopf, nullptr);
    EXPECT_EQ(kopf->Titel(), QStringLiteral("foto.jpg"));
    EXPECT_EQ(kopf->Unter(), QStringLiteral("3 gleiche Dateien · je 1.5 MB"));
    FundZeile* original = Zeile(*vm, heim + "/Pictures/foto.jpg");
    FundZeile* kopie = Zeile(*vm, heim + "/Pictures/foto Kopie.jpg");
    FundZeile* neuer = Zeile(*vm, heim + "/Desktop/foto.jpg");
    FundZeile* wolke = Zeile(*vm, heim + "/Dropbox/bericht.pdf");
    FundZeile* lokal = Zeile(*vm, heim + "/Documents/bericht.pdf");
    ASSERT_TRUE(original && kopie && neuer && wolke && lokal);
    EXPECT_EQ(vm->Zeilen()->Element(1), original);
    EXPECT_TRUE(original->Bleibt());
    EXPECT_FALSE(original->HatGrund());
    EXPECT_EQ(kopie->Grund(), QStringLiteral("«Kopie» im Namen"));
    EXPECT_TRUE(kopie->Gewaehlt());
    EXPECT_EQ(neuer->Grund(), QStringLiteral("neuere Kopie"));
    EXPECT_TRUE(neuer->NurAnzeigen());
    EXPECT_FALSE(neuer->Gewaehlt());
    // The copy in the cloud folder stays, the local one is proposed because of it.
    EXPECT_TRUE(wolke->InCloud());
    EXPECT_EQ(wolke->Cloud(), QStringLiteral("Dropbox"));
    EXPECT_TRUE(wolke->Bleibt());
    EXPECT_EQ(lokal->Grund(), QStringLiteral("gleiche Datei liegt in Dropbox"));
    EXPECT_TRUE(lokal->Gewaehlt());
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("2 Einträge"));
    EXPECT_EQ(vm->AuswahlBetrag(), QStringLiteral("3.5 MB"));

    // Ticking: the newer copy may go as well, then the original is the last copy and stays.
    EXPECT_TRUE(neuer->Umschalten(true));
    EXPECT_FALSE(original->Umschalten(true));
    EXPECT_FALSE(original->Gewaehlt());
    EXPECT_EQ(vm->Hinweis(), QString::fromUtf8(K::kEineKopieBleibt));
    EXPECT_TRUE(vm->HinweisWarnung());
    // Through the binding's write the refusal leaves the tick unchanged as well.
    original->setProperty("Gewaehlt", true);
    EXPECT_FALSE(original->Gewaehlt());
    EXPECT_TRUE(neuer->Umschalten(false));
    // The user rather keeps the local copy of the report.
    EXPECT_FALSE(wolke->Umschalten(true));
    EXPECT_TRUE(lokal->Umschalten(false));
    EXPECT_TRUE(wolke->Umschalten(true));
    EXPECT_FALSE(lokal->Gewaehlt());
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("2 Einträge"));

    // The other three areas.
    Karte(*vm, 1)->Waehlen()->Ausfuehren();
    EXPECT_TRUE(Karte(*vm, 1)->Aktiv());
    EXPECT_FALSE(Karte(*vm, 0)->Aktiv());
    EXPECT_EQ(Arten(*vm->Zeilen()), (std::vector<std::string>{"KopfZeile", "FundZeile"}));
    EXPECT_TRUE(vm->ZeigtAlleKnopf());
    EXPECT_EQ(Als<FundZeile>(*vm, 1)->Name(), QStringLiteral("gross.mov"));

    Karte(*vm, 2)->Waehlen()->Ausfuehren();
    EXPECT_EQ(Arten(*vm->Zeilen()), (std::vector<std::string>{"KopfZeile", "FundZeile", "KopfZeile", "FundZeile"}));
    EXPECT_EQ(Als<KopfZeile>(*vm, 0)->Titel(), QStringLiteral("Im Ordner Downloads"));
    EXPECT_EQ(Als<KopfZeile>(*vm, 0)->Unter(), QStringLiteral("liegen dort seit über 3 Monaten"));
    EXPECT_EQ(Als<KopfZeile>(*vm, 2)->Titel(), QStringLiteral("Installer an anderen Orten"));
    EXPECT_TRUE(Als<FundZeile>(*vm, 1)->DatumText().startsWith(QStringLiteral("seit ")));
    FundZeile* download = Zeile(*vm, heim + "/Downloads/alt.zip");
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->Umschalten(true));

    Karte(*vm, 3)->Waehlen()->Ausfuehren();
    EXPECT_EQ(Arten(*vm->Zeilen()), (std::vector<std::string>{"KopfZeile", "FundZeile", "KopfZeile", "FundZeile"}));
    EXPECT_EQ(Als<KopfZeile>(*vm, 0)->Titel(), QStringLiteral("App-Caches"));
    EXPECT_EQ(Als<KopfZeile>(*vm, 2)->Titel(), QStringLiteral("Protokolle"));
    EXPECT_EQ(Als<KopfZeile>(*vm, 2)->Unter(), QStringLiteral("Protokolle und Absturzberichte"));

    // Confirmation: three items, one in a cloud folder.
    ASSERT_TRUE(vm->PapierkorbFragen()->KannAusfuehren());
    vm->PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(vm->DialogOffen());
    EXPECT_EQ(vm->DialogTitel(), QStringLiteral("3 Einträge in den Papierkorb legen?"));
    EXPECT_EQ(vm->DialogGroesse(), QStringLiteral("3.5 MB · 3 Dateien"));
    ASSERT_EQ(vm->DialogPostenListe().size(), 2);
    auto posten = qobject_cast<DialogPosten*>(vm->DialogPostenListe()[0]);
    EXPECT_EQ(posten->Bereich(), QStringLiteral("Doppelte Dateien"));
    EXPECT_EQ(posten->Anzahl(), QStringLiteral("2"));
    EXPECT_EQ(qobject_cast<DialogPosten*>(vm->DialogPostenListe()[1])->Bereich(), QStringLiteral("Alte Downloads"));
    EXPECT_EQ(vm->CloudWarnung(),
              QStringLiteral("1 Eintrag liegt in Dropbox. Legst du ihn in den Papierkorb, verschwindet er auch online "
                             "und auf deinen anderen Geräten."));
    EXPECT_TRUE(vm->HatCloudWarnung());
    EXPECT_FALSE(vm->Bestaetigen()->KannAusfuehren());
    vm->Bestaetigen()->Ausfuehren();  // refused by its own check: nothing moves
    EXPECT_FALSE(vm->Arbeitet());
    vm->SetzeCloudVerstanden(true);
    EXPECT_TRUE(vm->Bestaetigen()->KannAusfuehren());

    // The real move into the temporary Trash.
    vm->Bestaetigen()->Ausfuehren();
    EXPECT_TRUE(vm->Arbeitet());
    EXPECT_FALSE(vm->DialogAbbrechen()->KannAusfuehren());
    EXPECT_FALSE(vm->Suchen()->KannAusfuehren());
    ASSERT_TRUE(Warten([&] { return !vm->Arbeitet(); }));
    EXPECT_TRUE(meldungen.empty()) << meldungen.front().toStdString();
    EXPECT_TRUE(vm->IstErledigt());
    EXPECT_FALSE(vm->DialogOffen());
    EXPECT_EQ(vm->ErledigtTitel(), QStringLiteral("3.5 MB liegen jetzt im Papierkorb"));
    EXPECT_TRUE(vm->ErledigtText().startsWith(QStringLiteral("3 Einträge verschoben. Frei wird der Platz")));
    EXPECT_FALSE(vm->HatUebersprungen());
    namespace fs = std::filesystem;
    EXPECT_FALSE(fs::exists(heim + "/Pictures/foto Kopie.jpg"));
    EXPECT_FALSE(fs::exists(heim + "/Dropbox/bericht.pdf"));
    EXPECT_FALSE(fs::exists(heim + "/Downloads/alt.zip"));
    EXPECT_TRUE(fs::exists(h.temp / "xdg/Trash/files/foto Kopie.jpg"));
    EXPECT_TRUE(fs::exists(h.temp / "xdg/Trash/files/bericht.pdf"));
    EXPECT_TRUE(fs::exists(h.temp / "xdg/Trash/info/alt.zip.trashinfo"));
    EXPECT_TRUE(fs::exists(heim + "/Pictures/foto.jpg"));

    // Back to the overview: the report's group lost its cloud copy and is gone, the photo
    // group keeps two copies with a fresh proposal, nothing is ticked.
    vm->ZurUebersicht()->Ausfuehren();
    EXPECT_TRUE(vm->IstErgebnis());
    Karte(*vm, 0)->Waehlen()->Ausfuehren();
    EXPECT_EQ(Karte(*vm, 0)->Unter(), QStringLiteral("1 Gruppe"));
    EXPECT_EQ(Karte(*vm, 2)->Unter(), QStringLiteral("1 Datei"));
    EXPECT_EQ(Arten(*vm->Zeilen()), (std::vector<std::string>{"KopfZeile", "FundZeile", "FundZeile"}));
    EXPECT_EQ(Als<KopfZeile>(*vm, 0)->Unter(), QStringLiteral("2 gleiche Dateien · je 1.5 MB"));
    ASSERT_NE(Zeile(*vm, heim + "/Desktop/foto.jpg"), nullptr);
    EXPECT_EQ(Zeile(*vm, heim + "/Desktop/foto.jpg")->Grund(), QStringLiteral("neuere Kopie"));
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("nichts"));
    EXPECT_FALSE(vm->PapierkorbFragen()->KannAusfuehren());

    EXPECT_GT(wache.anzahl, 0);
    EXPECT_TRUE(wache.fremde.empty()) << wache.fremde.front();
    EXPECT_TRUE(UnbekannteNamen().empty()) << UnbekannteNamen().front();
    Befehl::BeiFehler = nullptr;
}

namespace {

// The real Trash of the temporary folder, a little slow per item, counting what it moved.
class LangsamerPapierkorb : public K::Plattform::IPapierkorb {
public:
    explicit LangsamerPapierkorb(std::shared_ptr<K::Plattform::IPapierkorb> echt) : echt_(std::move(echt)) {}
    std::atomic<int> verschoben{0};
    K::Plattform::PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) override {
        return InDenPapierkorbFallsGleich(pfad, {});
    }
    K::Plattform::PapierkorbErgebnis InDenPapierkorbFallsGleich(const std::string& pfad,
                                                                const K::Plattform::Erwartung& erwartet) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto e = echt_->InDenPapierkorbFallsGleich(pfad, erwartet);
        if (e.Ok) ++verschoben;
        return e;
    }
    K::Plattform::PapierkorbErgebnis Zuruecklegen(const std::string& p) override { return echt_->Zuruecklegen(p); }
    bool Verfuegbar() const override { return echt_->Verfuegbar(); }
    std::optional<std::string> Hinweis() const override { return echt_->Hinweis(); }

private:
    std::shared_ptr<K::Plattform::IPapierkorb> echt_;
};

// Old downloads, found by a search, all ticked and the confirmation open.
std::vector<std::string> AlteDownloads(const std::string& heim, int anzahl) {
    std::vector<std::string> pfade;
    for (int i = 0; i < anzahl; ++i) {
        pfade.push_back(heim + "/Downloads/d" + std::to_string(i) + ".zip");
        Datei(pfade.back(), "inhalt", 400);
    }
    return pfade;
}

void AllesFragen(HauptVm& vm) {
    ASSERT_TRUE(Ruhig(vm));
    vm.Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm.SucheLaeuft(); }));
    Karte(vm, 2)->Waehlen()->Ausfuehren();
    vm.AlleWaehlen()->Ausfuehren();
    vm.PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(vm.DialogOffen());
}

} // namespace

// Another clean-up of this user runs (another window): this one waits, says so in the
// status bar for as long as it waits, and then does its job.
TEST(AufraeumenSperre, WartetUndSagtEs) {
    Heimat h;
    auto pfade = AlteDownloads(h.heim, 3);
    auto vm = h.Vm();
    vm->SetzeHinweisDauer(50);
    AllesFragen(*vm);
    K::Plattform::Aufraeumsperre anderes;
    ASSERT_TRUE(anderes.Nehmen());

    vm->Bestaetigen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return vm->Hinweis() == HauptVm::WarteText(); }));
    EXPECT_EQ(HauptVm::WarteText(), QStringLiteral("Wartet, bis das andere Aufräumen fertig ist …"));
    EXPECT_FALSE(vm->HinweisWarnung());
    EXPECT_TRUE(vm->Arbeitet());
    // No clearing timer while the wait lasts.
    for (auto* t : vm->findChildren<QTimer*>()) EXPECT_FALSE(t->isSingleShot() && t->isActive()) << t->interval();
    EXPECT_EQ(vm->Hinweis(), HauptVm::WarteText());
    for (const auto& p : pfade) EXPECT_TRUE(std::filesystem::exists(p)) << p;

    anderes.Freigeben();
    ASSERT_TRUE(Warten([&] { return !vm->Arbeitet(); }));
    EXPECT_TRUE(vm->IstErledigt());
    EXPECT_FALSE(vm->HatHinweis());
    EXPECT_TRUE(vm->ErledigtText().startsWith(QStringLiteral("3 Einträge verschoben."))) << vm->ErledigtText().toStdString();
    for (const auto& p : pfade) EXPECT_FALSE(std::filesystem::exists(p)) << p;
    // The job gave the lock back.
    EXPECT_TRUE(anderes.Nehmen());
}

// Closing the window (the application disposes the view model) during a clean-up ends it
// after the item being moved: nothing is half moved, nothing moves afterwards, and the log
// says what went into the Trash.
TEST(AufraeumenSperre, SchliessenBeendetDasAufraeumenNachDemLaufendenEintrag) {
    Heimat h;
    constexpr int kAnzahl = 300;
    auto pfade = AlteDownloads(h.heim, kAnzahl);
    K::Plattform::Umgebung u = h.Umgebung();
    auto korb = std::make_shared<LangsamerPapierkorb>(u.Papierkorb);
    u.Papierkorb = korb;
    auto vm = std::make_unique<HauptVm>(u, Sortello::App::Datenordner(h.daten), h.dialoge, false, std::nullopt, false,
                                        false);
    AllesFragen(*vm);
    vm->Bestaetigen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return korb->verschoben >= 1; }));

    vm.reset();
    const int verschoben = korb->verschoben;
    Laufen(std::chrono::milliseconds(100));
    EXPECT_EQ(korb->verschoben, verschoben);
    EXPECT_LT(verschoben, kAnzahl);

    // Every item is in its place or whole in the Trash, with its info file.
    std::vector<std::string> imKorb;
    for (const auto& p : pfade)
        if (!std::filesystem::exists(p)) imKorb.push_back(p);
    EXPECT_EQ(imKorb.size(), static_cast<size_t>(verschoben));
    EXPECT_EQ(ZahlDerEintraege(h.temp / "xdg/Trash/files"), imKorb.size());
    EXPECT_EQ(ZahlDerEintraege(h.temp / "xdg/Trash/info"), imKorb.size());
    for (const auto& p : imKorb) {
        const std::string name = std::filesystem::path(p).filename().string();
        EXPECT_EQ(LiesDatei(h.temp / ("xdg/Trash/files/" + name)), "inhalt") << p;
    }
    const std::string log = LiesDatei(Protokoll());
    EXPECT_NE(log.find("[Hintergrundaufgabe] Abgebrochen: Das Fenster wurde während des Aufräumens geschlossen"),
              std::string::npos);
    EXPECT_NE(log.find("Im Papierkorb: " + std::to_string(verschoben) + " von 300 Einträgen"), std::string::npos)
        << log;
    for (const auto& p : imKorb) {
        const std::string name = std::filesystem::path(p).filename().string();
        EXPECT_NE(log.find(p + " → " + h.temp / ("xdg/Trash/files/" + name)), std::string::npos) << p;
    }
}
