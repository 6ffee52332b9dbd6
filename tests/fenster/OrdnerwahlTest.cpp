// The real folder picker, on an X server of its own without a desktop's dialogs: the toolkit's
// own picker opens above the settings, speaks German, takes the pointer and the keyboard, and
// what is chosen in it reaches the list and the settings file.
#include "FensterHilfe.h"
#include "XvfbServer.h"

#include "FlinkwerkSortello/Marke/Dialoge.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "FlinkwerkSortello/viewmodels/ObjektListe.h"
#include "FlinkwerkSortello/viewmodels/OrdnerEintrag.h"
#include "Sortello.Kern/Einstellungen.h"
#include "gemeinsam/TestHilfen.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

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

// The mean colour of a band across the right part of an item (where a short name leaves the
// ground bare), as the window shows it.
QColor Grund(const QImage& bild, QQuickItem* item) {
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    long rot = 0, gruen = 0, blau = 0, n = 0;
    const qreal dpr = bild.devicePixelRatio();
    for (int y = int((r.center().y() - 2) * dpr); y <= int((r.center().y() + 2) * dpr); ++y)
        for (int x = int((r.right() - 60) * dpr); x < int((r.right() - 20) * dpr); ++x) {
            const QRgb p = bild.pixel(x, y);
            rot += qRed(p);
            gruen += qGreen(p);
            blau += qBlue(p);
            ++n;
        }
    return n ? QColor(int(rot / n), int(gruen / n), int(blau / n)) : QColor();
}

