// The window binds the view models by property name only: every bound name must exist with
// exactly its mode (read-only or settable).
#include "FlinkwerkSortello/viewmodels/BereichVm.h"
#include "FlinkwerkSortello/viewmodels/DialogPosten.h"
#include "FlinkwerkSortello/viewmodels/FundZeile.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "FlinkwerkSortello/viewmodels/HinweisZeile.h"
#include "FlinkwerkSortello/viewmodels/KopfZeile.h"
#include "FlinkwerkSortello/viewmodels/OrdnerEintrag.h"
#include "FlinkwerkSortello/viewmodels/Wahl.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Sortello::App::Modelle;

namespace {

// Checks through Qt's meta-object system that every view-model class exposes exactly the
// properties a fixed contract lists, each with the expected writability and with a notify signal
// or constant flag. Vertrag builds that contract once as a table of Klasse entries, splitting
// space-separated name lists with Worte. The first test checks each listed name, then flags any
// property the class itself declares beyond the list, and sums the main view model's names. The
// second test checks the command type's property and three invokable methods by their exact
// signatures.
struct Klasse {
    // The class's static meta object, used for every lookup by name and by index.
    const QMetaObject* meta;
    std::vector<std::string> lesen;     // read-only
    std::vector<std::string> schreiben; // with a setter
};

// Splits on any run of whitespace, so the line breaks inside the literals yield no empty names;
// for example "Text Gruppe" gives {"Text", "Gruppe"}, and an empty text gives an empty list.
std::vector<std::string> Worte(const char* text) {
    std::istringstream ein(text);
    std::vector<std::string> aus;
    for (std::string w; ein >> w;) aus.push_back(w);
    return aus;
}

const std::vector<Klasse>& Vertrag() {
    // A function-local static, built on the first call only, so the returned reference stays valid
    // for every later call; an entry with {} has no names of that mode.
    static const std::vector<Klasse> v{
        {&HauptVm::staticMetaObject,
         Worte("Suchen Abbrechen VorschlagUebernehmen AlleWaehlen KeineWaehlen PapierkorbFragen DialogAbbrechen "
               "Bestaetigen ZurUebersicht PapierkorbOeffnen VollzugriffEinstellungen WebseiteOeffnen ZugriffZeigen "
               "ZugriffSchliessen EinstellungenZeigen EinstellungenSchliessen OrdnerHinzufuegen "
               "AusschliessenHinzufuegen UeberZeigen UeberSchliessen "
               "Bereiche Zeilen Uebersprungen NurOrdnerListe Ausgeschlossen LaufwerkListe "
               "AusserhalbProgramme FalscheVersion "
               "IstStart IstSuchen IstErgebnis IstErledigt HatErgebnis HatHinweis FehltVollzugriff Version Lizenzen "
               "PapierkorbVerfuegbar PapierkorbHinweis HatFundZeilen ZeigtVorschlagKnopf ZeigtAlleKnopf OhneZugriff "
               "PapierkorbInfo HatPapierkorbInfo HatCloudWarnung HatUebersprungen SuchbereichFest "
               "Zustand Vollzugriff KannBestaetigen Auswahl IstDuplikate"),
         Worte("PlatzText PlatzBelegtText GesamtText GesamtUnter StatusText AuswahlText AuswahlBetrag Phase "
               "FortschrittText OrtText Suchbereich ErledigtTitel ErledigtText DialogTitel DialogGroesse CloudWarnung "
               "PlatzAnteil Anteil AnteilBekannt HinweisWarnung DialogOffen ZugriffOffen EinstellungenOffen UeberOffen "
               "Aktiv Hinweis CloudVerstanden Arbeitet GanzerMac NurOrdnerModus DialogPostenListe DuplikatSchwellen")},
        {&BereichVm::staticMetaObject, Worte("Nummer Titel Erklaerung HatFilter1 HatFilter2"),
         Worte("Aktiv Betrag Unter Waehlen Filter1 Filter2 Filter1Titel Filter2Titel")},
        {&FundZeile::staticMetaObject,
         Worte("Name Ort GroesseText KlonText NurAnzeigen Bleibt Grund HatGrund Cloud InCloud Klon DatumText Zeigen"),
         Worte("Gewaehlt")},
        {&Wahl::staticMetaObject, Worte("Text Gruppe"), Worte("An")},
        {&LaufwerkWahl::staticMetaObject, Worte("Name Art Aenderbar"), Worte("An")},
        {&KopfZeile::staticMetaObject, Worte("Titel Unter Rechts"), {}},
        {&HinweisZeile::staticMetaObject, Worte("Text"), {}},
        {&OrdnerEintrag::staticMetaObject, Worte("Pfad Weg"), {}},
        {&DialogPosten::staticMetaObject, {}, Worte("Bereich Anzahl Groesse")},
    };
    return v;
}

} // namespace

TEST(Bindungen, JederGebundeneNameIstEineEigenschaftMitSeinemModus) {
    size_t hauptVm = 0;
    for (const auto& k : Vertrag()) {
        std::set<std::string> erwartet;
        // ASSERT_GE inside this lambda returns only from the lambda, so a missing property ends
        // the checks for that one name while the loops go on with the rest.
        auto pruefe = [&](const std::string& name, bool schreibbar) {
            SCOPED_TRACE(std::string(k.meta->className()) + "::" + name);
            // Recorded before the lookup, so a missing name is reported once here and not again by
            // the check for extra properties.
            erwartet.insert(name);
            // Returns -1 for an unknown name; the index counts inherited properties too, which is
            // why property(i) takes it as it is.
            int i = k.meta->indexOfProperty(name.c_str());
            ASSERT_GE(i, 0) << "fehlt";
            QMetaProperty p = k.meta->property(i);
            EXPECT_EQ(p.isWritable(), schreibbar);
            // A binding only follows a property that announces its changes or never changes.
            EXPECT_TRUE(p.hasNotifySignal() || p.isConstant());
        };
        for (const auto& n : k.lesen) pruefe(n, false);
        for (const auto& n : k.schreiben) pruefe(n, true);
        // Nothing beyond the list is bound (QObject's objectName aside).
        for (int i = k.meta->propertyOffset(); i < k.meta->propertyCount(); ++i)
            EXPECT_TRUE(erwartet.contains(k.meta->property(i).name()))
                << k.meta->className() << " hat zusätzlich " << k.meta->property(i).name();
        // The plain sum of both list sizes: a name listed twice would count twice here though
        // erwartet holds it once.
        if (k.meta == &HauptVm::staticMetaObject) hauptVm = k.lesen.size() + k.schreiben.size();
    }
    // 80 bound names and the five that are notified without being bound.
    EXPECT_EQ(hauptVm, 85u);
}

TEST(Bindungen, BefehleSindObjekteMitKannAusfuehrenUndAusfuehren) {
    const QMetaObject& m = Befehl::staticMetaObject;
    int p = m.indexOfProperty("KannAusfuehren");
    ASSERT_GE(p, 0);
    EXPECT_FALSE(m.property(p).isWritable());
    EXPECT_TRUE(m.property(p).hasNotifySignal());
    // indexOfMethod matches only the normalized signature, parameter types without names or
    // spaces, and finds only methods known to the meta-object system.
    EXPECT_GE(m.indexOfMethod("Ausfuehren(QVariant)"), 0);
    EXPECT_GE(FundZeile::staticMetaObject.indexOfMethod("Umschalten(bool)"), 0);
    EXPECT_GE(HauptVm::staticMetaObject.indexOfMethod("Melden(QString,bool)"), 0);
}
