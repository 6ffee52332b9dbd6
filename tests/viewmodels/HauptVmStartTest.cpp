// Construction, the readings at start, and a first search over an empty home.
#include "viewmodels/VmHilfen.h"

#include <gtest/gtest.h>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;

TEST(HauptVmStart, LiestPlatzSuchbereichUndStartetAufDenDuplikaten) {
    Heimat h;
    // Withholding full access is what makes FehltVollzugriff true below.
    h.zugriff->vollzugriff = false;
    auto vm = h.Vm();
    // Waits until the readings taken at start have settled.
    ASSERT_TRUE(Ruhig(*vm));
    EXPECT_TRUE(vm->IstStart());
    EXPECT_EQ(vm->GesamtText(), QStringLiteral("–"));
    EXPECT_EQ(vm->GesamtUnter(), QStringLiteral("Noch nicht gesucht"));
    EXPECT_EQ(vm->AuswahlText(), QStringLiteral("nichts"));
    EXPECT_EQ(vm->AuswahlBetrag(), QStringLiteral("0 Byte"));
    EXPECT_EQ(vm->PlatzText(), QStringLiteral("40.0 GB frei von 100 GB"));
    EXPECT_EQ(vm->PlatzBelegtText(), QStringLiteral("60.0 GB belegt"));
    // PlatzAnteil is a percentage: 60 GB used of 100 GB gives 60.0, not 0.6.
    EXPECT_DOUBLE_EQ(vm->PlatzAnteil(), 60.0);
    EXPECT_EQ(vm->Suchbereich(), QStringLiteral("Dein Heimordner · keine weiteren Laufwerke"));
    EXPECT_TRUE(vm->FehltVollzugriff());
    // The app starts on the first area, which is the duplicates.
    EXPECT_EQ(vm->Aktiv(), vm->Bereiche()->Element(0));
    EXPECT_TRUE(vm->IstDuplikate());
    EXPECT_EQ(vm->Version(), QStringLiteral("1.0.0"));
    EXPECT_TRUE(vm->PapierkorbVerfuegbar());
}

TEST(HauptVmStart, SucheImLeerenHeimFuehrtZumErgebnis) {
    Heimat h;
    auto vm = h.Vm();
    ASSERT_TRUE(Ruhig(*vm));
    vm->Suchen()->Ausfuehren();
    // While the search runs, a second search and the settings overlay are both disabled.
    EXPECT_TRUE(vm->IstSuchen());
    EXPECT_FALSE(vm->Suchen()->KannAusfuehren());
    EXPECT_FALSE(vm->EinstellungenZeigen()->KannAusfuehren());
    // The search finishes on its own; the test waits for that before reading the result.
    ASSERT_TRUE(Warten([&] { return !vm->SucheLaeuft(); }));
    EXPECT_TRUE(vm->IstErgebnis());
    EXPECT_TRUE(vm->HatErgebnis());
    EXPECT_EQ(vm->GesamtUnter(), QStringLiteral("können frei werden"));
    // An empty home yields no file rows, only a single note row that names the duplicate threshold
    // in use.
    EXPECT_EQ(Arten(*vm->Zeilen()), std::vector<std::string>{"HinweisZeile"});
    auto hinweis = qobject_cast<HinweisZeile*>(vm->Zeilen()->Element(0));
    ASSERT_NE(hinweis, nullptr);
    EXPECT_EQ(hinweis->Text(), QStringLiteral("Keine doppelten Dateien gefunden (ab 1.0 MB)."));
}