// How far two colours lie apart in the channel where they differ most.
int Abstand(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// A selected row must stand out to the eye: a difference of a few levels is invisible.
constexpr int kDeutlich = 48;

// The real picker of this desktop: none, so the toolkit's own. It first opens in the folder
// "wahl" of the test (the window's own start folder, the home it searches, has a test of its
// own below).
class OrdnerwahlTest : public XvfbFensterTest {
protected:
    TempOrdner& t = welt.t;

    Sortello::App::App::Bausteine Bausteine() override {
        auto b = XvfbFensterTest::Bausteine();
        b.Dialoge = [start = t / "wahl"](QQmlEngine& engine, QQuickWindow* fenster, const std::string&) {
            return std::make_shared<Sortello::App::Ansichten::Dialoge>(engine, fenster, start);
        };
        return b;
    }

    void SetUp() override {
        XvfbFensterTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        welt.OrdnerAnlegen(t / "wahl/Privat");
        welt.OrdnerAnlegen(t / "wahl/Projekte");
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
    // The picker's folder list.
    QQuickItem* Liste(QQuickItem* picker) {
        auto l = Finde(picker, [](QQuickItem* i) { return i->inherits("QQuickListView") && Sichtbar(i); });
        for (QQuickItem* i : l)
            if (!Finde(i, [](QQuickItem* e) { return e->inherits("QQuickFileDialogDelegate"); }).isEmpty()) return i;
        return nullptr;
    }
    // The picker's path bar.
    QQuickItem* Leiste(QQuickItem* picker) {
        auto l = Finde(picker, [](QQuickItem* i) { return i->inherits("QQuickFolderBreadcrumbBar"); });
        return l.size() == 1 ? l.first() : nullptr;
    }
    // The folders "ordner-01" to "ordner-40" in "wahl": more than the list shows at once.
    void VierzigOrdner() {
        for (int i = 1; i <= 40; ++i) welt.OrdnerAnlegen(t / ("wahl/ordner-" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
    }
    // Opens the picker for excluded folders from the settings.
    QQuickItem* PickerOeffnen() {
        if (!Vm().EinstellungenOffen()) Klick("Einstellungen");
        Klick("Ordner ausschliessen …");
        QQuickItem* picker = nullptr;
        return WarteBis([&] { return (picker = Picker()) != nullptr; }) ? picker : nullptr;
    }
    void Foto(const QString& name) {
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(SORTELLO_BILDER));
        Fenster()->grabWindow().save(QStringLiteral(SORTELLO_BILDER) + "/" + name + ".png");
    }
    // The pointer rests on the picker's title, over nothing that reacts to it.
    void ZeigerWeg(QQuickItem* picker) {
        for (QQuickItem* i : Texte(picker))
            if (i->inherits("QQuickText") && Text(i, "text") == Text(picker->parent(), "title")) {
                QTest::mouseMove(Fenster(), i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "the picker has no title";
    }
    // The folder the picker shows, and the folder "Öffnen" would take now.
    static std::optional<std::string> Gezeigt(QQuickItem* picker) {
        return Sortello::App::Ansichten::Dialoge::PfadAusUrl(picker->parent()->property("currentFolder").toUrl());
    }
    static std::optional<std::string> Genommen(QQuickItem* picker) {
        return Sortello::App::Ansichten::Dialoge::PfadAusUrl(picker->parent()->property("selectedFolder").toUrl());
    }
    // The rows marked as chosen.
    static QList<QQuickItem*> Gruen(QQuickItem* picker) {
        return Finde(picker, [](QQuickItem* i) {
            return i->inherits("QQuickFileDialogDelegate") && Bool(i, "highlighted") && Sichtbar(i);
        });
    }
    // The path bar's button of the open folder.
    QQuickItem* OffenerKruemel(QQuickItem* picker) {
        QQuickItem* leiste = Leiste(picker);
        QQuickItem* letzter = nullptr;
        int index = -1;
        for (QQuickItem* k : Finde(leiste, [](QQuickItem* i) {
                 return i->inherits("QQuickAbstractButton") && i->property("folderName").isValid();
             }))
            if (k->property("index").toInt() > index) {
                index = k->property("index").toInt();
                letzter = k;
            }
        return letzter;
    }
    // What the picker shows as chosen: the green row's folder, or, with no green row, the open
    // folder, whose button in the path bar is green then. Checks that this is what "Öffnen"
    // would take (and that it can), that a green row lies whole in the list's view, and
    // answers the folder.
    std::string Gewaehlt(QQuickItem* picker) {
        QCoreApplication::processEvents();
        const auto gruen = Gruen(picker);
        EXPECT_LE(gruen.size(), 1);
        QQuickItem* oeffnen = Knopf(Fenster(), "Öffnen");
        EXPECT_TRUE(oeffnen && oeffnen->isEnabled()) << "«Öffnen» can take what is chosen";
        const QImage bild = Fenster()->grabWindow();
        QQuickItem* kruemel = OffenerKruemel(picker);
        if (!kruemel) {
            ADD_FAILURE() << "no button for the open folder";
            return {};
        }
        const QColor oben = Band(bild, kruemel);
        if (gruen.isEmpty()) {
            EXPECT_LT(Abstand(oben, kLeuchtstift), 16) << "the open folder's button is green: " << oben.name().toStdString();
            EXPECT_EQ(Genommen(picker), Gezeigt(picker)) << "with no row chosen, the open folder is taken";
            return Gezeigt(picker).value_or("");
        }
        EXPECT_GE(Abstand(oben, kLeuchtstift), kDeutlich) << "a row is chosen, not the open folder";
        QQuickItem* zeile = gruen.first();
        const auto pfad = Sortello::App::Ansichten::Dialoge::PfadAusUrl(zeile->property("file").toUrl());
        EXPECT_EQ(Genommen(picker), pfad) << "«Öffnen» takes the green row";
        QQuickItem* liste = Liste(picker);
        EXPECT_TRUE(liste && Ganz(liste, zeile)) << "the green row is in view";
        return pfad.value_or("");
    }
    // Whether the item lies whole within the visible part of rahmen.
    static bool Ganz(QQuickItem* rahmen, QQuickItem* item) {
        const QRectF a = rahmen->mapRectToScene(QRectF(0, 0, rahmen->width(), rahmen->height()));
        const QRectF b = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return a.adjusted(-0.5, -0.5, 0.5, 0.5).contains(b);
    }
    // The mean colour of a band two pixels high just inside an item's top edge, across its
    // middle half: the ground of a button, above its text.
    static QColor Band(const QImage& bild, QQuickItem* item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const qreal dpr = bild.devicePixelRatio();
        long rot = 0, gruen = 0, blau = 0, n = 0;
        for (int y = int((r.top() + 2) * dpr); y < int((r.top() + 4) * dpr); ++y)
            for (int x = int((r.left() + r.width() / 4) * dpr); x < int((r.right() - r.width() / 4) * dpr); ++x) {
                const QRgb p = bild.pixel(x, y);
                rot += qRed(p);
                gruen += qGreen(p);
                blau += qBlue(p);
                ++n;
            }
        return n ? QColor(int(rot / n), int(gruen / n), int(blau / n)) : QColor();
    }
    static inline const QColor kLeuchtstift = QColor::fromRgba(0xFF7FDCA0);
};


// One turn of a mouse wheel, or a stroke on a touchpad (pixel steps in phases), at a point.
void Rad(QQuickWindow* w, QPointF wo, bool touchpad) {
    static const QPointingDevice maus("Maus", 1001, QInputDevice::DeviceType::Mouse,
                                      QPointingDevice::PointerType::Generic,
                                      QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 1, 3);
    static const QPointingDevice feld("Touchpad", 1002, QInputDevice::DeviceType::TouchPad,
                                      QPointingDevice::PointerType::Finger,
                                      QInputDevice::Capability::Position | QInputDevice::Capability::Scroll |
                                          QInputDevice::Capability::PixelScroll,
                                      2, 0);
    const QPointF global = w->mapToGlobal(wo);
    // A touchpad's strokes come in pixels, in phases, as the platform reports them.
    auto senden = [&](QPoint pixel, QPoint winkel, Qt::ScrollPhase phase) {
        QWheelEvent e(wo, global, pixel, winkel, Qt::NoButton, Qt::NoModifier, phase, false,
                      touchpad ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized,
                      touchpad ? &feld : &maus);
        // On the clock the test's pointer events run on, a little after the last of them: the
        // list reckons the speed of a turn from the time between events.
        QTest::lastMouseTimestamp += 20;
        e.setTimestamp(ulong(QTest::lastMouseTimestamp));
        QCoreApplication::sendEvent(w, &e);
    };
    if (!touchpad) {
        senden({}, {0, -120}, Qt::NoScrollPhase);
    } else {
        senden({}, {}, Qt::ScrollBegin);
        for (int i = 0; i < 4; ++i) senden({0, -20}, {0, -20}, Qt::ScrollUpdate);
        senden({}, {}, Qt::ScrollEnd);
    }
    QCoreApplication::processEvents();
}

// Types ASCII text key by key.
void Tippe(QQuickWindow* w, const std::string& text) {
    for (char c : text) QTest::keyClick(w, c);
    QCoreApplication::processEvents();
}

TEST_F(OrdnerwahlTest, EchterPickerUeberDenEinstellungenWaehltInListeUndDatei) {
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
    for (const auto& n : namen) welt.OrdnerAnlegen(wahl + "/" + n.ordner);
    // Not UTF-8, so beyond the toolkit's reach: it must not stand in for the folder named with
    // the replacement character, nor be chosen under that name.
    welt.OrdnerAnlegen(wahl + "/ersatz\xFF");
    // Deeper down: a path bar of hostile names, and the folder that is chosen.
    const std::string innen = "Tom&Jerry\xE2\x80\xAE<i>x";
    const std::string ziel = "<font size=7>ROT\n\xE2\x81\xA6" "ende";
    const std::string gewaehlt = wahl + "/<h1>Gross/" + innen + "/" + ziel;
    welt.OrdnerAnlegen(gewaehlt);
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(wahl + "/bild.png"));
    Oeffnungen bild(wahl + "/bild.png");
    ASSERT_TRUE(bild.Bereit());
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
    // The picker opens again where that choice was made; the path bar leads back.
    Klick("Ordner ausschliessen …");
    ASSERT_TRUE(WarteBis([&] { return (picker = Picker()) != nullptr; }));
    ASSERT_TRUE(WarteBis([&] { return Kruemel(picker, qname(innen)) != nullptr; }));
    Klicke(w, Kruemel(picker, "wahl"));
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

// In a long list the folder chosen by a click or by the arrow keys is marked plainly, the
// wheel and the touchpad scroll the list, and a scroll bar shows that more folders follow.
TEST_F(OrdnerwahlTest, GewaehlterOrdnerIstDeutlichUndDieListeRollt) {
    const std::string wahl = t / "wahl";
    VierzigOrdner();
    QQuickWindow* w = Fenster();
    QQuickItem* picker = PickerOeffnen();
    ASSERT_NE(picker, nullptr);
    QQuickItem* erste = nullptr;
    ASSERT_TRUE(WarteBis([&] { return (erste = Eintrag(picker, "ordner-01")) != nullptr; }));
    QQuickItem* liste = Liste(picker);
    ASSERT_NE(liste, nullptr);

    // The pointer leaves the list before each picture: what shows is the choice, not the hover.
    QQuickItem* titel = nullptr;
    for (QQuickItem* i : Texte(picker))
        if (Text(i, "text") == "Ordner wählen, der nie durchsucht wird") titel = i;
    ASSERT_NE(titel, nullptr);
    auto wegVomListe = [&] {
        QTest::mouseMove(w, titel->mapToScene(QPointF(titel->width() / 2, titel->height() / 2)).toPoint());
        QCoreApplication::processEvents();
    };
    auto pruefeMarke = [&](const QString& gewaehlt, const QString& nachbar, const char* wie) {
        SCOPED_TRACE(wie);
        wegVomListe();
        QQuickItem* zeile = Eintrag(picker, gewaehlt);
        QQuickItem* daneben = Eintrag(picker, nachbar);
        ASSERT_NE(zeile, nullptr);
        ASSERT_NE(daneben, nullptr);
        EXPECT_TRUE(Bool(zeile, "highlighted"));
        EXPECT_FALSE(Bool(daneben, "highlighted"));
        const QImage bild = w->grabWindow();
        const QColor a = Grund(bild, zeile), b = Grund(bild, daneben);
        EXPECT_GE(Abstand(a, b), kDeutlich) << "chosen " << a.name().toStdString() << ", beside it "
                                            << b.name().toStdString();
    };
    Klicke(w, Eintrag(picker, "ordner-03"));
    pruefeMarke("ordner-03", "ordner-04", "clicked");
    Foto("ordnerwahl-gewaehlt");
    Taste(w, Qt::Key_Down);
    pruefeMarke("ordner-04", "ordner-03", "arrow key");

    // More folders than fit: a scroll bar shows, also while nothing moves.
    EXPECT_GT(liste->property("contentHeight").toDouble(), liste->height());
    auto balken = Finde(picker, [](QQuickItem* i) { return i->inherits("QQuickScrollBar") && Sichtbar(i); });
    ASSERT_EQ(balken.size(), 1);
    auto* griff = qobject_cast<QQuickItem*>(Objekt(balken.first(), "contentItem"));
    ASSERT_NE(griff, nullptr);
    EXPECT_TRUE(Sichtbar(griff));
    EXPECT_GE(griff->opacity(), 0.5);
    EXPECT_GT(griff->height(), 10);
    EXPECT_LT(griff->height(), liste->height());
    EXPECT_GE(griff->width(), 4);

    // The wheel moves the list down, a touchpad stroke further; the choice stays.
    const QPointF mitte = liste->mapToScene(QPointF(liste->width() / 2, liste->height() / 2));
    for (const bool touchpad : {false, true}) {
        SCOPED_TRACE(touchpad ? "touchpad" : "wheel");
        const qreal vorher = liste->property("contentY").toDouble();
        QTest::mouseMove(w, mitte.toPoint());
        Rad(w, mitte, touchpad);
        EXPECT_TRUE(WarteBis([&] { return liste->property("contentY").toDouble() > vorher + 10; }, 10000))
            << "contentY " << liste->property("contentY").toDouble() << ", before " << vorher;
        EXPECT_TRUE(WarteBis([&] { return !Bool(liste, "moving"); }, 10000));
    }
    wegVomListe();
    Foto("ordnerwahl-gerollt");

    // The keyboard goes on as before: Tab leads from the list to "Öffnen", Return takes the
    // choice.
    int tabs = 0;
    while (Text(w->activeFocusItem(), "text") != "Öffnen" && tabs++ < 8) Taste(w, Qt::Key_Tab);
    ASSERT_EQ(Text(w->activeFocusItem(), "text").toStdString(), "Öffnen");
    Taste(w, Qt::Key_Return);
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(Pfade(Vm().Ausgeschlossen()), std::vector<std::string>{wahl + "/ordner-04"});
    EXPECT_EQ(QmlWarnungen().join('\n').toStdString(), "");
}

// The field for typing a path (Ctrl+L) holds plain text only: a path with a control character
// or a bidirectional mark is neither shown raw nor taken, and a message says why; a plain
// path is shown and, typed, leads there.
TEST_F(OrdnerwahlTest, PfadfeldZeigtUndNimmtKeineUnsichtbarenZeichen) {
    const std::string wahl = t / "wahl";
    const std::string bidi = "ordner\xE2\x80\xAEgpj.exe";
    welt.OrdnerAnlegen(wahl + "/" + bidi + "/innen");
    welt.OrdnerAnlegen(wahl + "/zeile\numbruch");
    QQuickWindow* w = Fenster();
    QQuickItem* picker = PickerOeffnen();
    ASSERT_NE(picker, nullptr);
    QQuickItem* leiste = Leiste(picker);
    ASSERT_NE(leiste, nullptr);
    auto qname = [](const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
    ASSERT_TRUE(WarteBis([&] { return Eintrag(picker, "Privat") != nullptr; }));
    auto feld = [&] { return qobject_cast<QQuickItem*>(Objekt(leiste, "textField")); };
    // The message beside the field, empty when there is none.
    auto meldung = [&] {
        for (QQuickItem* i : Texte(picker))
            if (Text(i, "text").startsWith("Dieses Feld")) return Text(i, "text");
        return QString();
    };
    auto zeigbar = [](const QString& s) { return Sortello::App::Ansichten::Ordnernamen::Sichtbar(s) == s; };

    // Ctrl+L is the window's shortcut: it needs the window to have the keyboard, as it has on
    // a desktop.
    w->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    // A plain path: shown as it is, and taken as typed.
    Taste(w, Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(feld(), nullptr);
    ASSERT_TRUE(WarteBis([&] { return Sichtbar(feld()); }));
    EXPECT_EQ(Text(feld(), "text").toStdString(), wahl);
    EXPECT_EQ(meldung(), "");

    // Typed or pasted, a control character or bidirectional mark is refused with the message.
    struct Eingabe {
        const char* wie;
        QString text;
        bool einfuegen;
    };
    const Eingabe eingaben[] = {
        {"typed RLO", QString(QChar(0x202E)), false},
        {"typed LRI", QString(QChar(0x2066)), false},
        {"typed zero-width space", QString(QChar(0x200B)), false},
        {"pasted line feed", QStringLiteral("/a\nb"), true},
        {"pasted RLO", QStringLiteral("gpj") + QChar(0x202E) + QStringLiteral("exe"), true},
    };
    for (const auto& e : eingaben) {
        SCOPED_TRACE(e.wie);
        QTest::keyClick(w, Qt::Key_End);
        const QString vorher = Text(feld(), "text");
        if (e.einfuegen) {
            QGuiApplication::clipboard()->setText(e.text);
            Taste(w, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, e.text, Qt::NoModifier);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(Text(feld(), "text").toStdString(), vorher.toStdString());
        EXPECT_TRUE(zeigbar(Text(feld(), "text")));
        EXPECT_FALSE(meldung().isEmpty());
    }
    Foto("ordnerwahl-pfadfeld-abgelehnt");
    // A plain path typed leads there; the message goes.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    Tippe(w, wahl + "/Projekte");
    EXPECT_EQ(meldung(), "");
    Taste(w, Qt::Key_Return);
    ASSERT_TRUE(WarteBis([&] { return Kruemel(picker, "Projekte") != nullptr; }));
    EXPECT_FALSE(Sichtbar(feld()));
    Klicke(w, Kruemel(picker, "wahl"));

    // The open folder's path with a bidirectional mark or a line feed: the field does not show
    // it raw; the message names it as the report does.
    for (const auto& fall : {std::pair{bidi, QString("ordner\\u202Egpj.exe")},
                             std::pair{std::string("zeile\numbruch"), QString("zeile\\u000Aumbruch")}}) {
        // Named copies: lambdas below cannot capture a structured binding under clang 14.
        const std::string& ordner = fall.first;
        const QString& gezeigt = fall.second;
        SCOPED_TRACE(gezeigt.toStdString());
        QQuickItem* zeile = nullptr;
        ASSERT_TRUE(WarteBis([&] { return (zeile = Eintrag(picker, qname(ordner))) != nullptr; }));
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, zeile->mapToScene(QPointF(20, zeile->height() / 2)).toPoint());
        ASSERT_TRUE(WarteBis([&] { return Kruemel(picker, qname(ordner)) != nullptr; }));
        Taste(w, Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(WarteBis([&] { return Sichtbar(feld()); }));
        const QString text = Text(feld(), "text");
        EXPECT_TRUE(zeigbar(text)) << text.toStdString();
        EXPECT_FALSE(text.contains(qname(ordner)));
        EXPECT_TRUE(meldung().contains(gezeigt)) << meldung().toStdString();
        if (ordner == bidi) Foto("ordnerwahl-pfadfeld-bidi");
        // Return on the empty field leaves the picker where it is.
        Taste(w, Qt::Key_Return);
        ASSERT_TRUE(WarteBis([&] { return !Sichtbar(feld()); }));
        ASSERT_EQ(Picker(), picker);
        Klicke(w, Kruemel(picker, "wahl"));
    }
    Taste(w, Qt::Key_Escape);
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(QmlWarnungen().join('\n').toStdString(), "");
}

// A button under the pointer when the picker opened shows no hover once the picker is gone
// and the pointer rests elsewhere.
TEST_F(OrdnerwahlTest, NachDemPickerSchwebtKeinKnopf) {
    QQuickWindow* w = Fenster();
    Klick("Einstellungen");
    QQuickItem* knopf = Knopf(w, "Ordner ausschliessen …");
    ASSERT_NE(knopf, nullptr);
    for (const char* schliessen : {"Abbrechen", "Escape"}) {
        SCOPED_TRACE(schliessen);
        Klicke(w, knopf);
        QQuickItem* picker = nullptr;
        ASSERT_TRUE(WarteBis([&] { return (picker = Picker()) != nullptr; }));
        QQuickItem* abbrechen = Knopf(w, "Abbrechen");
        ASSERT_NE(abbrechen, nullptr);
        const QPointF dort = abbrechen->mapToScene(QPointF(abbrechen->width() / 2, abbrechen->height() / 2));
        ASSERT_FALSE(knopf->contains(knopf->mapFromScene(dort))) << "the pointer rests beside the button";
        QTest::mouseMove(w, dort.toPoint());
        QCoreApplication::processEvents();
        if (std::string(schliessen) == "Escape")
            Taste(w, Qt::Key_Escape);
        else
            Klicke(w, abbrechen);
        ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
        EXPECT_TRUE(WarteBis([&] { return !Bool(knopf, "hovered"); }, 5000));
    }
    // The pointer back over it: hover as usual.
    QTest::mouseMove(w, knopf->mapToScene(QPointF(knopf->width() / 2, knopf->height() / 2)).toPoint());
    EXPECT_TRUE(WarteBis([&] { return Bool(knopf, "hovered"); }, 10000));
}

// "Öffnen" takes what the picker shows as chosen: the green row, or with none the open
// folder. Going up makes the folder one came from the green row, in view, whether it holds
// folders or not; inside an empty folder that folder can be taken. The chosen row stays in
// view while the arrow keys move it, and the picker opens again where the last choice was.
TEST_F(OrdnerwahlTest, OeffnenNimmtWasGewaehltAussiehtAuchNachObenUndImLeerenOrdner) {
    const std::string wahl = t / "wahl";
    auto name = [](int i) { return std::string("Ordner ") + (i < 10 ? "0" : "") + std::to_string(i); };
    for (int i = 1; i <= 62; ++i) welt.OrdnerAnlegen(wahl + "/" + name(i));
    welt.OrdnerAnlegen(wahl + "/" + name(7) + "/Innen/Tief");
    QQuickWindow* w = Fenster();
    QQuickItem* picker = PickerOeffnen();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(WarteBis([&] { return Eintrag(picker, "Ordner 01") != nullptr; }));
    QQuickItem* liste = Liste(picker);
    ASSERT_NE(liste, nullptr);
    ZeigerWeg(picker);

    // A folder opened: no row is chosen, the open folder is.
    EXPECT_EQ(Gewaehlt(picker), wahl);
    Foto("ordnerwahl-geoeffnet");

    // Down to "Ordner 50": after every key the chosen row is the next one and in view at once.
    for (int i = 1; i <= 50; ++i) {
        Taste(w, Qt::Key_Down);
        ASSERT_EQ(Gewaehlt(picker), wahl + "/" + name(i)) << "after " << i << " times down";
    }
    EXPECT_GT(liste->property("contentY").toDouble(), 0);
    Foto("ordnerwahl-pfeil-runter");

    // Return opens it; it holds no folder, and it is what "Öffnen" would take.
    Taste(w, Qt::Key_Return);
    ASSERT_TRUE(WarteBis([&] { return Gezeigt(picker) == wahl + "/" + name(50); }));
    ASSERT_TRUE(WarteBis([&] { return liste->property("count").toInt() == 0; }));
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(50));
    Foto("ordnerwahl-leerer-ordner");

    // Up: "Ordner 50" is the green row and in view, and "Öffnen" takes exactly it.
    Klicke(w, qobject_cast<QQuickItem*>(Objekt(Leiste(picker), "upButton")));
    ASSERT_TRUE(WarteBis([&] { return Gezeigt(picker) == wahl && Gruen(picker).size() == 1; }));
    ZeigerWeg(picker);
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(50));
    EXPECT_GT(liste->property("contentY").toDouble(), 0) << "scrolled to the row, not left at the top";
    Foto("ordnerwahl-hoch-aus-leerem-ordner");
    // A folder appears meanwhile before it, and goes again: the choice stays with its folder.
    welt.OrdnerAnlegen(wahl + "/" + name(0));
    ASSERT_TRUE(WarteBis([&] { return liste->property("count").toInt() == 65; }));
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(50));
    ASSERT_EQ(::rmdir((wahl + "/" + name(0)).c_str()), 0);
    ASSERT_TRUE(WarteBis([&] { return liste->property("count").toInt() == 64; }));
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(50));
    Klick("Öffnen");
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(Pfade(Vm().Ausgeschlossen()), std::vector<std::string>{wahl + "/" + name(50)});

    // Again: the picker opens where that choice was made, with it chosen and in view. The next
    // folder is opened by Return and taken from inside, empty as it is.
    picker = PickerOeffnen();
    ASSERT_NE(picker, nullptr);
    liste = Liste(picker);
    ASSERT_TRUE(WarteBis([&] { return Gruen(picker).size() == 1; }));
    ZeigerWeg(picker);
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(50));
    Foto("ordnerwahl-wieder-dort");
    Taste(w, Qt::Key_Down);
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(51));
    Taste(w, Qt::Key_Return);
    ASSERT_TRUE(WarteBis([&] { return Gezeigt(picker) == wahl + "/" + name(51); }));
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(51));
    Klick("Öffnen");
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(Pfade(Vm().Ausgeschlossen()), (std::vector<std::string>{wahl + "/" + name(50), wahl + "/" + name(51)}));

    // That choice was made inside the folder: the picker opens there again. Up, and two
    // levels up by the path bar: the folder on the way is chosen; a folder typed into the
    // path field is taken as shown.
    picker = PickerOeffnen();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(WarteBis([&] { return Gezeigt(picker) == wahl + "/" + name(51); }));
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(51));
    Klicke(w, qobject_cast<QQuickItem*>(Objekt(Leiste(picker), "upButton")));
    ASSERT_TRUE(WarteBis([&] { return Gezeigt(picker) == wahl && Gruen(picker).size() == 1; }));
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(51));
    Taste(w, Qt::Key_Home);
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(1));
    for (int i = 2; i <= 7; ++i) Taste(w, Qt::Key_Down);
    Taste(w, Qt::Key_Return);
    ASSERT_TRUE(WarteBis([&] { return Eintrag(picker, "Innen") != nullptr; }));
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(7));
    Taste(w, Qt::Key_Down);
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(7) + "/Innen");
    Taste(w, Qt::Key_Return);
    ASSERT_TRUE(WarteBis([&] { return Eintrag(picker, "Tief") != nullptr; }));
    Klicke(w, Kruemel(picker, "wahl"));
    ASSERT_TRUE(WarteBis([&] { return Gezeigt(picker) == wahl && Gruen(picker).size() == 1; }));
    ZeigerWeg(picker);
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(7));
    w->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Taste(w, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    Tippe(w, wahl + "/" + name(60));
    Taste(w, Qt::Key_Return);
    ASSERT_TRUE(WarteBis([&] { return Gezeigt(picker) == wahl + "/" + name(60); }));
    EXPECT_EQ(Gewaehlt(picker), wahl + "/" + name(60));
    Klick("Öffnen");
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(Pfade(Vm().Ausgeschlossen()).back(), wahl + "/" + name(60));
    EXPECT_EQ(QmlWarnungen().join('\n').toStdString(), "");
}

