// Draws every brand component in its states onto one sheet and keeps it in the build
// folder (oberflaeche-musterblatt.png) for people to look at; checks that each cell drew.
#include "QmlHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

using namespace SortelloTest;

namespace {

// The pointer state a cell is drawn in: away, hovering over the item's centre, or pressed there.
enum class Zustand { Normal, Ueber, Gedrueckt };

// One cell of the sheet: the title printed above it, a QML fragment placed inside a 210×70 Item,
// and the pointer state.
struct Zelle {
    const char* titel;
    const char* qml;
    Zustand zustand = Zustand::Normal;
};

// Loads the fragment into a window of the cell's size and renders it in the cell's state. A failed
// load returns an empty image, which the caller's assertion catches. The pointer is parked at the
// bottom-right corner (209, 69) before and after, so a hover or press from one cell does not carry
// into the next.
QImage Zeichne(const Zelle& z) {
    auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\nItem { width: 210; height: 70\n%1 }\n")
                           .arg(QString::fromUtf8(z.qml)),
                       210, 70);
    if (!item) return {};
    ZeigerAuf(QPointF(209, 69));
    // The first child of the wrapping Item is the cell's component; value(0) yields null when
    // there is none.
    const auto* kind = item->childItems().value(0);
    // Hover and press land at the child's centre in scene coordinates. For example, a Knopf at x
    // 12, y 14 that is 80 wide and 30 high is aimed at (52, 29). Without a child, (20, 20) is
    // used.
    const QPointF mitte = kind ? kind->mapToScene(QPointF(kind->width() / 2, kind->height() / 2)) : QPointF(20, 20);
    if (z.zustand != Zustand::Normal) ZeigerAuf(mitte);
    // A press always follows a hover at the same point, so in the pressed state the pointer is
    // also over the item.
    if (z.zustand == Zustand::Gedrueckt) Druecken(mitte);
    QImage bild = Bild();
    // The release happens at the corner, away from the item, after the image has been taken in the
    // pressed state.
    if (z.zustand == Zustand::Gedrueckt) Loslassen(QPointF(209, 69));
    ZeigerAuf(QPointF(209, 69));
    return bild;
}

} // namespace

