// The filter and threshold chips: a chip group behaves as radio buttons, and a chip change
// unticks only what its filter now hides.
#include "viewmodels/VmHilfen.h"

#include "Sortello.Kern/Einstellungen.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;
namespace K = Sortello::Kern;

namespace {

// Returns the i-th entry of a chip list cast to Wahl.
Wahl* Chip(const QList<QObject*>& liste, int i) { return qobject_cast<Wahl*>(liste.at(i)); }

// Collects the indices of the chips that are on, in list order; for a group that behaves as radio
// buttons this holds exactly one index.
std::vector<int> AnIndizes(const QList<QObject*>& liste) {
    std::vector<int> an;
    for (int i = 0; i < liste.size(); ++i)
        if (qobject_cast<Wahl*>(liste.at(i))->An()) an.push_back(i);
    return an;
}

} // namespace

// Each case below clicks one chip and runs on the state the previous case left, so their order
// matters: the last case widens a filter again, and the files unticked earlier stay unticked.
TEST_F(MitErgebnis, EinChipWaehltNurAbWasSeinFilterAusblendet) {
    auto e = std::make_shared<K::Suchergebnis>();
    auto foto = Fund("Pictures/foto.jpg", 2'000'000, "", 50);
    auto kopie = Fund("Pictures/foto Kopie.jpg", 2'000'000, "", 50);
    // Only kopie carries a reason («Kopie» im Namen), which marks it as the proposed file of the
    // group.
    e->Duplikate = {Gruppe({{foto, ""}, {kopie, "«Kopie» im Namen"}})};
    auto video = Fund("Movies/video.mov", 600'000'000, "Filme", 900);
    auto film = Fund("Downloads/film.mkv", 300'000'000, "Downloads", 900);  // large, old and a download
    auto zip = Fund("Downloads/alt.zip", 1'000'000, "Downloads", 100);
    e->Gross = {video, film};
    e->Downloads = {film, zip};
    auto vm = Vm();
    vm->ErgebnisUebernehmen(e, 1'000'000);

    // The user keeps the proposed copy and lets the kept one go instead.
    ASSERT_TRUE(Zeile(*vm, kopie->Pfad)->Umschalten(false));
    ASSERT_TRUE(Zeile(*vm, foto->Pfad)->Umschalten(true));
    // Waehlen ticks the shown files of a card; the zip is then ticked by hand so every
    // non-duplicate file starts selected.
    Karte(*vm, 1)->Waehlen()->Ausfuehren();
    vm->AlleWaehlen()->Ausfuehren();
    Karte(*vm, 2)->Waehlen()->Ausfuehren();
    ASSERT_TRUE(Zeile(*vm, zip->Pfad)->Umschalten(true));

    // Gathers the names after the last slash of whichever of the five files the current selection
    // holds.
    auto gewaehlt = [&] {
        std::set<std::string> namen;
        for (const auto& f : {foto, kopie, video, film, zip})
            if (vm->AktuelleAuswahl().IstGewaehlt(f->Pfad)) namen.insert(f->Pfad.substr(f->Pfad.rfind('/') + 1));
        return namen;
    };
    // The baseline: only the proposed copy is unticked.
    ASSERT_EQ(gewaehlt(), (std::set<std::string>{"foto.jpg", "video.mov", "film.mkv", "alt.zip"}));

    // danach is the expected selection after the click and posten the expected summary lines from
    // Posten.
    struct Fall {
        const char* klick;
        Wahl* chip;
        std::set<std::string> danach;
        std::vector<std::string> posten;
    } faelle[] = {
        {"Grösse ab 50 MB: nothing hidden", Chip(Karte(*vm, 1)->Filter1(), 0),
         {"foto.jpg", "video.mov", "film.mkv", "alt.zip"},
         {"Doppelte Dateien: 1, 2.0 MB", "Grosse, alte Dateien: 2, 900 MB", "Alte Downloads: 1, 1.0 MB"}},
        {"Grösse ab 500 MB: the film is still shown among the downloads", Chip(Karte(*vm, 1)->Filter1(), 3),
         {"foto.jpg", "video.mov", "film.mkv", "alt.zip"},
         {"Doppelte Dateien: 1, 2.0 MB", "Grosse, alte Dateien: 1, 600 MB", "Alte Downloads: 2, 301 MB"}},
        {"Grösse ab 1 GB: the video is shown nowhere", Chip(Karte(*vm, 1)->Filter1(), 4),
         {"foto.jpg", "film.mkv", "alt.zip"},
         {"Doppelte Dateien: 1, 2.0 MB", "Alte Downloads: 2, 301 MB"}},
        {"Downloads seit über 6 Monaten: the zip is hidden", Chip(Karte(*vm, 2)->Filter1(), 2),
         {"foto.jpg", "film.mkv"},
         {"Doppelte Dateien: 1, 2.0 MB", "Alte Downloads: 1, 300 MB"}},
        {"Nicht verändert seit egal: nothing hidden", Chip(Karte(*vm, 1)->Filter2(), 0),
         {"foto.jpg", "film.mkv"},
         {"Doppelte Dateien: 1, 2.0 MB", "Alte Downloads: 1, 300 MB"}},
    };
    // For Grösse ab 500 MB, the 300 MB film drops out of the large files but is still shown among
    // the downloads, so it stays ticked and the downloads line sums 300 MB + 1 MB = 301 MB. At 1
    // GB the 600 MB video is shown on no card, so it is unticked and its card leaves the summary.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klick);
        // As the view's binding writes it.
        ASSERT_TRUE(f.chip->setProperty("An", true));
        EXPECT_TRUE(f.chip->An());
        EXPECT_EQ(gewaehlt(), f.danach);
        EXPECT_EQ(Posten(*vm), f.posten);
    }
}

