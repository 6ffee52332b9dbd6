// The real folder picker, on an X server of its own without a desktop's dialogs: the toolkit's
// own picker opens above the settings, speaks German, takes the pointer and the keyboard, and
// what is chosen in it reaches the list and the settings file.
#include "FensterHilfe.h"
#include "XvfbServer.h"

#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "FlinkwerkSortello/viewmodels/ObjektListe.h"
#include "FlinkwerkSortello/viewmodels/OrdnerEintrag.h"
#include "Sortello.Kern/Einstellungen.h"
#include "gemeinsam/TestHilfen.h"

#include <QDir>
#include <QImage>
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
    // The visible text items below wurzel.
    static QList<QQuickItem*> Texte(QQuickItem* wurzel) {
        return Finde(wurzel, [](QQuickItem* i) { return i->inherits("QQuickText") && Sichtbar(i); });
    }
    // The breadcrumb button of a folder, or null.
    QQuickItem* Kruemel(QQuickItem* picker, const QString& name) {
        auto k = Finde(picker, [&](QQuickItem* i) {
            return i->inherits("QQuickAbstractButton") && i->property("folderName").toString() == name && Sichtbar(i);
        });
        return k.size() == 1 ? k.first() : nullptr;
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

// A folder name is the disk's, not the program's: in the picker's list and its path bar it is
// plain text shown as the report shows it (control characters and bidirectional marks as "\u"
// escapes), one line high, never markup; an image a name points to is never read; and the
// folder chosen is exactly the one clicked.
TEST_F(OrdnerwahlTest, FeindlicheOrdnernamenSindKlartextUndDerGeklickteWirdGewaehlt) {
    struct Name {
        std::string ordner;
        QString gezeigt;
    };
    const Name namen[] = {
        {"harmlos", "harmlos"},
        {"<b>Fett", "<b>Fett"},
        {"<h1>Gross", "<h1>Gross"},
        {"<font color=\"#ff0000\" size=\"7\">ROT", "<font color=\"#ff0000\" size=\"7\">ROT"},
        {"<img src=\"file:bild.png\" width=9999>", "<img src=\"file:bild.png\" width=9999>"},
        {"zeile\numbruch", "zeile\\u000Aumbruch"},
        {"rechnung\xE2\x80\xAE" "fdp", "rechnung\\u202Efdp"},
        {"ersatz\xEF\xBF\xBD", QString::fromUtf8("ersatz\xEF\xBF\xBD")},
    };
    const std::string wahl = t / "wahl";
    for (const auto& n : namen) MachOrdner(wahl + "/" + n.ordner);
    // Not UTF-8, so beyond the toolkit's reach: it must not stand in for the folder named with
    // the replacement character, nor be chosen under that name.
    MachOrdner(wahl + "/ersatz\xFF");
    // Deeper down: a path bar of hostile names, and the folder that is chosen.
    const std::string innen = "Tom&Jerry\xE2\x80\xAE<i>x";
    const std::string ziel = "<font size=7>ROT\n\xE2\x81\xA6" "ende";
    const std::string gewaehlt = wahl + "/<h1>Gross/" + innen + "/" + ziel;
    MachOrdner(gewaehlt);
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(wahl + "/bild.png"));
    Oeffnungen bild(wahl + "/bild.png");
    ASSERT_TRUE(bild.Bereit());
    ImOrdner hier(wahl);
    ASSERT_TRUE(hier.Ok());
    QQuickWindow* w = Fenster();
    Klick("Einstellungen");
    Klick("Nur bestimmte Ordner");
    ASSERT_TRUE(Vm().NurOrdnerModus());
    Klick("Ordner hinzufügen …");
    QQuickItem* picker = nullptr;
    ASSERT_TRUE(WarteBis([&] { return (picker = Picker()) != nullptr; }));
    auto qname = [](const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };

    // Every row: the name as the report shows it, in plain text on one line, as high as a
    // harmless row.
    for (const auto& n : namen)
        ASSERT_TRUE(WarteBis([&] { return Eintrag(picker, qname(n.ordner)) != nullptr; })) << n.gezeigt.toStdString();
    QCoreApplication::processEvents();
    w->grabWindow();
    const qreal hoehe = Eintrag(picker, "harmlos")->height();
    EXPECT_GT(hoehe, 10);
    EXPECT_LT(hoehe, 100);
    auto pruefeZeile = [&](const std::string& ordner, const QString& gezeigt) {
        SCOPED_TRACE(gezeigt.toStdString());
        QQuickItem* zeile = Eintrag(picker, qname(ordner));
        ASSERT_NE(zeile, nullptr);
        EXPECT_EQ(zeile->height(), hoehe);
        int zeigt = 0;
        for (QQuickItem* text : Texte(zeile)) {
            EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText)) << Text(text, "text").toStdString();
            EXPECT_EQ(text->property("lineCount").toInt(), 1) << Text(text, "text").toStdString();
            EXPECT_LE(text->height(), hoehe);
            zeigt += Text(text, "text") == gezeigt;
        }
        EXPECT_EQ(zeigt, 1) << "the row shows the name as the report does";
    };
    for (const auto& n : namen) pruefeZeile(n.ordner, n.gezeigt);
    Foto("ordnerwahl-feindliche-namen");

    // Into the hostile folders: the path bar names each as it is, on buttons of one height,
    // and the open folder's button is in view.
    auto hinein = [&](const std::string& ordner, const std::string& darin) {
        QQuickItem* zeile = Eintrag(picker, qname(ordner));
        if (!zeile) return false;
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, zeile->mapToScene(QPointF(20, hoehe / 2)).toPoint());
        return WarteBis([&] { return Eintrag(picker, qname(darin)) != nullptr; });
    };
    ASSERT_TRUE(hinein("<h1>Gross", innen));
    ASSERT_TRUE(hinein(innen, ziel));
    QCoreApplication::processEvents();
    w->grabWindow();
    pruefeZeile(ziel, "<font size=7>ROT\\u000A\\u2066ende");
    QQuickItem* vorbild = Kruemel(picker, "wahl");
    ASSERT_NE(vorbild, nullptr);
    for (const auto& [name, gezeigt] : {std::pair{qname("<h1>Gross"), QString("<h1>Gross")},
                                       std::pair{qname(innen), QString("Tom&Jerry\\u202E<i>x")}}) {
        SCOPED_TRACE(gezeigt.toStdString());
        QQuickItem* kruemel = Kruemel(picker, name);
        ASSERT_NE(kruemel, nullptr);
        EXPECT_EQ(kruemel->height(), vorbild->height());
        const auto texte = Texte(kruemel);
        ASSERT_EQ(texte.size(), 1);
        EXPECT_EQ(Text(texte.first(), "text").toStdString(), gezeigt.toStdString());
        EXPECT_EQ(texte.first()->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(texte.first()->property("lineCount").toInt(), 1);
    }
    auto leisten = Finde(picker, [](QQuickItem* i) { return i->inherits("QQuickFolderBreadcrumbBar"); });
    ASSERT_EQ(leisten.size(), 1);
    QQuickItem* leiste = leisten.first();
    auto* pfad = qobject_cast<QQuickItem*>(Objekt(leiste, "contentItem"));
    ASSERT_NE(pfad, nullptr);
    auto szene = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    EXPECT_TRUE(szene(pfad).adjusted(-0.5, -0.5, 0.5, 0.5).contains(szene(Kruemel(picker, qname(innen)))))
        << "the open folder's button is in view";
    Foto("ordnerwahl-feindlicher-pfad");

    // The bar still leads up the path: by a folder's button, and by its up button.
    Klicke(w, Kruemel(picker, "<h1>Gross"));
    ASSERT_TRUE(WarteBis([&] { return Eintrag(picker, qname(innen)) != nullptr; }));
    auto* hoch = qobject_cast<QQuickItem*>(Objekt(leiste, "upButton"));
    ASSERT_NE(hoch, nullptr);
    Klicke(w, hoch);
    ASSERT_TRUE(WarteBis([&] { return Eintrag(picker, "harmlos") != nullptr; }));
    ASSERT_TRUE(hinein("<h1>Gross", innen));
    ASSERT_TRUE(hinein(innen, ziel));
    QQuickItem* zeile = Eintrag(picker, qname(ziel));
    ASSERT_NE(zeile, nullptr);

    // The folder clicked is the folder chosen, byte for byte, in the list and the file.
    Klicke(w, zeile);
    Klick("Öffnen");
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(Pfade(Vm().NurOrdnerListe()), std::vector<std::string>{gewaehlt});
    // The folder named with the replacement character is that folder, not its undecodable twin.
    Klick("Ordner ausschliessen …");
    ASSERT_TRUE(WarteBis([&] { return (picker = Picker()) != nullptr; }));
    ASSERT_TRUE(WarteBis([&] { return (zeile = Eintrag(picker, qname("ersatz\xEF\xBF\xBD"))) != nullptr; }));
    Klicke(w, zeile);
    Klick("Öffnen");
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(Pfade(Vm().Ausgeschlossen()), std::vector<std::string>{wahl + "/ersatz\xEF\xBF\xBD"});
    Klick("Fertig");
    ASSERT_FALSE(Vm().EinstellungenOffen());
    EXPECT_EQ(Sortello::Kern::Einstellungen::Laden(welt.daten + "/Einstellungen.json").NurOrdner,
              std::vector<std::string>{gewaehlt});
    EXPECT_EQ(bild.Anzahl(), 0) << "a folder name made the picker read a file";
    EXPECT_EQ(QmlWarnungen().join('\n').toStdString(), "");
}

} // namespace
