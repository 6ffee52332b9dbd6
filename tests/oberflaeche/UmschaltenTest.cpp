// Checkable brand controls always show the view model's value: a refused or unchanged
// change snaps back, an accepted one stays, and later model changes keep showing.
#include "QmlHilfe.h"

#include <gtest/gtest.h>

using namespace SortelloTest;

// Both controls bind wert to modell. onUmgeschaltet counts each request and writes the new value
// back only while annehmen is true, so the shown state must follow the model, not the click.
TEST(Umschalten, GezeigterZustandIstImmerDerDesModells) {
    const char* kontrollen[] = {"Haken", "Wahlknopf"};
    for (const char* k : kontrollen) {
        auto* item = Laden(QStringLiteral(
                               "import QtQuick\nimport Sortello\n"
                               "Item { width: 200; height: 60\n"
                               "  property bool modell: false\n"
                               "  property bool annehmen: false\n"
                               "  property int anfragen: 0\n"
                               "  %1 { objectName: \"k\"; text: \"X\"; wert: parent.modell\n"
                               "       onUmgeschaltet: (an) => { parent.anfragen++; if (parent.annehmen) parent.modell = an } }\n"
                               "}\n")
                               .arg(QLatin1String(k)));
        ASSERT_NE(item, nullptr) << k;
        auto* kontrolle = item->findChild<QQuickItem*>(QStringLiteral("k"));
        ASSERT_NE(kontrolle, nullptr);
        // The click point lies 10 px from the control's left edge at half its height, mapped to
        // scene coordinates as the pointer helpers expect.
        const QPointF mitte = kontrolle->mapToScene(QPointF(10, kontrolle->height() / 2));

        // A press and release form one click. While annehmen is false, the request is counted but
        // checked stays false.
        Druecken(mitte);
        Loslassen(mitte);
        EXPECT_EQ(item->property("anfragen").toInt(), 1) << k;
        EXPECT_FALSE(kontrolle->property("checked").toBool()) << k << ": a refused change must not stick";

        // Once requests are accepted, the next click changes modell and checked follows it.
        item->setProperty("annehmen", true);
        Druecken(mitte);
        Loslassen(mitte);
        EXPECT_EQ(item->property("anfragen").toInt(), 2) << k;
        EXPECT_TRUE(kontrolle->property("checked").toBool()) << k;

        // The binding survived the click: a change made by the model shows.
        item->setProperty("modell", false);
        EXPECT_FALSE(kontrolle->property("checked").toBool()) << k;
        item->setProperty("modell", true);
        EXPECT_TRUE(kontrolle->property("checked").toBool()) << k;
        // The window is reused, so the pointer moves to the root's bottom-right, off the control,
        // to keep hover from carrying into the next load.
        ZeigerAuf(QPointF(190, 55));
    }
    EXPECT_EQ(Warnungen(), QStringList());
}

// Two chips bound to true both stay checked, since nothing groups them so that one excludes the
// other.
TEST(Umschalten, ChipsSindNichtAutomatischExklusiv) {
    auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\n"
                                      "Row { Wahlknopf { objectName: \"a\"; text: \"A\"; wert: true }\n"
                                      "      Wahlknopf { objectName: \"b\"; text: \"B\"; wert: true } }\n"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->findChild<QObject*>(QStringLiteral("a"))->property("checked").toBool());
    EXPECT_TRUE(item->findChild<QObject*>(QStringLiteral("b"))->property("checked").toBool());
}