// Clicking the chip that is on changes nothing; clicking another moves the one chip that
// is on; clicking that one again changes nothing.
TEST_F(MitErgebnis, ChipsEinerGruppeVerhaltenSichWieRadioknoepfe) {
    // An empty result is enough here, because the chips exist without any files.
    auto vm = Vm();
    vm->ErgebnisUebernehmen(std::make_shared<K::Suchergebnis>(), 1'000'000);
    // This file is watched to tell whether a click saved the settings.
    const std::string datei = h.daten + "/Einstellungen.json";
    struct Fall {
        const char* gruppe;
        std::function<QList<QObject*>()> chips;
        std::function<int64_t()> wert;  // the setting the group stands for
        int vorher, danach;
        int64_t neuerWert;
    } faelle[] = {
        {"gross", [&] { return Karte(*vm, 1)->Filter1(); }, [&] { return vm->Einstellungen().GrossAb; }, 1, 2,
         250'000'000},
        {"alter", [&] { return Karte(*vm, 1)->Filter2(); },
         [&] { return int64_t{vm->Einstellungen().GrossAlterTage}; }, 3, 1, 90},
        {"downloads", [&] { return Karte(*vm, 2)->Filter1(); },
         [&] { return int64_t{vm->Einstellungen().DownloadsAlterTage}; }, 1, 3, 365},
        {"dup",
         [&] {
             // The duplicate thresholds are taken from the settings overlay, so it is opened
             // first; the wert lambda closes it again, so each call reopens it.
             if (!vm->EinstellungenOffen()) vm->EinstellungenZeigen()->Ausfuehren();
             return vm->DuplikatSchwellen();
         },
         [&] {
             // Read when the overlay closes.
             vm->EinstellungenSchliessen()->Ausfuehren();
             return vm->Einstellungen().DuplikateAb;
         },
         1, 0, 100'000},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.gruppe);
        // Before any click, exactly one chip of the group is on, at vorher.
        ASSERT_EQ(AnIndizes(f.chips()), std::vector<int>{f.vorher});
        const int64_t alt = f.wert();
        int meldungen = 0;
        for (QObject* o : f.chips())
            QObject::connect(qobject_cast<Wahl*>(o), &Wahl::AnGeaendert, vm.get(), [&] { ++meldungen; });

        // A second click on the chip that is on: it stays on, nothing is recomputed or saved.
        SchreibeDatei(datei, "unberuehrt");
        // A view clicking a chip that is on writes false.
        ASSERT_TRUE(Chip(f.chips(), f.vorher)->setProperty("An", false));
        EXPECT_EQ(AnIndizes(f.chips()), std::vector<int>{f.vorher});
        EXPECT_GT(meldungen, 0) << "a view that unchecked the chip is told its value again";
        EXPECT_EQ(f.wert(), alt);
        // The dup group is left out because its value is only taken when the overlay closes, and
        // wert on the line above has just closed it.
        if (std::string(f.gruppe) != "dup") {
            EXPECT_EQ(LiesDatei(datei), "unberuehrt");
        }

        // This moves the single chip that is on. In the gross group, for example, index 1 gives
        // way to index 2 and GrossAb becomes 250'000'000.
        ASSERT_TRUE(Chip(f.chips(), f.danach)->setProperty("An", true));
        EXPECT_EQ(AnIndizes(f.chips()), std::vector<int>{f.danach});
        ASSERT_TRUE(Chip(f.chips(), f.danach)->setProperty("An", false));
        EXPECT_EQ(AnIndizes(f.chips()), std::vector<int>{f.danach});
        EXPECT_EQ(f.wert(), f.neuerWert);
        // The settings loaded back from disk match the view model's, so the new value was saved.
        EXPECT_TRUE(K::Einstellungen::Laden(datei) == vm->Einstellungen());
    }
}