// Tab and Shift+Tab visit every control in reading order (up button, the path's folders, the
// list, "Abbrechen", "Öffnen") and come round again, each with a mark the eye sees; Home,
// End, Page Up and Page Down move the choice in the list and keep it in view.
TEST_F(OrdnerwahlTest, TabErreichtJedesBedienelementUndTastenFuehrenDurchDieListe) {
    const std::string wahl = t / "wahl";
    VierzigOrdner();
    QQuickWindow* w = Fenster();
    QQuickItem* picker = PickerOeffnen();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(WarteBis([&] { return Eintrag(picker, "ordner-01") != nullptr; }));
    QQuickItem* liste = Liste(picker);
    QQuickItem* leiste = Leiste(picker);
    ASSERT_NE(liste, nullptr);
    ASSERT_NE(leiste, nullptr);
    ZeigerWeg(picker);
    ASSERT_TRUE(Innerhalb(w->activeFocusItem(), liste)) << "the list has the keyboard when the picker opens";
    Taste(w, Qt::Key_Down);

    // The stops in reading order, from the list on.
    QList<QQuickItem*> erwartet{Knopf(w, "Abbrechen"), Knopf(w, "Öffnen"),
                                qobject_cast<QQuickItem*>(Objekt(leiste, "upButton"))};
    QStringList teile = QString::fromStdString(wahl).split('/', Qt::SkipEmptyParts);
    teile.prepend("/");
    for (const QString& teil : teile) erwartet << Kruemel(picker, teil);
    erwartet << liste;
    for (QQuickItem* i : erwartet) ASSERT_NE(i, nullptr);
    auto halt = [&] {
        QQuickItem* f = w->activeFocusItem();
        return Innerhalb(f, liste) ? liste : f;
    };
    // What each stop looks like with the keyboard, and with it elsewhere.
    auto ausschnitt = [&](const QImage& bild, QQuickItem* i) {
        const qreal dpr = bild.devicePixelRatio();
        const QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height())).adjusted(-4, -4, 4, 4);
        return bild.copy(QRectF(r.topLeft() * dpr, r.size() * dpr).toAlignedRect());
    };
    QMap<QQuickItem*, QImage> mitFokus;
    const QImage anfang = w->grabWindow();
    QImage ohneFokus;
    for (int i = 0; i < erwartet.size(); ++i) {
        Taste(w, Qt::Key_Tab);
        ASSERT_EQ(halt(), erwartet[i]) << "Tab " << i + 1 << " reached " << Text(halt(), "text").toStdString()
                                       << Text(halt(), "folderName").toStdString();
        const QImage bild = w->grabWindow();
        mitFokus[erwartet[i]] = bild;
        if (erwartet[i] == erwartet.first()) ohneFokus = bild;
        if (i == 0) Foto("ordnerwahl-fokus-abbrechen");
        if (i == 2) Foto("ordnerwahl-fokus-hoch");
        if (i == 3) Foto("ordnerwahl-fokus-pfad");
    }
    Foto("ordnerwahl-fokus-liste");
    for (QQuickItem* i : erwartet) {
        const QImage vergleich = i == erwartet.first() ? anfang : ohneFokus;
        const QImage a = ausschnitt(mitFokus[i], i), b = ausschnitt(vergleich, i);
        long anders = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) anders += Abstand(a.pixelColor(x, y), b.pixelColor(x, y)) > 40;
        EXPECT_GT(anders, 20) << "no mark shows the keyboard on " << Text(i, "text").toStdString()
                              << Text(i, "folderName").toStdString();
    }
    // Shift+Tab the same way back.
    for (int i = erwartet.size() - 2; i >= -1; --i) {
        Taste(w, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(halt(), i < 0 ? liste : erwartet[i]) << "Shift+Tab at " << i;
    }

    // The keys of the list.
    auto aktuell = [&] { return liste->property("currentIndex").toInt(); };
    auto inSicht = [&] {
        const auto g = Gruen(picker);
        return g.size() == 1 && Ganz(liste, g.first());
    };
    Taste(w, Qt::Key_End);
    EXPECT_EQ(aktuell(), 41) << "the last row (after the 40, «Privat» and «Projekte»)";
    EXPECT_EQ(Gewaehlt(picker), wahl + "/Projekte");
    EXPECT_TRUE(inSicht());
    Foto("ordnerwahl-ende");
    Taste(w, Qt::Key_PageUp);
    EXPECT_LT(aktuell(), 40);
    EXPECT_GT(aktuell(), 20);
    EXPECT_TRUE(inSicht());
    Taste(w, Qt::Key_Home);
    EXPECT_EQ(aktuell(), 0);
    EXPECT_EQ(liste->property("contentY").toDouble(), liste->property("originY").toDouble());
    EXPECT_TRUE(inSicht());
    Taste(w, Qt::Key_PageDown);
    const int seite = aktuell();
    EXPECT_GT(seite, 1);
    EXPECT_TRUE(inSicht());
    Taste(w, Qt::Key_PageDown);
    EXPECT_EQ(aktuell(), 2 * seite);
    EXPECT_TRUE(inSicht());
    Taste(w, Qt::Key_Up);
    EXPECT_EQ(aktuell(), 2 * seite - 1);
    EXPECT_TRUE(inSicht());

    // A path longer than the bar: the folder Tab reaches is in view, and once the keyboard has
    // left the path, the open folder is again.
    const std::string tief = wahl + "/" + std::string(40, 'a') + "/" + std::string(40, 'b') + "/" + std::string(40, 'c');
    welt.OrdnerAnlegen(tief);
    w->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Taste(w, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    Tippe(w, tief);
    Taste(w, Qt::Key_Return);
    ASSERT_TRUE(WarteBis([&] { return Gezeigt(picker) == tief; }));
    auto* pfad = qobject_cast<QQuickItem*>(Objekt(leiste, "contentItem"));
    ASSERT_NE(pfad, nullptr);
    QQuickItem* hoch = qobject_cast<QQuickItem*>(Objekt(leiste, "upButton"));
    for (int i = 0; i < 12 && halt() != hoch; ++i) Taste(w, Qt::Key_Tab);
    ASSERT_EQ(halt(), hoch);
    QList<QQuickItem*> kruemel;
    auto kruemelLesen = [&] {
        kruemel = Finde(leiste, [](QQuickItem* i) {
            return i->inherits("QQuickAbstractButton") && i->property("folderName").isValid();
        });
        std::sort(kruemel.begin(), kruemel.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->property("index").toInt() < b->property("index").toInt(); });
        return kruemel.size() == teile.size() + 3;
    };
    // The bar lays out the new path and moves to its end in its own time.
    ASSERT_TRUE(WarteBis(kruemelLesen, 5000)) << kruemel.size();
    EXPECT_TRUE(WarteBis([&] { return !Ganz(pfad, kruemel.first()); }, 5000)) << "the path is longer than the bar";
    for (QQuickItem* k : kruemel) {
        Taste(w, Qt::Key_Tab);
        ASSERT_EQ(halt(), k);
        EXPECT_TRUE(Ganz(pfad, k)) << Text(k, "folderName").toStdString();
        if (k == kruemel.first()) Foto("ordnerwahl-fokus-langer-pfad");
    }
    Taste(w, Qt::Key_Tab);
    ASSERT_EQ(halt(), liste);
    for (int i = 0; i < int(kruemel.size()) + 1; ++i) Taste(w, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(halt(), hoch);
    EXPECT_TRUE(WarteBis([&] { return Ganz(pfad, kruemel.last()); }, 5000)) << "the open folder is in view again";
    Taste(w, Qt::Key_Escape);
    ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
    EXPECT_EQ(QmlWarnungen().join('\n').toStdString(), "");
}

// The window's own start: the picker opens in the home the window searches, here the test
// home, also when the program was started from "/".
class OrdnerwahlImHeimTest : public XvfbFensterTest {
protected:
    QQuickItem* Picker() {
        auto p = Finde(Fenster()->contentItem(), [](QQuickItem* i) {
            return i->inherits("QQuickPopupItem") && i->parent() && i->parent()->inherits("QQuickFolderDialogImpl") &&
                   i->isVisible();
        });
        return p.size() == 1 ? p.first() : nullptr;
    }
    void Foto(const QString& name) {
        QTest::mouseMove(Fenster(), QPoint(2, 2));
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(SORTELLO_BILDER));
        Fenster()->grabWindow().save(QStringLiteral(SORTELLO_BILDER) + "/" + name + ".png");
    }
};

