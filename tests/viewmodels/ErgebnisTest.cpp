// Totals, rows and the done screen from results made by hand over an in-memory file system.
#include "viewmodels/VmHilfen.h"

#include "FlinkwerkSortello/Lesedurchlauf.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/FakeDateiSystem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;
namespace K = Sortello::Kern;

TEST_F(MitErgebnis, GesamtZaehltJedenPfadEinmalUndLaesstVonJederGruppeEineKopie) {
    auto e = std::make_shared<K::Suchergebnis>();
    // Two identical old 4 GB videos: a duplicate group, and both large and old.
    auto a = Fund("Movies/a.mov", 4'000'000'000, "Filme");
    auto b = Fund("Movies/b.mov", 4'000'000'000, "Filme");
    e->Duplikate = {Gruppe({{a, ""}, {b, "neuere Kopie"}})};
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
    const K::Zeitpunkt jetzt = K::Zeit::Jetzt();
    vm->SetzeUhr([jetzt] { return jetzt; });
    vm->ErgebnisUebernehmen(e, 1'000'000);
    EXPECT_EQ(Karte(*vm, 0)->Betrag(), QStringLiteral("4.0 GB"));
    EXPECT_EQ(Karte(*vm, 1)->Betrag(), QStringLiteral("9.0 GB"));
    EXPECT_EQ(Karte(*vm, 1)->Unter(), QStringLiteral("5 Dateien"));
    EXPECT_EQ(Karte(*vm, 2)->Betrag(), QStringLiteral("500 MB"));
    EXPECT_EQ(Karte(*vm, 3)->Unter(), QStringLiteral("keine gefunden"));
    // 4 GB of the pair, both invoices and the download once: 4.0 + 0.2 + 0.3 + 0.5 GB.
    EXPECT_EQ(vm->GesamtText(), QStringLiteral("5.0 GB"));
    // The report of the same result promises the same, over the same four entries.
    const std::string bericht = Sortello::App::Lesedurchlauf::Bericht(
        e, std::make_shared<K::Einstellungen>(vm->Einstellungen()), jetzt, {}, {});
    EXPECT_NE(bericht.find("\nKann frei werden: bis zu 5.0 GB (4 Einträge, jeder nur einmal gezählt)\n"),
              std::string::npos)
        << bericht;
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
    papierkorb->verweigert = true;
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

TEST_F(MitErgebnis, DownloadsDieAeltestenZuerstInstallerDieGroesstenZuerst) {
    auto e = std::make_shared<K::Suchergebnis>();
    e->Downloads = {Fund("Downloads/mitte.zip", 5000, "", 400), Fund("Downloads/alt.zip", 1000, "", 900),
                    Fund("Downloads/neu.zip", 9000, "", 200)};
    e->Installer = {Fund("Documents/klein.dmg", 10'000, "", 400), Fund("Documents/gross.dmg", 90'000, "", 30)};
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    Karte(*vm, 2)->Waehlen()->Ausfuehren();
    std::vector<std::string> namen;
    for (FundZeile* z : vm->FundZeilen()) namen.push_back(z->Name().toStdString());
    EXPECT_EQ(namen, (std::vector<std::string>{"alt.zip", "mitte.zip", "neu.zip", "gross.dmg", "klein.dmg"}));
}

TEST_F(MitErgebnis, EinPfadZaehltImBetragSeinesBereichsEinmal) {
    auto e = std::make_shared<K::Suchergebnis>();
    // An installer lying in Downloads is in both lists of area 2.
    auto setup = Fund("Downloads/setup.dmg", 1'000'000);
    e->Downloads = {setup, Fund("Downloads/alt.zip", 500'000)};
    e->Installer = {setup};
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    EXPECT_EQ(Karte(*vm, 2)->Betrag(), QStringLiteral("1.5 MB"));
    EXPECT_EQ(Karte(*vm, 2)->Unter(), QStringLiteral("2 Dateien"));
    EXPECT_EQ(vm->GesamtText(), QStringLiteral("1.5 MB"));
}

TEST_F(MitErgebnis, AlleUndKeineWirkenNurImAktivenBereich) {
    auto e = std::make_shared<K::Suchergebnis>();
    auto foto = Fund("Pictures/foto.jpg", 2'000'000, "", 50);
    auto kopie = Fund("Pictures/foto Kopie.jpg", 2'000'000, "", 50);
    e->Duplikate = {Gruppe({{foto, ""}, {kopie, "«Kopie» im Namen"}})};
    // A large old download is in areas 1 and 2; the others in one of them.
    auto film = Fund("Downloads/film.mkv", 300'000'000, "Downloads");
    auto video = Fund("Movies/video.mov", 200'000'000, "Filme");
    auto zip = Fund("Downloads/alt.zip", 1'000'000, "Downloads");
    e->Gross = {film, video};
    e->Downloads = {film, zip};
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    const auto& auswahl = vm->AktuelleAuswahl();
    ASSERT_TRUE(auswahl.IstGewaehlt(kopie->Pfad));

    Karte(*vm, 2)->Waehlen()->Ausfuehren();
    vm->AlleWaehlen()->Ausfuehren();
    EXPECT_TRUE(auswahl.IstGewaehlt(film->Pfad));
    EXPECT_TRUE(auswahl.IstGewaehlt(zip->Pfad));
    EXPECT_FALSE(auswahl.IstGewaehlt(video->Pfad));
    EXPECT_EQ(Posten(*vm), (std::vector<std::string>{"Doppelte Dateien: 1, 2.0 MB", "Alte Downloads: 2, 301 MB"}));

    Karte(*vm, 1)->Waehlen()->Ausfuehren();
    vm->KeineWaehlen()->Ausfuehren();
    EXPECT_FALSE(auswahl.IstGewaehlt(film->Pfad));
    EXPECT_TRUE(auswahl.IstGewaehlt(zip->Pfad));
    EXPECT_TRUE(auswahl.IstGewaehlt(kopie->Pfad));
    EXPECT_EQ(Posten(*vm), (std::vector<std::string>{"Doppelte Dateien: 1, 2.0 MB", "Alte Downloads: 1, 1.0 MB"}));

    vm->AlleWaehlen()->Ausfuehren();
    EXPECT_EQ(Posten(*vm), (std::vector<std::string>{"Doppelte Dateien: 1, 2.0 MB", "Grosse, alte Dateien: 2, 500 MB",
                                                  "Alte Downloads: 1, 1.0 MB"}));
}

// "keine mehr" only for an area a clean-up emptied; an area that never offered anything
// keeps "keine gefunden".
TEST_F(MitErgebnis, NachDemAufraeumenKeineMehrStattKeineGefunden) {
    auto e = std::make_shared<K::Suchergebnis>();
    e->Duplikate = {Gruppe({{Fund("Pictures/foto.jpg", 2'000'000), ""},
                            {Fund("Pictures/foto Kopie.jpg", 2'000'000), "«Kopie» im Namen"}})};
    e->Gross = {Fund("Movies/video.mov", 200'000'000, "Filme")};
    e->Downloads = {Fund("Downloads/alt.zip", 1'000'000, "Downloads")};
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    for (int art : {1, 2}) {
        Karte(*vm, art)->Waehlen()->Ausfuehren();
        vm->AlleWaehlen()->Ausfuehren();
    }
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("3 Einträge"));
    vm->PapierkorbFragen()->Ausfuehren();
    vm->Bestaetigen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return vm->IstErledigt(); }));
    EXPECT_EQ(papierkorb->versuche, 3);

    struct Fall {
        int art;
        QString unter;
        QString hinweis;
    } faelle[] = {
        {0, "keine mehr", "Keine doppelten Dateien mehr."},
        {1, "keine mehr", "Keine Dateien ab 100 MB, die älter als 1 Jahr sind."},
        {2, "keine mehr", "Keine alten Downloads und Installer mehr."},
        {3, "keine gefunden", "Keine Caches und Reste gefunden."},
    };
    for (const auto& f : faelle) {
        Karte(*vm, f.art)->Waehlen()->Ausfuehren();
        EXPECT_EQ(Karte(*vm, f.art)->Unter(), f.unter) << f.art;
        ASSERT_EQ(Arten(*vm->Zeilen()), std::vector<std::string>{"HinweisZeile"}) << f.art;
        EXPECT_EQ(qobject_cast<HinweisZeile*>(vm->Zeilen()->Element(0))->Text(), f.hinweis) << f.art;
    }
}

TEST_F(MitErgebnis, EineTeilweiseGeleerteGruppeBekommtEinenNeuenVorschlag) {
    auto e = std::make_shared<K::Suchergebnis>();
    auto foto = Fund("Pictures/foto.jpg", 2'000'000);
    auto kopie = Fund("Pictures/foto Kopie.jpg", 2'000'000);
    auto kopie2 = Fund("Pictures/foto Kopie 2.jpg", 2'000'000);
    // A second group of three loses both proposed copies: one copy left is no group.
    auto brief = Fund("Documents/brief.pdf", 3'000'000);
    // A third keeps a copy in Downloads, older than the one in Documents: only the home
    // folder the proposal was made with tells that the one in Downloads is the one to go.
    auto plan = Fund("Documents/plan.pdf", 5'000'000, "", 100);
    auto planDownload = Fund("Downloads/plan.pdf", 5'000'000, "", 900);
    auto planKopie = Fund("Documents/plan Kopie.pdf", 5'000'000, "", 900);
    e->Duplikate = {Gruppe({{foto, ""}, {kopie, "«Kopie» im Namen"}, {kopie2, "«Kopie» im Namen"}}),
                    Gruppe({{brief, ""},
                            {Fund("Documents/brief Kopie.pdf", 3'000'000), "«Kopie» im Namen"},
                            {Fund("Documents/brief Kopie 2.pdf", 3'000'000), "«Kopie» im Namen"}}),
                    Gruppe({{plan, ""}, {planDownload, "liegt in Downloads"}, {planKopie, "«Kopie» im Namen"}})};
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    // The user keeps both copies of the photo and lets the original go, and keeps the plan
    // in Downloads for now.
    ASSERT_TRUE(Zeile(*vm, kopie->Pfad)->Umschalten(false));
    ASSERT_TRUE(Zeile(*vm, kopie2->Pfad)->Umschalten(false));
    ASSERT_TRUE(Zeile(*vm, foto->Pfad)->Umschalten(true));
    ASSERT_TRUE(Zeile(*vm, planDownload->Pfad)->Umschalten(false));
    vm->PapierkorbFragen()->Ausfuehren();
    vm->Bestaetigen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return vm->IstErledigt(); }));
    EXPECT_EQ(papierkorb->versuche, 4);

    Karte(*vm, 0)->Waehlen()->Ausfuehren();
    EXPECT_EQ(Karte(*vm, 0)->Unter(), QStringLiteral("2 Gruppen"));
    ASSERT_EQ(vm->FundZeilen().size(), 4u);
    for (FundZeile* z : vm->FundZeilen()) EXPECT_FALSE(z->Gewaehlt()) << z->Fund()->Pfad;
    // The photo: one copy stays and comes first, under the group's title; one is proposed.
    ASSERT_NE(Zeile(*vm, kopie->Pfad), nullptr);
    ASSERT_NE(Zeile(*vm, kopie2->Pfad), nullptr);
    EXPECT_NE(Zeile(*vm, kopie->Pfad)->Bleibt(), Zeile(*vm, kopie2->Pfad)->Bleibt());
    EXPECT_NE(Zeile(*vm, kopie->Pfad)->HatGrund(), Zeile(*vm, kopie2->Pfad)->HatGrund());
    EXPECT_EQ(vm->FundZeilen().front()->Bleibt(), true) << "the kept copy comes first";
    EXPECT_EQ(qobject_cast<KopfZeile*>(vm->Zeilen()->Element(0))->Titel(), vm->FundZeilen().front()->Name());
    // The plan: the copy in Downloads goes, the newer one in Documents stays.
    ASSERT_NE(Zeile(*vm, plan->Pfad), nullptr);
    ASSERT_NE(Zeile(*vm, planDownload->Pfad), nullptr);
    EXPECT_TRUE(Zeile(*vm, plan->Pfad)->Bleibt());
    EXPECT_FALSE(Zeile(*vm, plan->Pfad)->HatGrund());
    EXPECT_FALSE(Zeile(*vm, planDownload->Pfad)->Bleibt());
    EXPECT_EQ(Zeile(*vm, planDownload->Pfad)->Grund(), QStringLiteral("liegt in Downloads"));
    EXPECT_EQ(Karte(*vm, 0)->Betrag(), QStringLiteral("7.0 MB"));
}

