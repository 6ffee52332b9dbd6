// The brand rules where two of them meet, rendered offscreen and read at known pixels.
#include "QmlHilfe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SortelloTest;

namespace {

// Reference colours as ARGB. The opaque ones are compared directly; the translucent ones only
// after Ueber lays them over Mint, the window's ground.
const QColor Mint = QColor::fromRgba(0xFFEEF8F1);
const QColor Tinte = QColor::fromRgba(0xFF161514);
const QColor Leuchtstift = QColor::fromRgba(0xFF7FDCA0);
// The alphas 0x2E, 0x59 and 0x0F here and below are 46, 89 and 15 of 255, about 18 %, 35 % and 6 %
// coverage.
const QColor GruenSanft = QColor::fromRgba(0x2E1A8A55);
const QColor LeuchtstiftSanft = QColor::fromRgba(0x597FDCA0);
const QColor Flaeche = QColor::fromRgba(0x0F161514);
const QColor Weiss = QColor::fromRgba(0xFFFFFFFF);

// Expected colour of an item drawn at reduced opacity on the mint window. The colour's own alpha
// is multiplied by the opacity, then the result is laid over Mint. For example, Tinte at 0.35 goes
// from alpha 1.0 to 0.35 before blending.
QColor Deckend(QColor farbe, double deckkraft) {
    farbe.setAlphaF(farbe.alphaF() * deckkraft);
    return Ueber(Mint, farbe);
}

// Pointer state for a case: away, hovering at the item's centre, or pressed there.
enum class Zustand { Normal, Ueber, Gedrueckt };

// One rendered case: the QML fragment, the pointer state, the pixel to read and the colour
// expected there.
struct Fall {
    const char* name;
    const char* qml;  // one item at 0,0 of a mint window
    Zustand zustand;
    QPoint punkt;  // where to read
    QColor erwartet;
};

// Loads the fragment into a 300×120 window, applies the pointer state and returns the colour at
// the case's pixel. A failed load returns a default QColor instead.
QColor Lies(const Fall& f) {
    auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\n%1\n").arg(QLatin1String(f.qml)), 300, 120);
    if (!item) return {};
    // Because the item stands at 0,0, its own centre is also its scene position, e.g. (60, 20) for
    // a 120×40 button.
    const QPointF mitte(item->width() / 2, item->height() / 2);
    // The pointer is parked at (290, 110), inside the window but off the item, before any hover
    // and again at the end, so no hover or press leaks between cases.
    ZeigerAuf(QPointF(290, 110));
    if (f.zustand != Zustand::Normal) ZeigerAuf(mitte);
    if (f.zustand == Zustand::Gedrueckt) Druecken(mitte);
    const QImage bild = Bild();
    // The press is released away from the item, and only after the image has been taken.
    if (f.zustand == Zustand::Gedrueckt) Loslassen(QPointF(290, 110));
    ZeigerAuf(QPointF(290, 110));
    return bild.pixelColor(f.punkt);
}

// Reads every case before judging the warnings, which are then checked once for the whole list.
void Pruefe(const std::vector<Fall>& faelle) {
    for (const auto& f : faelle) {
        const QColor ist = Lies(f);
        EXPECT_TRUE(Nahe(ist, f.erwartet)) << f.name << ": " << Hex(ist).toStdString() << " statt "
                                            << Hex(f.erwartet).toStdString();
    }
    EXPECT_EQ(Warnungen(), QStringList());
}

// Builds a button fragment by string-literal concatenation, so both arguments must be literals.
// For example, KNOPF("haupt", "enabled: false") gives a 120×40 Knopf with klassen "haupt" and
// enabled: false.
#define KNOPF(k, extra) "Knopf { width: 120; height: 40; text: \"K\"; klassen: \"" k "\"; " extra " }"

} // namespace

