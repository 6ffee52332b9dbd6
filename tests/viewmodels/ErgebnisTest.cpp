// Totals, rows and the done screen from results made by hand over an in-memory file system.
#include "viewmodels/VmHilfen.h"

#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/FakeDateiSystem.h"

#include <gtest/gtest.h>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;
namespace K = Sortello::Kern;

namespace {

class FakePapierkorb : public K::Plattform::IPapierkorb {
public:
    std::atomic<bool> verfuegbar{true};
    std::atomic<int> versuche{0};
    K::Plattform::PapierkorbErgebnis InDenPapierkorb(const std::string&) override {
        ++versuche;
        return K::Plattform::PapierkorbErgebnis::Misserfolg("Papierkorb voll");
    }
    K::Plattform::PapierkorbErgebnis Zuruecklegen(const std::string&) override { return {}; }
    bool Verfuegbar() const override { return verfuegbar; }
    std::optional<std::string> Hinweis() const override {
        return verfuegbar ? std::nullopt : std::optional<std::string>("Kein Papierkorb");
    }
};

class MitErgebnis : public ::testing::Test {
protected:
    Heimat h;
    std::shared_ptr<Gemeinsam::FakeDateiSystem> fs = std::make_shared<Gemeinsam::FakeDateiSystem>();
    std::shared_ptr<FakePapierkorb> papierkorb = std::make_shared<FakePapierkorb>();
    K::Zeitpunkt alt = K::Zeit::MinusTage(K::Zeit::Jetzt(), 900);

    K::FundPtr Fund(const std::string& rel, int64_t groesse, const std::string& ort = "") {
        auto& info = fs->Datei(h.heim + "/" + rel, groesse, alt);
        auto f = K::Fund::Aus(h.heim + "/" + rel, info);
        f->Laufwerk = "/";
        f->Ort = ort;
        return f;
    }

    std::unique_ptr<HauptVm> Vm() {
        K::Plattform::Umgebung u = h.Umgebung();
        u.Dateien = fs;
        u.Papierkorb = papierkorb;
        auto vm = std::make_unique<HauptVm>(u, Sortello::App::Datenordner(h.daten), h.dialoge, false, std::nullopt,
                                            false, false);
        EXPECT_TRUE(Ruhig(*vm));
        return vm;
    }
};

BereichVm* Karte(const HauptVm& vm, int art) { return qobject_cast<BereichVm*>(vm.Bereiche()->Element(art)); }

} // namespace

TEST_F(MitErgebnis, GesamtZaehltJedenPfadEinmalUndLaesstVonJederGruppeEineKopie) {
    auto e = std::make_shared<K::Suchergebnis>();
    // Two identical old 4 GB videos: a duplicate group, and both large and old.
    auto a = Fund("Movies/a.mov", 4'000'000'000, "Filme");
    auto b = Fund("Movies/b.mov", 4'000'000'000, "Filme");
    auto g = std::make_shared<K::DuplikatGruppe>();
    g->Dateien = {a, b};
    g->Hash = std::string(64, 'A');
    g->Vorschlag.Setzen(b, "neuere Kopie");
    e->Duplikate = {g};
    // Two names that differ only in case are two files; a large old download is in two areas.
    auto gross1 = Fund("Documents/Rechnung.pdf", 200'000'000, "Dokumente");
    auto gross2 = Fund("Documents/rechnung.pdf", 300'000'000, "Dokumente");
    auto download = Fund("Downloads/film.mkv", 500'000'000, "Downloads");
    e->Gross = {a, b, gross1, gross2, download};
    e->Downloads = {download};
    e->Dateien = 12'345;
    e->Dauer = std::chrono::seconds(3);
    e->OhneZugriff = {"/x", "/y"};
    e->Entwicklungsordner = 1;
    e->PapierkorbBytes = 2'000'000;

    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    EXPECT_EQ(Karte(*vm, 0)->Betrag(), QStringLiteral("4.0 GB"));
    EXPECT_EQ(Karte(*vm, 1)->Betrag(), QStringLiteral("9.0 GB"));
    EXPECT_EQ(Karte(*vm, 1)->Unter(), QStringLiteral("5 Dateien"));
    EXPECT_EQ(Karte(*vm, 2)->Betrag(), QStringLiteral("500 MB"));
    EXPECT_EQ(Karte(*vm, 3)->Unter(), QStringLiteral("keine gefunden"));
    // 4 GB of the pair, both invoices and the download once: 4.0 + 0.2 + 0.3 + 0.5 GB.
    EXPECT_EQ(vm->GesamtText(), QStringLiteral("5.0 GB"));
    EXPECT_EQ(vm->StatusText(), QStringLiteral("12'345 Dateien in 3 s angeschaut · 2 Ordner ohne Zugriff · "
                                               "1 Entwicklungsordner ausgelassen"));
    EXPECT_TRUE(vm->OhneZugriff());
    EXPECT_EQ(vm->PapierkorbInfo(), QStringLiteral("Im Papierkorb liegen schon 2.0 MB. Frei wird dieser Platz erst, "
                                                   "wenn du ihn leerst."));
    // "neuere Kopie" only shows the copy: nothing is ticked in advance.
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("nichts"));

    // Area 1: groups by place, the larger sum first, equal sums in their first order; both
    // invoices are rows of their own, the larger first.
    Karte(*vm, 1)->Waehlen()->Ausfuehren();
    EXPECT_EQ(Arten(*vm->Zeilen()), (std::vector<std::string>{"KopfZeile", "FundZeile", "FundZeile", "KopfZeile",
                                                              "FundZeile", "FundZeile", "KopfZeile", "FundZeile"}));
    EXPECT_EQ(qobject_cast<KopfZeile*>(vm->Zeilen()->Element(0))->Titel(), QStringLiteral("Filme"));
    EXPECT_EQ(qobject_cast<KopfZeile*>(vm->Zeilen()->Element(3))->Titel(), QStringLiteral("Dokumente"));
    EXPECT_EQ(qobject_cast<KopfZeile*>(vm->Zeilen()->Element(3))->Rechts(), QStringLiteral("500 MB"));
    EXPECT_EQ(qobject_cast<FundZeile*>(vm->Zeilen()->Element(4))->Name(), QStringLiteral("rechnung.pdf"));
    EXPECT_EQ(qobject_cast<KopfZeile*>(vm->Zeilen()->Element(6))->Titel(), QStringLiteral("Downloads"));

    // "Alle" ticks both copies in area 1 only up to the last copy, and both invoices.
    vm->AlleWaehlen()->Ausfuehren();
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("4 Einträge"));
    EXPECT_TRUE(vm->AktuelleAuswahl().IstGewaehlt(gross1->Pfad));
    EXPECT_TRUE(vm->AktuelleAuswahl().IstGewaehlt(gross2->Pfad));
    vm->KeineWaehlen()->Ausfuehren();
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("nichts"));
}