TEST_F(MitErgebnis, WaehrendDerArbeitKeinZweiterAuftrag) {
    auto e = std::make_shared<K::Suchergebnis>();
    auto zip = Fund("Downloads/alt.zip", 1'000'000);
    e->Downloads = {zip};
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    // Goes before vm, so a failed assertion never leaves the work waiting at its gate.
    std::optional<Schranke::Riegel> riegel;

    struct Fall {
        const char* name;
        std::function<void()> beginnen;  // starts the work and waits until it hangs at its gate
        std::function<void()> beenden;
    } faelle[] = {
        {"Suche",
         [&] {
             const int vorher = h.laufwerke->schranke.Angekommen();
             riegel = h.laufwerke->schranke.Schliessen();
             vm->Suchen()->Ausfuehren();
             ASSERT_TRUE(Warten([&] { return h.laufwerke->schranke.Angekommen() > vorher; }));
             EXPECT_TRUE(vm->IstSuchen());
         },
         [&] {
             riegel->Oeffnen();
             ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
         }},
        {"Aufräumen",
         [&] {
             vm->PapierkorbFragen()->Ausfuehren();
             ASSERT_TRUE(vm->DialogOffen());
             ASSERT_TRUE(vm->Bestaetigen()->KannAusfuehren());
             riegel = papierkorb->schranke.Schliessen();
             vm->Bestaetigen()->Ausfuehren();
             ASSERT_TRUE(Warten([&] { return papierkorb->schranke.Angekommen() == 1; }));
             EXPECT_TRUE(vm->Arbeitet());
             EXPECT_FALSE(vm->Bestaetigen()->KannAusfuehren());
             // A second click on "In den Papierkorb legen" while the first job works.
             vm->Bestaetigen()->Ausfuehren();
         },
         [&] {
             riegel->Oeffnen();
             ASSERT_TRUE(Ruhig(*vm));
         }},
    };
    for (auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Karte(*vm, 2)->Waehlen()->Ausfuehren();
        vm->AlleWaehlen()->Ausfuehren();
        ASSERT_TRUE(vm->PapierkorbFragen()->KannAusfuehren());
        f.beginnen();
        EXPECT_GT(vm->Auswahl(), 0);
        EXPECT_FALSE(vm->PapierkorbFragen()->KannAusfuehren());
        f.beenden();
    }
    // One job, one attempt, and its report is the one shown.
    EXPECT_EQ(papierkorb->versuche, 1);
    EXPECT_TRUE(vm->IstErledigt());
    EXPECT_EQ(vm->ErledigtTitel(), QStringLiteral("1.0 MB liegen jetzt im Papierkorb"));
}