TEST(Praezedenz, KnoepfeInJedemZustand) {
    // (4, 4) lies near the top-left corner, inside the face. The frame is read at (0, 20), the
    // left edge at mid-height of the 40 px button.
    const QPoint p(4, 4);
    Pruefe({
        {"Knopf", KNOPF("", ""), Zustand::Normal, p, Mint},
        {"Knopf ueber", KNOPF("", ""), Zustand::Ueber, p, Ueber(Mint, GruenSanft)},
        {"Knopf gedrueckt", KNOPF("", ""), Zustand::Gedrueckt, p, Leuchtstift},
        {"Knopf Rahmen", KNOPF("", ""), Zustand::Normal, QPoint(0, 20), Tinte},
        {"haupt", KNOPF("haupt", ""), Zustand::Normal, p, Tinte},
        {"haupt ueber wird mint", KNOPF("haupt", ""), Zustand::Ueber, p, Mint},
        // Pressed comes before the primary button's pointer rule, which therefore still wins.
        {"haupt gedrueckt", KNOPF("haupt", ""), Zustand::Gedrueckt, p, Mint},
        {"haupt aus behaelt Tinte bei 35 %", KNOPF("haupt", "enabled: false"), Zustand::Normal, p, Deckend(Tinte, 0.35)},
        {"haupt aus unter dem Zeiger", KNOPF("haupt", "enabled: false"), Zustand::Ueber, p, Deckend(Tinte, 0.35)},
        {"leuchtend", KNOPF("leuchtend", ""), Zustand::Normal, p, Leuchtstift},
        {"leuchtend ueber", KNOPF("leuchtend", ""), Zustand::Ueber, p, Mint},
        {"leuchtend gedrueckt", KNOPF("leuchtend", ""), Zustand::Gedrueckt, p, Weiss},
        {"dunkel ueber", KNOPF("dunkel", ""), Zustand::Ueber, p, QColor::fromRgba(0xFF2C2A28)},
        {"dunkel gedrueckt", KNOPF("dunkel", ""), Zustand::Gedrueckt, p, QColor::fromRgba(0xFF000000)},
        {"posten", KNOPF("posten", ""), Zustand::Normal, p, Mint},
        {"posten ueber", KNOPF("posten", ""), Zustand::Ueber, p, Ueber(Mint, LeuchtstiftSanft)},
        {"posten aktiv", KNOPF("posten aktiv", ""), Zustand::Normal, p, Leuchtstift},
        {"posten aktiv ueber", KNOPF("posten aktiv", ""), Zustand::Ueber, p, Leuchtstift},
        // A disabled entry keeps full opacity.
        {"posten aktiv aus", KNOPF("posten aktiv", "enabled: false"), Zustand::Normal, p, Leuchtstift},
    });
}

// The button covers x 20 to 119. Pixels x 16 and 123 lie four pixels outside it and must still be
// filled, while x 12, eight pixels out, must show the ground.
TEST(Praezedenz, PostenReichtSechsPixelUeberSeinenKasten) {
    Pruefe({
        {"links daneben", "Item { width: 300; height: 60; Knopf { x: 20; width: 100; height: 40; klassen: \"posten aktiv\" } }",
         Zustand::Normal, QPoint(16, 20), Leuchtstift},
        {"rechts daneben", "Item { width: 300; height: 60; Knopf { x: 20; width: 100; height: 40; klassen: \"posten aktiv\" } }",
         Zustand::Normal, QPoint(123, 20), Leuchtstift},
        {"weiter weg", "Item { width: 300; height: 60; Knopf { x: 20; width: 100; height: 40; klassen: \"posten aktiv\" } }",
         Zustand::Normal, QPoint(12, 20), Mint},
    });
}

// For each link variant, the font colour is read from the schriftFarbe property and compared as
// hex text, and the rendered corner must stay Mint.
TEST(Praezedenz, LinkFarbenFolgenDerReihenfolge) {
    struct LinkFall {
        const char* klassen;
        bool ueber;
        QRgb farbe;
    } faelle[] = {
        {"link", false, 0xFF161514},
        {"link", true, 0xFF1A8A55},
        {"link hell", false, 0xFFEEF8F1},
        {"link hell", true, 0xFF7FDCA0},
    };
    for (const auto& f : faelle) {
        auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\nKnopf { text: \"Webseite\"; klassen: \"%1\" }\n")
                               .arg(QLatin1String(f.klassen)));
        ASSERT_NE(item, nullptr);
        // The pointer is parked away first so any hover from the previous variant is gone. With
        // ueber set, it then moves to the item's centre, which equals its scene position because
        // the item stands at 0,0.
        ZeigerAuf(QPointF(290, 190));
        if (f.ueber) ZeigerAuf(QPointF(item->width() / 2, item->height() / 2));
        EXPECT_EQ(Hex(item->property("schriftFarbe").value<QColor>()), Hex(QColor::fromRgba(f.farbe)))
            << f.klassen << (f.ueber ? " ueber" : "");
        // No frame and no face: the ground between the letters stays the window's.
        const QImage bild = Bild();
        EXPECT_TRUE(Nahe(bild.pixelColor(0, 0), Mint)) << f.klassen;
        // Moving away again makes the next variant start without hover.
        ZeigerAuf(QPointF(290, 190));
    }
}

