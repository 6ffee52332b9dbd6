// The real folder picker, on an X server of its own without a desktop's dialogs: the toolkit's
// own picker opens above the settings, speaks German, takes the pointer and the keyboard, and
// what is chosen in it reaches the list and the settings file.
#include "FensterHilfe.h"
#include "XvfbServer.h"

#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "FlinkwerkSortello/viewmodels/ObjektListe.h"
#include "FlinkwerkSortello/viewmodels/OrdnerEintrag.h"
#include "gemeinsam/TestHilfen.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace SortelloTest;
using Sortello::App::Modelle::ObjektListe;
using Sortello::App::Modelle::OrdnerEintrag;

namespace {

// The exact paths of a folder list of the settings.
std::vector<std::string> Pfade(ObjektListe* liste) {
    std::vector<std::string> pfade;
    for (QObject* o : liste->Elemente()) pfade.push_back(static_cast<OrdnerEintrag*>(o)->Roh());
    return pfade;
}

// The real picker of this desktop: none, so the toolkit's own.
class OrdnerwahlTest : public XvfbFensterTest {
protected:
    TempOrdner& t = welt.t;

    void SetUp() override {
        XvfbFensterTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MachOrdner(t / "wahl/Privat");
        MachOrdner(t / "wahl/Projekte");
    }

    // The open picker's pop-up item, or null.
    QQuickItem* Picker() {
        auto p = Finde(Fenster()->contentItem(), [](QQuickItem* i) {
            return i->inherits("QQuickPopupItem") && i->parent() && i->parent()->inherits("QQuickFolderDialogImpl") &&
                   i->isVisible();
        });
        return p.size() == 1 ? p.first() : nullptr;
    }
    // The pop-up item of the settings overlay.
    QQuickItem* Einstellungen() {
        QQuickItem* k = Knopf(Fenster(), "Fertig");
        for (QQuickItem* i = k; i; i = i->parentItem())
            if (i->inherits("QQuickPopupItem")) return i;
        return nullptr;
    }
    // The picker's entry of a folder.
    QQuickItem* Eintrag(QQuickItem* picker, const QString& name) {
        auto e = Finde(picker, [&](QQuickItem* i) {
            return i->inherits("QQuickFileDialogDelegate") && i->property("file").toUrl().fileName() == name &&
                   Sichtbar(i);
        });
        return e.size() == 1 ? e.first() : nullptr;
    }
    void Foto(const QString& name) {
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(SORTELLO_BILDER));
        Fenster()->grabWindow().save(QStringLiteral(SORTELLO_BILDER) + "/" + name + ".png");
    }
};

TEST_F(OrdnerwahlTest, EchterPickerUeberDenEinstellungenWaehltInListeUndDatei) {
    ImOrdner hier(t / "wahl");
    ASSERT_TRUE(hier.Ok());
    QQuickWindow* w = Fenster();
    Klick("Einstellungen");
    ASSERT_TRUE(Vm().EinstellungenOffen());
    Klick("Nur bestimmte Ordner");
    ASSERT_TRUE(Vm().NurOrdnerModus());

    // The picker opens above the settings, with a veil, in German, and has the keyboard.
    Klick("Ordner hinzufügen …");
    QQuickItem* picker = nullptr;
    ASSERT_TRUE(WarteBis([&] { return (picker = Picker()) != nullptr; }));
    QQuickItem* einstellungen = Einstellungen();
    ASSERT_NE(einstellungen, nullptr);
    EXPECT_GT(picker->z(), einstellungen->z());
    EXPECT_TRUE(Bool(picker->parent(), "modal"));
    EXPECT_EQ(Text(picker->parent(), "title"), "Ordner zum Durchsuchen wählen");
    EXPECT_TRUE(Innerhalb(w->activeFocusItem(), picker));
    QQuickItem* oeffnen = Knopf(w, "Öffnen");
    ASSERT_NE(oeffnen, nullptr);
    EXPECT_TRUE(Innerhalb(oeffnen, picker));
    EXPECT_NE(Knopf(w, "Abbrechen"), nullptr);

    // The settings behind the veil take no click; a folder is chosen by the pointer.
    QQuickItem* fertig = Knopf(w, "Fertig");
    ASSERT_NE(fertig, nullptr);
    const QPointF fertigMitte = fertig->mapToScene(QPointF(fertig->width() / 2, fertig->height() / 2));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, fertigMitte.toPoint());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Vm().EinstellungenOffen());
    ASSERT_EQ(Picker(), picker);
    QQuickItem* projekte = nullptr;
    ASSERT_TRUE(WarteBis([&] { return (projekte = Eintrag(picker, "Projekte")) != nullptr; }));
    Foto("ordnerwahl-ueber-einstellungen");
    Klicke(w, projekte);
    Klicke(w, oeffnen);
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(Pfade(Vm().NurOrdnerListe()), std::vector<std::string>{t / "wahl/Projekte"});
    EXPECT_TRUE(Vm().EinstellungenOffen());
    EXPECT_TRUE(Innerhalb(w->activeFocusItem(), Einstellungen())) << "the keyboard is back in the settings";

    // Excluding: Escape closes the picker only; the second time a folder is taken.
    Klick("Ordner ausschliessen …");
    ASSERT_TRUE(WarteBis([&] { return (picker = Picker()) != nullptr; }));
    EXPECT_EQ(Text(picker->parent(), "title"), "Ordner wählen, der nie durchsucht wird");
    Taste(w, Qt::Key_Escape);
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_TRUE(Vm().EinstellungenOffen());
    EXPECT_EQ(Vm().Ausgeschlossen()->rowCount(), 0);
    Klick("Ordner ausschliessen …");
    ASSERT_TRUE(WarteBis([&] { return (picker = Picker()) != nullptr; }));
    QQuickItem* privat = nullptr;
    ASSERT_TRUE(WarteBis([&] { return (privat = Eintrag(picker, "Privat")) != nullptr; }));
    Klicke(w, privat);
    Klick("Öffnen");
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(Pfade(Vm().Ausgeschlossen()), std::vector<std::string>{t / "wahl/Privat"});
    Foto("ordnerwahl-liste");

    // "Fertig" writes both lists; they show again when the settings reopen.
    Klick("Fertig");
    ASSERT_FALSE(Vm().EinstellungenOffen());
    const std::string datei = LiesDatei(welt.daten + "/Einstellungen.json");
    EXPECT_NE(datei.find("\"NurOrdner\": [\n    \"" + t / "wahl/Projekte" + "\"\n  ]"), std::string::npos) << datei;
    EXPECT_NE(datei.find("\"Ausgeschlossen\": [\n    \"" + t / "wahl/Privat" + "\"\n  ]"), std::string::npos) << datei;
    EXPECT_EQ(QmlWarnungen().join('\n').toStdString(), "");
    Klick("Einstellungen");
    ASSERT_TRUE(Vm().EinstellungenOffen());
    EXPECT_EQ(Pfade(Vm().NurOrdnerListe()), std::vector<std::string>{t / "wahl/Projekte"});
    EXPECT_EQ(Pfade(Vm().Ausgeschlossen()), std::vector<std::string>{t / "wahl/Privat"});
}

} // namespace