TEST_F(OrdnerwahlImHeimTest, OeffnetImTestheimUndDieEinstellungenZeigenIhrenRollbalken) {
    for (int i = 1; i <= 9; ++i) welt.OrdnerAnlegen(welt.heim + "/Aus " + std::to_string(i));
    ImOrdner wurzel("/");
    ASSERT_TRUE(wurzel.Ok());
    QQuickWindow* w = Fenster();
    Klick("Einstellungen");
    ASSERT_TRUE(Vm().EinstellungenOffen());

    // Nine folders excluded one after the other: the first time the picker shows the test
    // home, after that the place of the last choice with that choice marked.
    std::vector<std::string> erwartet;
    for (int i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        Klick("Ordner ausschliessen …");
        QQuickItem* picker = nullptr;
        ASSERT_TRUE(WarteBis([&] { return (picker = Picker()) != nullptr; }));
        EXPECT_EQ(Sortello::App::Ansichten::Dialoge::PfadAusUrl(picker->parent()->property("currentFolder").toUrl()),
                  welt.heim);
        QQuickItem* zeile = nullptr;
        const QString ziel = QString("Aus %1").arg(i);
        auto finde = [&](const QString& n) {
            auto e = Finde(picker, [&](QQuickItem* x) {
                return x->inherits("QQuickFileDialogDelegate") && x->property("file").toUrl().fileName() == n && Sichtbar(x);
            });
            return e.size() == 1 ? e.first() : nullptr;
        };
        if (i == 1) {
            ASSERT_TRUE(WarteBis([&] { return (zeile = finde(ziel)) != nullptr; }));
            Foto("ordnerwahl-testheim");
            Klicke(w, zeile);
        } else {
            ASSERT_TRUE(WarteBis([&] {
                zeile = finde(QString("Aus %1").arg(i - 1));
                return zeile && Bool(zeile, "highlighted");
            })) << "the last choice is marked";
            Taste(w, Qt::Key_Down);
            ASSERT_TRUE(WarteBis([&] { return (zeile = finde(ziel)) != nullptr && Bool(zeile, "highlighted"); }));
        }
        Klick("Öffnen");
        ASSERT_TRUE(WarteBis([&] { return Picker() == nullptr; }));
        erwartet.push_back(welt.heim + "/Aus " + std::to_string(i));
        ASSERT_EQ(Pfade(Vm().Ausgeschlossen()), erwartet);
    }

    // The settings card: its sections are taller than the card now; a scroll bar shows it
    // while nothing moves, "Fertig" stays in place.
    QQuickItem* fertig = Knopf(w, "Fertig");
    ASSERT_NE(fertig, nullptr);
    QQuickItem* karte = nullptr;
    for (QQuickItem* i = fertig; i; i = i->parentItem())
        if (i->inherits("QQuickPopupItem")) karte = i;
    ASSERT_NE(karte, nullptr);
    auto rolle = Finde(karte, [](QQuickItem* i) { return i->inherits("QQuickFlickable") && Sichtbar(i); });
    ASSERT_EQ(rolle.size(), 1);
    QQuickItem* flaeche = rolle.first();
    EXPECT_GT(flaeche->property("contentHeight").toDouble(), flaeche->height());
    auto pruefeBalken = [&] {
        auto balken = Finde(karte, [](QQuickItem* i) { return i->inherits("QQuickScrollBar") && Sichtbar(i); });
        ASSERT_EQ(balken.size(), 1);
        EXPECT_EQ(balken.first()->property("orientation").toInt(), int(Qt::Vertical));
        auto* griff = qobject_cast<QQuickItem*>(Objekt(balken.first(), "contentItem"));
        ASSERT_NE(griff, nullptr);
        EXPECT_TRUE(Sichtbar(griff));
        EXPECT_GE(griff->opacity(), 0.5);
        EXPECT_GE(griff->width(), 4);
        EXPECT_GT(griff->height(), 10);
        EXPECT_LT(griff->height(), flaeche->height());
    };
    auto woSuchen = [&] {
        auto t = Finde(karte, [](QQuickItem* i) { return Text(i, "text") == "Wo suchen?" && Sichtbar(i); });
        return t.size() == 1 ? t.first() : nullptr;
    };
    auto ganzInSicht = [&](QQuickItem* i) {
        const QRectF a = flaeche->mapRectToScene(QRectF(0, 0, flaeche->width(), flaeche->height()));
        const QRectF b = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        return a.adjusted(-0.5, -0.5, 0.5, 0.5).contains(b);
    };
    pruefeBalken();
    const QRectF fertigOrt = fertig->mapRectToScene(QRectF(0, 0, fertig->width(), fertig->height()));
    EXPECT_TRUE(GanzImFenster(w, fertig));
    Foto("einstellungen-neun-ausschluesse");

    // Scrolled down and closed, the card opens again at its top.
    flaeche->setProperty("contentY", flaeche->property("contentHeight").toDouble() - flaeche->height());
    QCoreApplication::processEvents();
    ASSERT_NE(woSuchen(), nullptr);
    EXPECT_FALSE(ganzInSicht(woSuchen()));
    EXPECT_EQ(fertig->mapRectToScene(QRectF(0, 0, fertig->width(), fertig->height())), fertigOrt);
    pruefeBalken();
    Foto("einstellungen-unten");
    Klick("Fertig");
    ASSERT_FALSE(Vm().EinstellungenOffen());
    Klick("Einstellungen");
    ASSERT_TRUE(Vm().EinstellungenOffen());
    QCoreApplication::processEvents();
    EXPECT_EQ(flaeche->property("contentY").toDouble(), flaeche->property("originY").toDouble());
    ASSERT_NE(woSuchen(), nullptr);
    EXPECT_TRUE(ganzInSicht(woSuchen()));
    pruefeBalken();
    Foto("einstellungen-wieder-oben");
    EXPECT_EQ(QmlWarnungen().join('\n').toStdString(), "");
}

} // namespace
