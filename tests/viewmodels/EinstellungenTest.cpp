// The settings overlay, the filter chips, the folder lists and the drive switches.
#include "viewmodels/VmHilfen.h"

#include "Sortello.Kern/Einstellungen.h"

#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;
namespace K = Sortello::Kern;
using K::Plattform::LaufwerkArt;

namespace {

Wahl* Chip(const QList<QObject*>& liste, int i) { return qobject_cast<Wahl*>(liste.at(i)); }

std::vector<std::string> Pfade(const ObjektListe& liste) {
    std::vector<std::string> aus;
    for (QObject* o : liste.Elemente()) aus.push_back(qobject_cast<OrdnerEintrag*>(o)->Roh());
    return aus;
}

LaufwerkWahl* Schalter(const HauptVm& vm, const std::string& pfad) {
    for (QObject* o : vm.LaufwerkListe()->Elemente())
        if (auto s = qobject_cast<LaufwerkWahl*>(o); s->Pfad() == pfad) return s;
    return nullptr;
}

std::vector<bool> An(const QList<QObject*>& liste) {
    std::vector<bool> aus;
    for (QObject* o : liste) aus.push_back(qobject_cast<Wahl*>(o)->An());
    return aus;
}

} // namespace

TEST(Einstellungen, OeffnenAendernSchliessenUndGespeichertWiederLesen) {
    Heimat h;
    {
        std::lock_guard halt(h.laufwerke->sperre);
        h.laufwerke->liste = {
            {"/", "System", LaufwerkArt::Intern, false, "ext4", 0, 0},
            {"/mnt/netz", "Netz", LaufwerkArt::Netz, false, "nfs", 0, 0},
            {"/media/usb", "USB", LaufwerkArt::Extern, false, "vfat", 0, 0},
            {"/media/tm", "Sicherung", LaufwerkArt::TimeMachine, false, "ext4", 0, 0},
            {"/media/cd", "CD", LaufwerkArt::Extern, true, "iso9660", 0, 0},
        };
    }
    // A drive switched off earlier that is not mounted now.
    K::Einstellungen alt;
    alt.LaufwerkeAus = {"/media/weg"};
    alt.Speichern(h.daten + "/Einstellungen.json");

    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    ASSERT_TRUE(vm->EinstellungenZeigen()->KannAusfuehren());
    vm->EinstellungenZeigen()->Ausfuehren();
    EXPECT_TRUE(vm->EinstellungenOffen());
    EXPECT_TRUE(vm->GanzerMac());
    ASSERT_TRUE(Ruhig(*vm));
    ASSERT_EQ(vm->LaufwerkListe()->Anzahl(), 5);
    struct Erwartung {
        std::string pfad;
        const char* art;
        bool an, aenderbar;
    };
    for (const auto& e : std::vector<Erwartung>{
             {"/", "Dein Heimordner", true, false},
             {"/mnt/netz", "Netzlaufwerk: nur, wenn du es einschaltest", false, true},
             {"/media/usb", "Angeschlossenes Laufwerk", true, true},
             {"/media/tm", "Time Machine: wird nie durchsucht", false, false},
             {"/media/cd", "Nur lesbar: hier kann nichts frei werden", false, false},
         }) {
        SCOPED_TRACE(e.pfad);
        auto s = Schalter(*vm, e.pfad);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Art(), QString::fromUtf8(e.art));
        EXPECT_EQ(s->An(), e.an);
        EXPECT_EQ(s->Aenderbar(), e.aenderbar);
    }
    Schalter(*vm, "/mnt/netz")->SetzeAn(true);
    Schalter(*vm, "/media/usb")->SetzeAn(false);

    // The duplicate threshold: exactly one chip is on, the view model turns the others off.
    EXPECT_EQ(An(vm->DuplikatSchwellen()), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Chip(vm->DuplikatSchwellen(), 2)->Text(), QStringLiteral("ab 10 MB"));
    Chip(vm->DuplikatSchwellen(), 2)->setProperty("An", true);
    EXPECT_EQ(An(vm->DuplikatSchwellen()), (std::vector<bool>{false, false, true}));

    // Excluded folders: added once, refused with a reason when not usable, removed by Weg.
    h.dialoge->antworten = {h.heim + "/Documents", h.heim + "/Documents", h.heim + "/documents", std::string("relativ"),
                            std::string("  "), std::string("/ungültig\xff"), std::nullopt, h.heim + "/Music"};
    for (int i = 0; i < 8; ++i) vm->AusschliessenHinzufuegen()->Ausfuehren();
    EXPECT_EQ(h.dialoge->titel.front(), "Ordner wählen, der nie durchsucht wird");
    EXPECT_EQ(Pfade(*vm->Ausgeschlossen()),
              (std::vector<std::string>{h.heim + "/Documents", h.heim + "/documents", h.heim + "/Music"}));
    qobject_cast<OrdnerEintrag*>(vm->Ausgeschlossen()->Element(1))->Weg()->Ausfuehren();
    EXPECT_EQ(Pfade(*vm->Ausgeschlossen()), (std::vector<std::string>{h.heim + "/Documents", h.heim + "/Music"}));

    // Folders to search are kept in the list but not used in whole-computer mode.
    h.dialoge->antworten = {h.heim + "/Pictures"};
    vm->OrdnerHinzufuegen()->Ausfuehren();
    EXPECT_EQ(Pfade(*vm->NurOrdnerListe()), std::vector<std::string>{h.heim + "/Pictures"});

    vm->EinstellungenSchliessen()->Ausfuehren();
    EXPECT_FALSE(vm->EinstellungenOffen());
    ASSERT_TRUE(Ruhig(*vm));

    K::Einstellungen gelesen = K::Einstellungen::Laden(h.daten + "/Einstellungen.json");
    EXPECT_EQ(gelesen.DuplikateAb, 10'000'000);
    EXPECT_EQ(gelesen.Ausgeschlossen, (std::vector<std::string>{h.heim + "/Documents", h.heim + "/Music"}));
    EXPECT_TRUE(gelesen.NurOrdner.empty());
    EXPECT_EQ(gelesen.Netzlaufwerke, std::vector<std::string>{"/mnt/netz"});
    EXPECT_EQ(gelesen.LaufwerkeAus, (std::vector<std::string>{"/media/weg", "/media/usb"}));
    EXPECT_EQ(gelesen, vm->Einstellungen());
    EXPECT_TRUE(vm->Schutzregeln()->IstAusgeschlossen(h.heim + "/Music/x.mp3"));
    EXPECT_TRUE(vm->Suchbereich().contains(QStringLiteral("2 Ordner ausgeschlossen")));

    // Reopening shows the stored state again.
    vm->EinstellungenZeigen()->Ausfuehren();
    EXPECT_TRUE(vm->GanzerMac());
    EXPECT_TRUE(Pfade(*vm->NurOrdnerListe()).empty());
    EXPECT_EQ(An(vm->DuplikatSchwellen()), (std::vector<bool>{false, false, true}));
    vm->SetzeNurOrdnerModus(true);
    EXPECT_FALSE(vm->GanzerMac());
    vm->EinstellungenSchliessen()->Ausfuehren();
    ASSERT_TRUE(Ruhig(*vm));
}