TEST(Praezedenz, ChipsUndModus) {
    // A chip fragment with its checked value left open as %1.
    const char* chip = "Wahlknopf { width: 100; height: 30; text: \"C\"; klassen: \"chip\"; wert: %1 }";
    auto mitWert = [&](bool an) { return QString::fromLatin1(chip).arg(an ? "true" : "false").toLatin1(); };
    // The fragments are kept in QByteArrays that live to the end of the test, because each case
    // holds only a pointer to their bytes.
    const QByteArray aus = mitWert(false), an = mitWert(true);
    // In the mode cases, y 44 − 11 − 4 = 29 lies four pixels above the bar's lower edge at y 33,
    // inside its 9 px span from y 24. x 9 is one pixel left of the item at x 10, which checks that
    // the bar reaches outside the item.
    Pruefe({
        {"chip", aus.constData(), Zustand::Normal, QPoint(5, 5), Mint},
        {"chip Rahmen", aus.constData(), Zustand::Normal, QPoint(0, 15), Tinte},
        {"chip ueber", aus.constData(), Zustand::Ueber, QPoint(5, 5), Ueber(Mint, GruenSanft)},
        {"chip gewaehlt", an.constData(), Zustand::Normal, QPoint(5, 5), Leuchtstift},
        {"chip gewaehlt Rahmen", an.constData(), Zustand::Normal, QPoint(0, 15), Leuchtstift},
        // Checked comes after pointer-over.
        {"chip gewaehlt ueber", an.constData(), Zustand::Ueber, QPoint(5, 5), Leuchtstift},
        // The mode bar: 9 px high, its lower edge 11 px above the bottom of a 44 px choice.
        {"modus gewaehlt", "Wahlknopf { x: 10; width: 100; text: \"M\"; klassen: \"modus\"; wert: true }", Zustand::Normal,
         QPoint(60, 44 - 11 - 4), Leuchtstift},
        {"modus frei", "Wahlknopf { x: 10; width: 100; text: \"M\"; klassen: \"modus\"; wert: false }", Zustand::Normal,
         QPoint(60, 44 - 11 - 4), Mint},
        {"modus Balken ragt hinaus", "Wahlknopf { x: 10; width: 100; text: \"M\"; klassen: \"modus\"; wert: true }",
         Zustand::Normal, QPoint(9, 44 - 11 - 4), Leuchtstift},
    });
}