TEST_F(MitErgebnis, DieCloudBestaetigungGiltNurFuerDieOffeneUebersicht) {
    auto e = std::make_shared<K::Suchergebnis>();
    auto bericht = std::const_pointer_cast<K::Fund>(Fund("Dropbox/bericht.zip", 1'000'000));
    bericht->Cloud = std::string("Dropbox");
    e->Downloads = {bericht};
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    Karte(*vm, 2)->Waehlen()->Ausfuehren();
    vm->AlleWaehlen()->Ausfuehren();
    vm->PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(vm->HatCloudWarnung());
    vm->SetzeCloudVerstanden(true);
    EXPECT_TRUE(vm->Bestaetigen()->KannAusfuehren());
    vm->DialogAbbrechen()->Ausfuehren();

    vm->PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(vm->DialogOffen());
    EXPECT_FALSE(vm->CloudVerstanden());
    EXPECT_FALSE(vm->Bestaetigen()->KannAusfuehren());
    vm->Bestaetigen()->Ausfuehren();
    ASSERT_TRUE(Ruhig(*vm));
    EXPECT_EQ(papierkorb->versuche, 0);
    EXPECT_TRUE(vm->DialogOffen());
}

// A clean-up that fails: what is gone by then leaves the result and the selection, so the
// same job is never offered again; when nothing is gone the overview stays open for a new try.
TEST_F(MitErgebnis, EinHalbFehlgeschlagenesAufraeumenBietetNichtsVerschwundenesAn) {
    struct Fall {
        const char* name;
        bool einesWeg;
    } faelle[] = {{"nichts verschoben", false}, {"eines verschoben", true}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto e = std::make_shared<K::Suchergebnis>();
        auto a = Fund(std::string("Downloads/a-") + fall.name + ".zip", 1'000'000);
        auto b = Fund(std::string("Downloads/b-") + fall.name + ".zip", 2'000'000);
        e->Downloads = {a, b};
        auto vm = Vm();
        vm->SetzeAufraeumen([a, einesWeg = fall.einesWeg](const K::BestaetigungPtr&, K::Plattform::IPapierkorb& pk,
                                                          const K::Plattform::IDateiSystem&,
                                                          const K::Schutzregeln&) -> K::AufraeumBericht {
            if (einesWeg) pk.InDenPapierkorb(a->Pfad);
            throw K::IoFehler("Datenträger getrennt");
        });
        std::vector<std::string> gemeldet;
        Befehl::BeiFehler = [&](const std::exception& ex) { gemeldet.push_back(ex.what()); };
        vm->ErgebnisUebernehmen(e, 1'000'000);
        Karte(*vm, 2)->Waehlen()->Ausfuehren();
        vm->AlleWaehlen()->Ausfuehren();
        vm->PapierkorbFragen()->Ausfuehren();
        vm->Bestaetigen()->Ausfuehren();
        ASSERT_TRUE(Warten([&] { return !vm->Arbeitet() && !gemeldet.empty(); }));
        Befehl::BeiFehler = nullptr;
        EXPECT_EQ(gemeldet, std::vector<std::string>{"Datenträger getrennt"});
        EXPECT_FALSE(vm->IstErledigt());
        if (fall.einesWeg) {
            EXPECT_FALSE(vm->DialogOffen());
            EXPECT_EQ(Zeile(*vm, a->Pfad), nullptr);
            ASSERT_NE(Zeile(*vm, b->Pfad), nullptr);
            EXPECT_FALSE(Zeile(*vm, b->Pfad)->Gewaehlt());
            EXPECT_EQ(vm->AuswahlText(), QStringLiteral("nichts"));
            EXPECT_FALSE(vm->PapierkorbFragen()->KannAusfuehren());
            EXPECT_EQ(Karte(*vm, 2)->Unter(), QStringLiteral("1 Datei"));
        } else {
            EXPECT_TRUE(vm->DialogOffen());
            EXPECT_EQ(vm->AuswahlText(), QStringLiteral("2 Einträge"));
            EXPECT_TRUE(vm->Bestaetigen()->KannAusfuehren());
            EXPECT_EQ(Karte(*vm, 2)->Unter(), QStringLiteral("2 Dateien"));
        }
    }
}