TEST(Einstellungen, UngueltigeOrdnerWerdenMitGrundAbgelehnt) {
    Heimat h;
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    vm->EinstellungenZeigen()->Ausfuehren();
    struct Fall {
        std::string pfad;
        const char* meldung;
    };
    for (const auto& f : std::vector<Fall>{
             {"", "Ein Ordner ohne Namen kann nicht in die Liste."},
             {" \t", "Ein Ordner ohne Namen kann nicht in die Liste."},
             {"Dokumente", "Nur ein vollständiger Ordnerpfad (beginnend mit «/») kann in die Liste."},
             {"/a\xc3", "Dieser Ordnername enthält Zeichen, die die Einstellungen nicht speichern können."},
         }) {
        SCOPED_TRACE(f.pfad);
        h.dialoge->antworten = {f.pfad};
        vm->OrdnerHinzufuegen()->Ausfuehren();
        EXPECT_EQ(vm->NurOrdnerListe()->Anzahl(), 0);
        EXPECT_EQ(vm->Hinweis(), QString::fromUtf8(f.meldung));
        EXPECT_TRUE(vm->HinweisWarnung());
    }
}

TEST(Einstellungen, SpaeteAntwortDesOrdnerwaehlersNachDemEndeTutNichts) {
    Heimat h;
    h.dialoge->spaeter = true;
    h.dialoge->antworten = {h.heim};
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    vm->OrdnerHinzufuegen()->Ausfuehren();
    vm.reset();
    Laufen(std::chrono::milliseconds(50));
    SUCCEED();
}

