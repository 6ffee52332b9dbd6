// Return and keypad Enter act on a focused brand control as Space does.
#include "QmlHilfe.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTest>

using namespace SortelloTest;

namespace {

// One key to send: a label for the trace, the key and its modifiers.
struct Taste {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mod;
};

// The keypad Enter is sent with KeypadModifier, as keypad keys arrive in Qt.
const Taste kTasten[] = {
    {"Leertaste", Qt::Key_Space, Qt::NoModifier},
    {"Eingabe", Qt::Key_Return, Qt::NoModifier},
    {"Enter des Ziffernblocks", Qt::Key_Enter, Qt::KeypadModifier},
};

} // namespace

// Every control is paired with every key, and each pair gets a fresh root, so mal starts at 0. For
// Haken, wert follows the parity of mal, so two presses show that it toggles both ways.
TEST(Tasten, EingabeUndEnterLoesenDenFokussiertenKnopfAus) {
    struct Kontrolle {
        const char* name;
        const char* qml;  // the control "k"; it counts what it did in the root's "mal"
    } kontrollen[] = {
        {"Knopf", R"(Knopf { objectName: "k"; text: "Los"; onClicked: parent.mal++ })"},
        {"Link", R"(Knopf { objectName: "k"; klassen: "link"; text: "Zeigen"; onClicked: parent.mal++ })"},
        {"Haken", R"(Haken { objectName: "k"; text: "X"; wert: parent.mal % 2 == 1; onUmgeschaltet: parent.mal++ })"},
        {"Chip", R"(Wahlknopf { objectName: "k"; text: "1 Jahr"; onUmgeschaltet: parent.mal++ })"},
    };
    for (const auto& k : kontrollen) {
        for (const auto& t : kTasten) {
            SCOPED_TRACE(std::string(k.name) + ", " + t.name);
            auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\nItem { width: 200; height: 60\n"
                                              "  property int mal: 0\n  %1\n}\n")
                                   .arg(QLatin1String(k.qml)));
            ASSERT_NE(item, nullptr);
            auto* kontrolle = item->findChild<QQuickItem*>(QStringLiteral("k"));
            ASSERT_NE(kontrolle, nullptr);
            // keyClick goes to the window's active focus item, so without focus no press would
            // reach the control.
            kontrolle->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(kontrolle->hasActiveFocus());
            QTest::keyClick(Fenster(), t.key, t.mod);
            Warten();
            EXPECT_EQ(item->property("mal").toInt(), 1);
            // A second press checks that the key keeps working after the first action.
            QTest::keyClick(Fenster(), t.key, t.mod);
            Warten();
            EXPECT_EQ(item->property("mal").toInt(), 2);
        }
    }
    // Warnings are checked once after all pairs, so a warning from any pair fails here.
    EXPECT_EQ(Warnungen(), QStringList());
}

// Return with a modifier and other keys leave a focused button alone.
TEST(Tasten, NurEingabeOhneZusatztasteLoestAus) {
    auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\n"
                                      "Item { width: 200; height: 60; property int mal: 0\n"
                                      "  Knopf { objectName: \"k\"; text: \"Los\"; onClicked: parent.mal++ }\n"
                                      "}\n"));
    ASSERT_NE(item, nullptr);
    auto* knopf = item->findChild<QQuickItem*>(QStringLiteral("k"));
    knopf->forceActiveFocus();
    ASSERT_TRUE(knopf->hasActiveFocus());
    // A Return with Ctrl, a keypad Enter with Shift and a letter must all leave the count at 0.
    QTest::keyClick(Fenster(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(Fenster(), Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier);
    QTest::keyClick(Fenster(), Qt::Key_A);
    Warten();
    EXPECT_EQ(item->property("mal").toInt(), 0);
    // A plain Return then counts 1, which proves the button had focus all along.
    QTest::keyClick(Fenster(), Qt::Key_Return);
    Warten();
    EXPECT_EQ(item->property("mal").toInt(), 1);
    EXPECT_EQ(Warnungen(), QStringList());
}