// The ages of the offers count from the view model's clock: the same finds, made today, are
// fresh ten days on and old a thousand days on.
TEST_F(MitErgebnis, AlterZaehltVonDerUhrDesModells) {
    const K::Zeitpunkt heute = K::Zeit::Jetzt();
    auto e = std::make_shared<K::Suchergebnis>();
    e->Gross = {Fund("Movies/film.mov", 200'000'000, "Filme", 0)};
    e->Downloads = {Fund("Downloads/a.zip", 1'000, "", 0)};
    e->Installer = {Fund("Documents/setup.pkg", 5'000, "", 0)};
    const struct {
        int tage;
        const char* gross;
        const char* downloads;
        size_t anzahl;
    } faelle[] = {{10, "keine gefunden", "keine gefunden", 0}, {1'000, "1 Datei", "2 Dateien", 1}};
    for (const auto& fall : faelle) {
        auto vm = Vm();
        vm->SetzeUhr([&] { return K::Zeit::PlusTage(heute, fall.tage); });
        vm->ErgebnisUebernehmen(e, 1'000'000);
        EXPECT_EQ(Karte(*vm, 1)->Unter(), QString::fromUtf8(fall.gross)) << fall.tage;
        EXPECT_EQ(Karte(*vm, 2)->Unter(), QString::fromUtf8(fall.downloads)) << fall.tage;
        EXPECT_EQ(vm->GrossListe().size(), fall.anzahl) << fall.tage;
        EXPECT_EQ(vm->DownloadListe().size(), fall.anzahl) << fall.tage;
        EXPECT_EQ(vm->InstallerListe().size(), fall.anzahl) << fall.tage;
    }
}

// Copies that share their blocks only among themselves: the area, the group's header, the total,
// the selection and the confirmation count what they free together, once; each row what the
// copy frees by itself.
TEST_F(MitErgebnis, KopienDieNurUntereinanderTeilenZaehlenZusammen) {
    auto e = std::make_shared<K::Suchergebnis>();
    auto original = Fund("Music/lied.bin", 8'000'000, "Musik");
    auto klon = [&](const std::string& rel) {
        auto f = std::make_shared<K::Fund>(*Fund(rel, 8'000'000, "Downloads", 10));
        f->IstKlon = true;
        f->Frei = 0;
        return K::FundPtr(f);
    };
    auto d = klon("Downloads/lied.bin"), d2 = klon("Downloads/lied (1).bin");
    auto g = Gruppe({{original, ""}, {d, "liegt in Downloads"}, {d2, "liegt in Downloads"}});
    K::Plattform::Teilbild bild;
    bild.Dateisystem = 1;
    bild.Geteilt = {{4096, 8'000'000}};
    for (const auto& f : {d, d2}) g->Teilung[f->Pfad] = std::make_shared<const K::Plattform::Teilbild>(bild);
    e->Duplikate = {g};

    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);
    EXPECT_EQ(Karte(*vm, 0)->Betrag(), QStringLiteral("8.0 MB"));
    EXPECT_EQ(vm->GesamtText(), QStringLiteral("8.0 MB"));
    EXPECT_EQ(qobject_cast<KopfZeile*>(vm->Zeilen()->Element(0))->Rechts(), QStringLiteral("8.0 MB"));
    EXPECT_EQ(Zeile(*vm, d->Pfad)->GroesseText(), QStringLiteral("0 Byte"));
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("2 Einträge"));
    EXPECT_EQ(vm->AuswahlBetrag(), QStringLiteral("8.0 MB"));
    EXPECT_EQ(Posten(*vm), std::vector<std::string>{"Doppelte Dateien: 2, 8.0 MB"});
    // One of them alone frees nothing: the other still holds the blocks.
    ASSERT_TRUE(Zeile(*vm, d2->Pfad)->Umschalten(false));
    EXPECT_EQ(vm->AuswahlBetrag(), QStringLiteral("0 Byte"));
}