TEST(Musterblatt, AlleKomponentenInIhrenZustaenden) {
    const Zelle zellen[] = {
        {"Knopf", "Knopf { x: 12; y: 14; text: \"Suchen\" }"},
        {"Knopf :pointerover", "Knopf { x: 12; y: 14; text: \"Suchen\" }", Zustand::Ueber},
        {"Knopf :pressed", "Knopf { x: 12; y: 14; text: \"Suchen\" }", Zustand::Gedrueckt},
        {"Knopf :disabled", "Knopf { x: 12; y: 14; text: \"Suchen\"; enabled: false }"},
        {"haupt", "Knopf { x: 12; y: 14; text: \"In den Papierkorb\"; klassen: \"haupt\" }"},
        {"haupt :pointerover", "Knopf { x: 12; y: 14; text: \"In den Papierkorb\"; klassen: \"haupt\" }", Zustand::Ueber},
        {"haupt :pressed", "Knopf { x: 12; y: 14; text: \"In den Papierkorb\"; klassen: \"haupt\" }", Zustand::Gedrueckt},
        {"haupt :disabled", "Knopf { x: 12; y: 14; text: \"In den Papierkorb\"; klassen: \"haupt\"; enabled: false }"},
        {"leuchtend", "Knopf { x: 12; y: 8; text: \"Mac durchsuchen\"; klassen: \"leuchtend\" }"},
        {"leuchtend :pointerover", "Knopf { x: 12; y: 8; text: \"Mac durchsuchen\"; klassen: \"leuchtend\" }", Zustand::Ueber},
        {"leuchtend :pressed", "Knopf { x: 12; y: 8; text: \"Mac durchsuchen\"; klassen: \"leuchtend\" }", Zustand::Gedrueckt},
        {"leuchtend :disabled", "Knopf { x: 12; y: 8; text: \"Mac durchsuchen\"; klassen: \"leuchtend\"; enabled: false }"},
        {"dunkel auf Tinte", "Rectangle { anchors.fill: parent; color: Thema.Tinte; Knopf { anchors.centerIn: parent; text: \"Schliessen\"; klassen: \"dunkel\" } }"},
        {"dunkel :pointerover", "Rectangle { anchors.fill: parent; color: Thema.Tinte; Knopf { anchors.centerIn: parent; text: \"Schliessen\"; klassen: \"dunkel\" } }", Zustand::Ueber},
        {"link", "Knopf { x: 12; y: 14; text: \"Zur Webseite\"; klassen: \"link\" }"},
        {"link :pointerover", "Knopf { x: 12; y: 14; text: \"Zur Webseite\"; klassen: \"link\" }", Zustand::Ueber},
        {"link hell", "Rectangle { anchors.fill: parent; color: Thema.Tinte; Knopf { x: 12; y: 14; text: \"Zur Webseite\"; klassen: \"link hell\" } }"},
        {"link hell :pointerover", "Rectangle { anchors.fill: parent; color: Thema.Tinte; Knopf { anchors.centerIn: parent; text: \"Zur Webseite\"; klassen: \"link hell\" } }", Zustand::Ueber},
        {"dunkel :pressed", "Rectangle { anchors.fill: parent; color: Thema.Tinte; Knopf { anchors.centerIn: parent; text: \"Schliessen\"; klassen: \"dunkel\" } }", Zustand::Gedrueckt},
        {"posten / posten aktiv", "Column { x: 12; y: 4; width: 180; Knopf { width: 180; text: \"Duplikate\"; klassen: \"posten\" } Knopf { width: 180; text: \"Gross und alt\"; klassen: \"posten aktiv\" } }"},
        {"posten :pointerover", "Knopf { x: 12; y: 14; width: 180; text: \"Downloads\"; klassen: \"posten\" }", Zustand::Ueber},
        {"chip / chip :checked", "Row { x: 12; y: 14; spacing: 8; Wahlknopf { text: \"100 MB\"; klassen: \"chip\" } Wahlknopf { text: \"1 GB\"; klassen: \"chip\"; wert: true } }"},
        {"chip :pointerover", "Wahlknopf { x: 12; y: 14; text: \"90 Tage\"; klassen: \"chip\" }", Zustand::Ueber},
        {"modus / modus :checked", "Row { x: 12; y: 8; spacing: 16; Wahlknopf { text: \"Ganzer Mac\"; klassen: \"modus\"; wert: true } Wahlknopf { text: \"Nur Ordner\"; klassen: \"modus\" } }"},
        {"Haken", "Column { x: 12; y: 6; spacing: 6; Haken { text: \"Nicht gewählt\" } Haken { text: \"Gewählt\"; wert: true } }"},
        {"Haken :pointerover", "Haken { x: 12; y: 20; text: \"Gewählt\"; wert: true }", Zustand::Ueber},
        {"Marken", "Row { x: 12; y: 20; spacing: 6; Rahmen { klassen: \"marke weg\"; Textblock { text: \"weg\" } } Rahmen { klassen: \"marke zeigen\"; Textblock { text: \"zeigen\" } } Rahmen { klassen: \"marke bleibt\"; Textblock { text: \"bleibt\" } } Rahmen { klassen: \"marke wolke\"; Textblock { text: \"iCloud\" } } }"},
        {"kasten / warnung", "Column { x: 12; y: 4; spacing: 4; Rahmen { width: 180; klassen: \"kasten\"; Textblock { text: \"Hinweis\" } } Rahmen { width: 180; klassen: \"warnung\"; Textblock { text: \"Achtung\"; klassen: \"warnung\" } } }"},
        {"zeile / gewaehlt", "Column { x: 0; y: 4; Rahmen { width: 210; klassen: \"zeile\"; Textblock { text: \"Foto.jpg\" } } Rahmen { width: 210; klassen: \"zeile gewaehlt\"; Textblock { text: \"Foto (1).jpg\" } } }"},
        {"papier + Zacken", "Column { x: 12; y: 4; Rahmen { width: 180; height: 46; klassen: \"papier\"; Textblock { text: \"1'234.5 MB\"; klassen: \"betrag\" } } Zacken { width: 180 } }"},
        {"dialog / nummer", "Row { x: 12; y: 4; spacing: 10; Rahmen { klassen: \"nummer\"; Textblock { anchors.centerIn: parent; text: \"2\"; klassen: \"nummer\" } } Rahmen { klassen: \"dialog\"; padding: 8; Textblock { text: \"Dialog\"; klassen: \"abschnitt\" } } }"},
        {"LeuchtstiftStrich", "Item { x: 12; y: 12; width: 180; height: 40; LeuchtstiftStrich { x: 6 - ueberhang; y: 18; width: 120 + ueberhang; height: 14 } Textblock { x: 10; text: \"Sortello\"; klassen: \"gross\" } }"},
        {"Textklassen", "Column { x: 12; y: 2; Textblock { text: \"Titel\"; klassen: \"titel\" } Textblock { text: \"KAPITEL\"; klassen: \"kapitel\" } Textblock { text: \"klein\"; klassen: \"klein\" } }"},
        {"Fortschritt / Eingabe", "Column { x: 12; y: 6; spacing: 8; Fortschritt { width: 180; value: 0.6 } Eingabe { width: 180; text: \"~/Bilder\" } }"},
        {"Auswahlfeld / Listeneintrag", "Column { x: 12; y: 2; spacing: 2; Auswahlfeld { width: 180; model: [\"100 KB\", \"1 MB\"] } Listeneintrag { width: 180; text: \"gewählt\"; highlighted: true } }"},
    };
    // Sheet layout: four columns of cells the size of the render window, with a 16 px title strip
    // above each and a 6 px margin around and between them.
    const int spalten = 4, zb = 210, zh = 70, kopf = 16, rand = 6;
    // Rounds the row count up: 35 cells give (35 + 3) / 4 = 9 rows, the last holding three cells.
    const int zeilen = (int(std::size(zellen)) + spalten - 1) / spalten;
    // With those numbers the sheet is 4 × 216 + 6 = 870 px wide and 9 × 92 + 6 = 834 px high.
    QImage blatt(spalten * (zb + rand) + rand, zeilen * (zh + kopf + rand) + rand, QImage::Format_ARGB32);
    // The white fill is what shows between cells and behind the titles.
    blatt.fill(Qt::white);
    QPainter maler(&blatt);
    QFont schrift(QStringLiteral("Montserrat 400"));
    schrift.setPixelSize(11);
    maler.setFont(schrift);
    for (int i = 0; i < int(std::size(zellen)); ++i) {
        const QImage bild = Zeichne(zellen[i]);
        ASSERT_FALSE(bild.isNull()) << zellen[i].titel;
        // Something besides the window's ground was drawn.
        const QColor grund = bild.pixelColor(bild.width() - 1, bild.height() - 1);
        bool gezeichnet = false;
        // Only every second row and column is read, a quarter of the pixels, and both loops stop
        // at the first differing pixel.
        for (int y = 0; y < bild.height() && !gezeichnet; y += 2)
            for (int x = 0; x < bild.width() && !gezeichnet; x += 2) gezeichnet = bild.pixelColor(x, y) != grund;
        EXPECT_TRUE(gezeichnet) << zellen[i].titel;
        // Cell origin by index: cell 5 sits in column 1, row 1, at x 6 + 216 = 222 and y 6 + 92 =
        // 98.
        const int x = rand + (i % spalten) * (zb + rand), y = rand + (i / spalten) * (zh + kopf + rand);
        maler.setPen(Qt::black);
        // The title fills the 16 px strip, and the render goes directly below it.
        maler.drawText(QRect(x, y, zb, kopf), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(zellen[i].titel));
        // Only the 210×70 cell area is copied, so the drawn image cannot spill into a neighbouring
        // cell.
        maler.drawImage(x, y + kopf, bild.copy(0, 0, zb, zh));
    }
    // The painter is ended before the sheet is saved, which finishes all drawing on the image.
    maler.end();
    // The warnings of all cells are checked once, after every fragment has loaded and rendered.
    EXPECT_EQ(Warnungen(), QStringList());
    const QString datei = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("oberflaeche-musterblatt.png"));
    // A failed save stops the test and prints the path it tried.
    ASSERT_TRUE(blatt.save(datei)) << datei.toStdString();
}