TEST(Einstellungen, FilterchipFiltertNeuSpeichertUndWaehltNichtMehrAngebotenesAb) {
    Heimat h;
    // Two large files: one old, one a few days old.
    BelegteDatei(h.heim + "/Movies/alt.mov", 120'000'000);
    SetzeGeaendert(h.heim + "/Movies/alt.mov", K::Zeit::Sekunden(K::Zeit::Jetzt()) - 800 * 86'400);
    BelegteDatei(h.heim + "/Movies/neu.mov", 130'000'000);
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    auto karte = qobject_cast<BereichVm*>(vm->Bereiche()->Element(1));
    EXPECT_EQ(karte->Filter2Titel(), QStringLiteral("Nicht verändert seit"));
    EXPECT_EQ(An(karte->Filter2()), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(karte->Unter(), QStringLiteral("1 Datei"));

    // "egal": the new file is offered too, without a new search, and the file is written.
    Chip(karte->Filter2(), 0)->SetzeAn(true);
    EXPECT_EQ(An(karte->Filter2()), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(karte->Unter(), QStringLiteral("2 Dateien"));
    EXPECT_EQ(K::Einstellungen::Laden(h.daten + "/Einstellungen.json").GrossAlterTage, 0);

    // Both ticked in area 1, then "2 Jahren": the new one is no longer offered and is unticked.
    karte->Waehlen()->Ausfuehren();
    vm->AlleWaehlen()->Ausfuehren();
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("2 Einträge"));
    Chip(karte->Filter2(), 4)->SetzeAn(true);
    EXPECT_EQ(karte->Unter(), QStringLiteral("1 Datei"));
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("1 Eintrag"));
    EXPECT_TRUE(vm->AktuelleAuswahl().IstGewaehlt(h.heim + "/Movies/alt.mov"));

    // A chip is not switched off by a click on itself.
    Chip(karte->Filter2(), 4)->SetzeAn(false);
    EXPECT_EQ(An(karte->Filter2()), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(karte->Unter(), QStringLiteral("1 Datei"));
    EXPECT_EQ(K::Einstellungen::Laden(h.daten + "/Einstellungen.json").GrossAlterTage, 730);
}

TEST(Einstellungen, MisslungenesSpeichernSchliesstUndMeldetDenFehler) {
    Heimat h;
    // A folder where the settings file belongs: no write can replace it, also as root.
    MachOrdner(h.daten + "/Einstellungen.json");
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    std::vector<std::string> fehler;
    Befehl::BeiFehler = [&](const std::exception& e) { fehler.push_back(e.what()); };
    vm->EinstellungenZeigen()->Ausfuehren();
    vm->EinstellungenSchliessen()->Ausfuehren();
    EXPECT_FALSE(vm->EinstellungenOffen());
    ASSERT_EQ(fehler.size(), 1u);
    EXPECT_NE(vm->Hinweis(), QStringLiteral("Gespeichert. Die neuen Einstellungen gelten ab der nächsten Suche."));
    // The chips' saves fail as well, but only into the log.
    auto karte = qobject_cast<BereichVm*>(vm->Bereiche()->Element(1));
    Chip(karte->Filter1(), 0)->SetzeAn(true);
    EXPECT_EQ(vm->Einstellungen().GrossAb, 50'000'000);
    EXPECT_EQ(fehler.size(), 1u);
    Befehl::BeiFehler = nullptr;
    EXPECT_TRUE(LiesDatei(Protokoll()).find("[Einstellungen]") != std::string::npos);
}

// Settings that cannot be used give the defaults, but never without a word: the status bar
// and the error log say so. A link to the user's own settings elsewhere is simply read.
TEST(Einstellungen, UnbrauchbareEinstellungsdateiWirdGemeldet) {
    Heimat h;
    const std::string datei = h.daten + "/Einstellungen.json";
    SchreibeDatei(datei, "{\"Ausgeschlossen\": [\"/home/anna/Geheim\"],}");
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    const std::string text = "Die Einstellungsdatei «" + datei +
                             "» ist keine gültige Einstellungsdatei. Es gelten die Standardwerte; beim nächsten "
                             "Speichern wird sie mit der Endung «.defekt» aufbewahrt.";
    EXPECT_EQ(vm->Hinweis(), QString::fromStdString(text));
    EXPECT_TRUE(vm->HinweisWarnung());
    EXPECT_NE(LiesDatei(Protokoll()).find("[Einstellungen] IoFehler: " + text + "\n\n"), std::string::npos);
    vm.reset();

    K::Einstellungen eigene;
    eigene.Ausgeschlossen = {h.heim + "/Geheim"};
    eigene.Speichern(h.temp / "eigene.json");
    ASSERT_EQ(::unlink(datei.c_str()), 0);
    ASSERT_EQ(::symlink((h.temp / "eigene.json").c_str(), datei.c_str()), 0);
    vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    EXPECT_EQ(vm->Einstellungen(), eigene);
    EXPECT_FALSE(vm->HatHinweis());
}

// Two windows on one data folder: an exclusion one of them saves survives the other's
// "Fertig" and chip changes, and so does a removal, whichever window saves later.
TEST(Einstellungen, ZweiFensterVerlierenKeinenAusschluss) {
    Heimat h;
    const std::string datei = h.daten + "/Einstellungen.json";
    const std::string geheim = h.heim + "/Geheim";
    auto zwei = h.Vm();
    ASSERT_TRUE(Ruhig(*zwei));
    // The second window's settings are open before the first saves.
    zwei->EinstellungenZeigen()->Ausfuehren();
    ASSERT_TRUE(Ruhig(*zwei));

    auto eins = h.Vm();
    ASSERT_TRUE(Ruhig(*eins));
    eins->EinstellungenZeigen()->Ausfuehren();
    h.dialoge->antworten = {geheim};
    eins->AusschliessenHinzufuegen()->Ausfuehren();
    eins->EinstellungenSchliessen()->Ausfuehren();
    ASSERT_EQ(K::Einstellungen::Laden(datei).Ausgeschlossen, std::vector<std::string>{geheim});

    zwei->EinstellungenSchliessen()->Ausfuehren();
    ASSERT_TRUE(Ruhig(*zwei));
    EXPECT_EQ(K::Einstellungen::Laden(datei).Ausgeschlossen, std::vector<std::string>{geheim});
    EXPECT_TRUE(zwei->Schutzregeln()->IstAusgeschlossen(geheim + "/x.mov"));
    EXPECT_TRUE(zwei->Suchbereich().contains(QStringLiteral("1 Ordner ausgeschlossen")));
    auto grossZwei = qobject_cast<BereichVm*>(zwei->Bereiche()->Element(1));
    Chip(grossZwei->Filter1(), 0)->SetzeAn(true);
    K::Einstellungen gespeichert = K::Einstellungen::Laden(datei);
    EXPECT_EQ(gespeichert.Ausgeschlossen, std::vector<std::string>{geheim});
    EXPECT_EQ(gespeichert.GrossAb, 50'000'000);

    // The first window's chip keeps the second's choice, and its chips show it.
    auto grossEins = qobject_cast<BereichVm*>(eins->Bereiche()->Element(1));
    Chip(grossEins->Filter2(), 0)->SetzeAn(true);
    gespeichert = K::Einstellungen::Laden(datei);
    EXPECT_EQ(gespeichert.GrossAb, 50'000'000);
    EXPECT_EQ(gespeichert.GrossAlterTage, 0);
    EXPECT_EQ(An(grossEins->Filter1()), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(eins->Einstellungen(), gespeichert);

    // The second window removes the exclusion; the first, which still had it, saves later.
    zwei->EinstellungenZeigen()->Ausfuehren();
    ASSERT_EQ(Pfade(*zwei->Ausgeschlossen()), std::vector<std::string>{geheim});
    qobject_cast<OrdnerEintrag*>(zwei->Ausgeschlossen()->Element(0))->Weg()->Ausfuehren();
    zwei->EinstellungenSchliessen()->Ausfuehren();
    ASSERT_TRUE(K::Einstellungen::Laden(datei).Ausgeschlossen.empty());
    ASSERT_TRUE(eins->Schutzregeln()->IstAusgeschlossen(geheim + "/x.mov"));
    Chip(grossEins->Filter2(), 4)->SetzeAn(true);
    gespeichert = K::Einstellungen::Laden(datei);
    EXPECT_TRUE(gespeichert.Ausgeschlossen.empty());
    EXPECT_EQ(gespeichert.GrossAlterTage, 730);
    EXPECT_FALSE(eins->Schutzregeln()->IstAusgeschlossen(geheim + "/x.mov"));
    ASSERT_TRUE(Ruhig(*eins));
    ASSERT_TRUE(Ruhig(*zwei));
}

// A hand edit between opening the window and saving is read first: the settings overlay
// shows it, and neither "Fertig" nor a chip writes the old copy back.
TEST(Einstellungen, HandAenderungUeberlebtChipUndFertig) {
    Heimat h;
    const std::string datei = h.daten + "/Einstellungen.json";
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));

    SchreibeDatei(datei, "{\"Ausgeschlossen\": [\"" + h.heim + "/Privat\"]}");
    auto karte = qobject_cast<BereichVm*>(vm->Bereiche()->Element(2));
    Chip(karte->Filter1(), 0)->SetzeAn(true);
    K::Einstellungen gespeichert = K::Einstellungen::Laden(datei);
    EXPECT_EQ(gespeichert.Ausgeschlossen, std::vector<std::string>{h.heim + "/Privat"});
    EXPECT_EQ(gespeichert.DownloadsAlterTage, 30);

    // Another edit while the overlay is open: "Fertig" keeps it beside the user's own change.
    SchreibeDatei(datei, "{\"Ausgeschlossen\": [\"" + h.heim + "/Privat\", \"" + h.heim + "/Steuern\"]}");
    vm->EinstellungenZeigen()->Ausfuehren();
    EXPECT_EQ(Pfade(*vm->Ausgeschlossen()), (std::vector<std::string>{h.heim + "/Privat", h.heim + "/Steuern"}));
    SchreibeDatei(datei, "{\"Ausgeschlossen\": [\"" + h.heim + "/Privat\", \"" + h.heim + "/Steuern\", \"" + h.heim +
                             "/Arbeit\"], \"DownloadsAlterTage\": 30}");
    h.dialoge->antworten = {h.heim + "/Fotos"};
    vm->AusschliessenHinzufuegen()->Ausfuehren();
    vm->EinstellungenSchliessen()->Ausfuehren();
    gespeichert = K::Einstellungen::Laden(datei);
    EXPECT_EQ(gespeichert.Ausgeschlossen, (std::vector<std::string>{h.heim + "/Privat", h.heim + "/Steuern",
                                                                    h.heim + "/Arbeit", h.heim + "/Fotos"}));
    EXPECT_EQ(gespeichert.DownloadsAlterTage, 30);
    EXPECT_EQ(vm->Einstellungen(), gespeichert);
    EXPECT_TRUE(vm->Schutzregeln()->IstAusgeschlossen(h.heim + "/Arbeit/a.txt"));
    ASSERT_TRUE(Ruhig(*vm));
    EXPECT_TRUE(vm->Suchbereich().contains(QStringLiteral("4 Ordner ausgeschlossen")));
}

// What the window writes it reads back: 2,000 long exclusions of characters the file escapes,
// and a list the window fills to the last entry the file can take; one more is refused.
TEST(Einstellungen, GeschriebeneEinstellungenLadenWiederGanz) {
    Heimat h;
    const std::string datei = h.daten + "/Einstellungen.json";
    K::Einstellungen viele;
    for (int i = 0; i < 2000; ++i) {
        std::string p = h.heim + "/Ablage/Übersicht " + std::to_string(i) + "/";
        for (int k = 0; k < 12; ++k) p += "Größe ä€😀+<&'";
        viele.Ausgeschlossen.push_back(p);
    }
    viele.Speichern(datei);
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    EXPECT_FALSE(vm->HatHinweis()) << vm->Hinweis().toStdString();
    EXPECT_EQ(vm->Einstellungen().Ausgeschlossen.size(), 2000u);
    vm->EinstellungenZeigen()->Ausfuehren();
    h.dialoge->antworten = {h.heim + "/Noch einer ä"};
    vm->AusschliessenHinzufuegen()->Ausfuehren();
    vm->EinstellungenSchliessen()->Ausfuehren();
    ASSERT_TRUE(Ruhig(*vm));
    vm.reset();
    vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    EXPECT_FALSE(vm->HatHinweis()) << vm->Hinweis().toStdString();
    ASSERT_EQ(vm->Einstellungen().Ausgeschlossen.size(), 2001u);
    EXPECT_EQ(vm->Einstellungen().Ausgeschlossen.back(), h.heim + "/Noch einer ä");

    // Folders as long as Linux allows, each character escaped, up to what the file can take.
    K::Einstellungen voll;
    auto langerPfad = [&](size_t i) {
        std::string p = h.heim + "/" + std::to_string(i) + "/";
        p.resize(PATH_MAX - 1, '+');
        return p;
    };
    for (size_t i = 0;; ++i) {
        voll.Ausgeschlossen.push_back(langerPfad(i));
        if (i >= 150 && !voll.PasstInDatei()) break;
    }
    voll.Ausgeschlossen.pop_back();
    voll.Speichern(datei);
    vm.reset();
    vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    vm->EinstellungenZeigen()->Ausfuehren();
    const int vorher = vm->Ausgeschlossen()->Anzahl();
    ASSERT_EQ(vorher, static_cast<int>(voll.Ausgeschlossen.size()));
    h.dialoge->antworten = {langerPfad(999)};
    vm->OrdnerHinzufuegen()->Ausfuehren();
    EXPECT_EQ(vm->NurOrdnerListe()->Anzahl(), 0);
    EXPECT_EQ(vm->Hinweis(),
              QStringLiteral("Mehr Ordner passen nicht in die Einstellungen. Entferne zuerst andere aus den Listen."));
    EXPECT_TRUE(vm->HinweisWarnung());
    vm->EinstellungenSchliessen()->Ausfuehren();
    ASSERT_TRUE(Ruhig(*vm));
    std::optional<std::string> problem;
    EXPECT_EQ(K::Einstellungen::Laden(datei, &problem).Ausgeschlossen, voll.Ausgeschlossen);
    EXPECT_EQ(problem, std::nullopt);
}

// A search takes the settings as stored now: a folder another window excluded is not offered.
TEST(Einstellungen, SucheNimmtDenAusschlussEinesAnderenFensters) {
    Heimat h;
    SchreibeDatei(h.heim + "/Movies/alt.mov", "");
    ASSERT_EQ(::truncate((h.heim + "/Movies/alt.mov").c_str(), 120'000'000), 0);
    SetzeGeaendert(h.heim + "/Movies/alt.mov", K::Zeit::Sekunden(K::Zeit::Jetzt()) - 800 * 86'400);
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    K::Einstellungen anderes;
    anderes.Ausgeschlossen = {h.heim + "/Movies"};
    anderes.Speichern(h.daten + "/Einstellungen.json");

    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    EXPECT_EQ(qobject_cast<BereichVm*>(vm->Bereiche()->Element(1))->Unter(), QStringLiteral("keine gefunden"));
    EXPECT_TRUE(vm->Schutzregeln()->IstAusgeschlossen(h.heim + "/Movies/alt.mov"));
    EXPECT_EQ(vm->Einstellungen(), anderes);
    ASSERT_TRUE(Ruhig(*vm));
}

// A hand edit that breaks the file while the window is open: the next save keeps it aside and
// says so in the status bar and the error log, as the start does for such a file.
TEST(Einstellungen, SpeichernLegtKaputteDateiMitMeldungBeiseite) {
    Heimat h;
    const std::string datei = h.daten + "/Einstellungen.json";
    K::Einstellungen start;
    start.Ausgeschlossen = {h.heim + "/Geheim"};
    start.Speichern(datei);
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    ASSERT_FALSE(vm->HatHinweis());
    vm->Suchen()->Ausfuehren();
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    const std::string kaputt = "{\"Ausgeschlossen\": [\"" + h.heim + "/Geheim\", \"" + h.heim + "/Neu\"],}";
    SchreibeDatei(datei, kaputt);

    vm->EinstellungenZeigen()->Ausfuehren();
    vm->EinstellungenSchliessen()->Ausfuehren();
    const std::string text = "Die Einstellungsdatei «" + datei +
                             "» ist keine gültige Einstellungsdatei. Sie ist jetzt als «" + datei +
                             ".defekt» aufbewahrt; gespeichert sind die Einstellungen dieses Fensters.";
    EXPECT_EQ(vm->Hinweis(), QString::fromStdString(text));
    EXPECT_TRUE(vm->HinweisWarnung());
    EXPECT_NE(LiesDatei(Protokoll()).find("[Einstellungen] IoFehler: " + text + "\n\n"), std::string::npos);
    EXPECT_EQ(LiesDatei(datei + ".defekt"), kaputt);
    EXPECT_EQ(K::Einstellungen::Laden(datei), start);

    // A chip's save over another broken file says so as well.
    SchreibeDatei(datei, "kaputt");
    auto karte = qobject_cast<BereichVm*>(vm->Bereiche()->Element(1));
    Chip(karte->Filter1(), 0)->SetzeAn(true);
    EXPECT_TRUE(vm->Hinweis().contains(QString::fromStdString(datei + ".defekt.2")));
    EXPECT_EQ(LiesDatei(datei + ".defekt.2"), "kaputt");
    EXPECT_EQ(K::Einstellungen::Laden(datei).GrossAb, 50'000'000);
    ASSERT_TRUE(Ruhig(*vm));
}

// An editor has just emptied the file, or moved it away, when a search starts: the search
// keeps the exclusions this window knows, and so does a chip saved then.
TEST(Einstellungen, SucheUeberGeleerterDateiBehaeltDieAusschluesse) {
    Heimat h;
    SchreibeDatei(h.heim + "/Movies/alt.mov", "");
    ASSERT_EQ(::truncate((h.heim + "/Movies/alt.mov").c_str(), 120'000'000), 0);
    SetzeGeaendert(h.heim + "/Movies/alt.mov", K::Zeit::Sekunden(K::Zeit::Jetzt()) - 800 * 86'400);
    const std::string datei = h.daten + "/Einstellungen.json";
    K::Einstellungen start;
    start.Ausgeschlossen = {h.heim + "/Movies"};
    start.GrossAb = 50'000'000;
    struct Fall {
        const char* wie;
        std::function<void()> aendern;
    } faelle[] = {
        {"geleert", [&] { ASSERT_EQ(::truncate(datei.c_str(), 0), 0); }},
        {"weggeschoben", [&] { ASSERT_EQ(::rename(datei.c_str(), (datei + "~").c_str()), 0); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wie);
        start.Speichern(datei);
        auto vm = h.Vm();
        ASSERT_TRUE(Ruhig(*vm));
        f.aendern();
        vm->Suchen()->Ausfuehren();
        ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
        EXPECT_EQ(qobject_cast<BereichVm*>(vm->Bereiche()->Element(1))->Unter(), QStringLiteral("keine gefunden"));
        EXPECT_TRUE(vm->Schutzregeln()->IstAusgeschlossen(h.heim + "/Movies/alt.mov"));
        EXPECT_EQ(vm->Einstellungen(), start);

        auto karte = qobject_cast<BereichVm*>(vm->Bereiche()->Element(2));
        Chip(karte->Filter1(), 0)->SetzeAn(true);
        K::Einstellungen erwartet = start;
        erwartet.DownloadsAlterTage = 30;
        EXPECT_EQ(K::Einstellungen::Laden(datei), erwartet);
        ASSERT_TRUE(Ruhig(*vm));
    }
}