TEST_F(MitErgebnis, DerDuplikatHinweisNenntDieSchwelleDerGezeigtenSuche) {
    auto vm = Vm();
    vm->ErgebnisUebernehmen(std::make_shared<K::Suchergebnis>(), 10'000'000);
    auto hinweis = qobject_cast<HinweisZeile*>(vm->Zeilen()->Element(0));
    ASSERT_NE(hinweis, nullptr);
    EXPECT_EQ(hinweis->Text(), QStringLiteral("Keine doppelten Dateien gefunden (ab 10 MB)."));
}

TEST_F(MitErgebnis, ZweihundertfuenfzigUebersprungeneZeigenDieErstenZweihundert) {
    auto e = std::make_shared<K::Suchergebnis>();
    for (int i = 0; i < 250; ++i) e->Downloads.push_back(Fund("Downloads/d" + std::to_string(i) + ".zip", 1000));
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    Karte(*vm, 2)->Waehlen()->Ausfuehren();
    vm->AlleWaehlen()->Ausfuehren();
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("250 Einträge"));
    vm->PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(vm->DialogOffen());
    EXPECT_FALSE(vm->HatCloudWarnung());
    ASSERT_TRUE(vm->Bestaetigen()->KannAusfuehren());
    vm->Bestaetigen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->Arbeitet(); }));
    EXPECT_EQ(papierkorb->versuche, 250);
    EXPECT_TRUE(vm->IstErledigt());
    EXPECT_EQ(vm->ErledigtTitel(), QStringLiteral("Nichts verschoben"));
    EXPECT_EQ(vm->ErledigtText(), QStringLiteral("Es wurde nichts verändert."));
    ASSERT_EQ(vm->Uebersprungen()->Anzahl(), 200);
    EXPECT_EQ(vm->Uebersprungen()->Element(0), QStringLiteral("d0.zip: Papierkorb voll"));
    EXPECT_EQ(vm->Uebersprungen()->Element(199), QStringLiteral("d199.zip: Papierkorb voll"));
    EXPECT_TRUE(vm->HatUebersprungen());
    // Nothing moved: the area still offers everything and says so.
    EXPECT_EQ(Karte(*vm, 2)->Unter(), QStringLiteral("250 Dateien"));
    // Choosing a card leaves the done screen.
    Karte(*vm, 0)->Waehlen()->Ausfuehren();
    EXPECT_TRUE(vm->IstErgebnis());
}

TEST_F(MitErgebnis, OhnePapierkorbKeineBestaetigung) {
    auto e = std::make_shared<K::Suchergebnis>();
    e->Downloads = {Fund("Downloads/a.zip", 1000)};
    papierkorb->verfuegbar = false;
    auto vm = Vm();
    EXPECT_FALSE(vm->PapierkorbVerfuegbar());
    EXPECT_EQ(vm->PapierkorbHinweis(), QStringLiteral("Kein Papierkorb"));
    vm->ErgebnisUebernehmen(e, 1'000'000);
    Karte(*vm, 2)->Waehlen()->Ausfuehren();
    vm->AlleWaehlen()->Ausfuehren();
    EXPECT_FALSE(vm->PapierkorbFragen()->KannAusfuehren());
    vm->PapierkorbFragen()->Ausfuehren();
    EXPECT_FALSE(vm->DialogOffen());
}

TEST_F(MitErgebnis, DownloadKopfOhnePassendenChipHatEinenText) {
    // A hand-edited age that no chip stands for.
    K::Einstellungen e;
    e.DownloadsAlterTage = 45;
    e.Speichern(h.daten + "/Einstellungen.json");
    auto ergebnis = std::make_shared<K::Suchergebnis>();
    ergebnis->Downloads = {Fund("Downloads/a.zip", 1000)};
    auto vm = Vm();
    for (QObject* o : Karte(*vm, 2)->Filter1()) EXPECT_FALSE(qobject_cast<Wahl*>(o)->An());
    vm->ErgebnisUebernehmen(ergebnis, 1'000'000);
    Karte(*vm, 2)->Waehlen()->Ausfuehren();
    auto kopf = qobject_cast<KopfZeile*>(vm->Zeilen()->Element(0));
    ASSERT_NE(kopf, nullptr);
    EXPECT_EQ(kopf->Unter(), QStringLiteral("liegen dort seit über 45 Tagen"));
}