// Check boxes and framed boxes. A zeile shows its line at y 29 of 30. A papier is framed left and
// top but open at the bottom. A trennlinie is read at y 18 on the line and at y 16 in the space
// above it.
TEST(Praezedenz, HakenUndRahmen) {
    const char* haken = "Haken { wert: %1 }";
    // leer and voll hold the filled-in fragments for the whole test, since the cases point into
    // them.
    const QByteArray leer = QString::fromLatin1(haken).arg("false").toLatin1();
    const QByteArray voll = QString::fromLatin1(haken).arg("true").toLatin1();
    const char* zeile = "Rahmen { width: 200; height: 30; klassen: \"zeile\" }";
    const char* gewaehlt = "Rahmen { width: 200; height: 30; klassen: \"zeile gewaehlt\" }";
    Pruefe({
        {"Haken leer", leer.constData(), Zustand::Normal, QPoint(3, 3), Weiss},
        {"Haken leer Rahmen", leer.constData(), Zustand::Normal, QPoint(0, 10), Tinte},
        {"Haken voll", voll.constData(), Zustand::Normal, QPoint(3, 3), Tinte},
        {"Haken voll ueber", voll.constData(), Zustand::Ueber, QPoint(3, 3), QColor::fromRgba(0xFF2C2A28)},
        {"Haken voll gedrueckt", voll.constData(), Zustand::Gedrueckt, QPoint(3, 3), QColor::fromRgba(0xFF000000)},
        {"Zeile", zeile, Zustand::Normal, QPoint(5, 5), Mint},
        {"Zeile ueber", zeile, Zustand::Ueber, QPoint(5, 5), Ueber(Mint, Flaeche)},
        {"Zeile Linie", zeile, Zustand::Normal, QPoint(5, 29), Ueber(Mint, QColor::fromRgba(0x26161514))},
        {"Zeile gewaehlt", gewaehlt, Zustand::Normal, QPoint(5, 5), Ueber(Mint, LeuchtstiftSanft)},
        {"Zeile gewaehlt ueber", gewaehlt, Zustand::Ueber, QPoint(5, 5), Ueber(Mint, LeuchtstiftSanft)},
        {"Papier links", "Rahmen { width: 100; height: 50; klassen: \"papier\" }", Zustand::Normal, QPoint(0, 25), Tinte},
        {"Papier oben", "Rahmen { width: 100; height: 50; klassen: \"papier\" }", Zustand::Normal, QPoint(50, 0), Tinte},
        {"Papier unten offen", "Rahmen { width: 100; height: 50; klassen: \"papier\" }", Zustand::Normal, QPoint(50, 49), Weiss},
        {"Trennlinie", "Rahmen { width: 100; klassen: \"trennlinie\" }", Zustand::Normal, QPoint(50, 18), Tinte},
        {"Trennlinie Abstand", "Rahmen { width: 100; klassen: \"trennlinie\" }", Zustand::Normal, QPoint(50, 16), Mint},
    });
}

// Where two text classes set the same property, the one named later in klassen decides. The
// property is read from the child named "t" when there is one, else from the loaded item.
TEST(Praezedenz, TextklassenSpaeterGewinnt) {
    struct TextFall {
        const char* qml;
        const char* eigenschaft;
        QVariant erwartet;
    } faelle[] = {
        {"Textblock { klassen: \"klein warnung\" }", "color", QColor::fromRgba(0xFFA8321E)},
        {"Textblock { klassen: \"klein\" }", "color", QColor::fromRgba(0xFF545454)},
        {"Textblock { klassen: \"titel fett\" }", "wrapMode", 1},  // Text.WordWrap: a heading breaks between words
        {"Textblock { klassen: \"klein fett\" }", "wrapMode", 4},  // Text.Wrap
        {"Textblock { klassen: \"betrag\" }", "wrapMode", 0},
        {"Textblock { klassen: \"riesig\" }", "wrapMode", 0},
        {"Rahmen { klassen: \"marke zeigen\"; Textblock { objectName: \"t\"; klassen: \"klein\" } }", "color",
         QColor::fromRgba(0xFF545454)},
        {"Rahmen { klassen: \"marke bleibt\"; Textblock { objectName: \"t\" } }", "color", QColor::fromRgba(0xFFEEF8F1)},
        {"Rahmen { klassen: \"marke wolke\"; Textblock { objectName: \"t\"; text: \"iCloud Drive\" } }", "wrapMode", 0},
        {"Knopf { klassen: \"haupt\"; contentItem: Textblock { objectName: \"t\"; text: \"Los\" } }", "color",
         QColor::fromRgba(0xFFEEF8F1)},
    };
    for (const auto& f : faelle) {
        auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\n%1\n").arg(QLatin1String(f.qml)));
        ASSERT_NE(item, nullptr) << f.qml;
        // findChild searches all descendants; without a match, the loaded item itself is read.
        QObject* ziel = item->findChild<QObject*>(QStringLiteral("t"));
        if (!ziel) ziel = item;
        const QVariant ist = ziel->property(f.eigenschaft);
        // Colours are compared as hex text; every other expectation here is a wrapMode number
        // compared as an int.
        if (f.erwartet.typeId() == QMetaType::QColor)
            EXPECT_EQ(Hex(ist.value<QColor>()), Hex(f.erwartet.value<QColor>())) << f.qml;
        else
            EXPECT_EQ(ist.toInt(), f.erwartet.toInt()) << f.qml;
    }
    // One warning check covers all loads in the loop.
    EXPECT_EQ(Warnungen(), QStringList());
}
