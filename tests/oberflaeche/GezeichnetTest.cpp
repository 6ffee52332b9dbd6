// The highlighter stroke and the zigzag edge: their point lists without a window, then
// what they draw.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Geometrie.h"

#include <gtest/gtest.h>

using namespace SortelloTest;
namespace G = Sortello::Marke::Geometrie;

namespace {

std::vector<std::pair<double, double>> Paare(const std::vector<QPointF>& punkte) {
    std::vector<std::pair<double, double>> p;
    for (const auto& q : punkte) p.emplace_back(q.x(), q.y());
    return p;
}

using Liste = std::vector<std::pair<double, double>>;

} // namespace

TEST(Geometrie, Leuchtstift) {
    EXPECT_EQ(Paare(G::Leuchtstift(100, 10)), (Liste{{0, 2}, {100, 0.4}, {97, 8.4}, {-3, 10}}));
}

TEST(Geometrie, Zacken) {
    struct Fall {
        double breite;
        Liste punkte;
    } faelle[] = {
        {13.5, {{0.75, 0}, {6.75, 7}, {12.75, 0}, {12.75, 0}}},
        // The second tooth is cut short at the end and lies on the top edge.
        {10, {{0.75, 0}, {6.75, 7}, {9.25, 0}, {9.25, 0}}},
        {30, {{0.75, 0}, {6.75, 7}, {12.75, 0}, {18.75, 7}, {24.75, 0}, {29.25, 7}, {29.25, 0}}},
        // Too narrow for a tooth: a line on the top edge.
        {1.5, {{0.75, 0}, {0.75, 0}}},
        {1, {{0.75, 0}, {0.25, 0}}},
    };
    for (const auto& f : faelle) EXPECT_EQ(Paare(G::Zacken(f.breite)), f.punkte) << f.breite;
}

TEST(Gezeichnet, LeuchtstiftMitUeberhangUndOhneFarbe) {
    // The box stands at x 20; the item begins 3 px further left so the overhang is drawn.
    auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\n"
                                      "LeuchtstiftStrich { x: 20 - ueberhang; y: 20; width: 100 + ueberhang; height: 10 }\n"));
    ASSERT_NE(item, nullptr);
    const QColor mint = QColor::fromRgba(0xFFEEF8F1), gruen = QColor::fromRgba(0xFF7FDCA0);
    QImage bild = Bild();
    EXPECT_TRUE(Nahe(bild.pixelColor(70, 25), gruen)) << Hex(bild.pixelColor(70, 25)).toStdString();
    EXPECT_TRUE(Nahe(bild.pixelColor(18, 28), gruen)) << "overhang " << Hex(bild.pixelColor(18, 28)).toStdString();
    EXPECT_TRUE(Nahe(bild.pixelColor(21, 20), mint)) << "above the rising top edge";
    EXPECT_TRUE(Nahe(bild.pixelColor(119, 29), mint)) << "right edge leans in";

    item->setProperty("Farbe", QVariant());
    bild = Bild();
    EXPECT_TRUE(Nahe(bild.pixelColor(70, 25), mint)) << "no colour draws nothing";
    item->setProperty("Farbe", QColor(Qt::red));
    bild = Bild();
    EXPECT_TRUE(Nahe(bild.pixelColor(70, 25), QColor(Qt::red))) << "a new colour draws at once";
    EXPECT_EQ(Warnungen(), QStringList());
}

// Once drawn, a stroke laid out anew (a heading whose text arrived late) must be drawn in
// its new size, not left as the first shape.
TEST(Gezeichnet, GezeichnetesFolgtDerNeuenGroesse) {
    auto* wurzel = Laden(QStringLiteral("import QtQuick\nimport Sortello\nItem {\n"
                                        " LeuchtstiftStrich { objectName: 'strich'; x: 10; y: 20; width: 15; height: 10 }\n"
                                        " Zacken { objectName: 'zacken'; x: 10; y: 60; width: 15 }\n}\n"));
    ASSERT_NE(wurzel, nullptr);
    auto* strich = wurzel->findChild<QQuickItem*>("strich");
    auto* zacken = wurzel->findChild<QQuickItem*>("zacken");
    ASSERT_TRUE(strich && zacken);
    const QColor mint = QColor::fromRgba(0xFFEEF8F1), gruen = QColor::fromRgba(0xFF7FDCA0);
    QImage bild = Bild();
    ASSERT_TRUE(Nahe(bild.pixelColor(150, 25), mint)) << "nothing right of the narrow stroke yet";

    strich->setWidth(232);
    zacken->setWidth(232);
    bild = Bild();
    for (const int x : {20, 100, 150, 230})
        EXPECT_TRUE(Nahe(bild.pixelColor(x, 25), gruen)) << "stroke at x " << x << ": " << Hex(bild.pixelColor(x, 25)).toStdString();
    // The last full tooth of the wider edge, (228.75, 7) of a period of 12, is white inside.
    EXPECT_TRUE(Nahe(bild.pixelColor(10 + 222, 60 + 2), Qt::white)) << Hex(bild.pixelColor(232, 62)).toStdString();

    strich->setHeight(30);
    bild = Bild();
    EXPECT_TRUE(Nahe(bild.pixelColor(100, 45), gruen)) << "taller stroke " << Hex(bild.pixelColor(100, 45)).toStdString();
    EXPECT_EQ(Warnungen(), QStringList());
}

TEST(Gezeichnet, ZackenZeichnetWeisseZaehneMitTintenlinie) {
    auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\nZacken { x: 10; y: 10; width: 100 }\n"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->height(), 9);
    const QImage bild = Bild();
    const QColor mint = QColor::fromRgba(0xFFEEF8F1);
    EXPECT_TRUE(Nahe(bild.pixelColor(10 + 6, 10 + 2), Qt::white)) << "inside the first tooth";
    EXPECT_TRUE(Nahe(bild.pixelColor(10 + 12, 10 + 6), mint)) << "between two teeth";
    EXPECT_TRUE(Nahe(bild.pixelColor(10 + 12, 10 + 8), mint)) << "below the gap";
    // The tip of the first tooth, (6.75, 7), lies on the ink line.
    const QColor spitze = bild.pixelColor(10 + 6, 10 + 6);
    EXPECT_LT(spitze.lightness(), 100) << Hex(spitze).toStdString();
}
