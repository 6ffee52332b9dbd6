// Rules the module's QML keeps, checked on the files the program really carries.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Einrichtung.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickStyle>
#include <QRegularExpression>

namespace {

std::vector<std::pair<QString, QString>> QmlDateien() {
    std::vector<std::pair<QString, QString>> d;
    QDirIterator it(QStringLiteral(":/qt/qml/Sortello"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) d.emplace_back(f.fileName(), QString::fromUtf8(f.readAll()));
    }
    return d;
}

} // namespace

TEST(Quelltext, SchwererTextNurUeberDieFamilie610) {
    const auto dateien = QmlDateien();
    ASSERT_FALSE(dateien.empty());
    static const QRegularExpression fett(QStringLiteral(R"(font\.(bold|weight)\b|Font\.(Bold|DemiBold|Black))"));
    for (const auto& [name, text] : dateien)
        EXPECT_FALSE(fett.match(text).hasMatch()) << name.toStdString() << ": " << fett.match(text).captured().toStdString();
}

// One rule for sizes: the brand components turn a size in pixels into the font's point size
// (Thema.Punkte), views only give the size (groesse). Pixel sizes would drop the fractions.
TEST(Quelltext, SchriftgroessenNurUeberDieMarke) {
    static const QRegularExpression pixel(QStringLiteral(R"(\bpixelSize\b)"));
    static const QRegularExpression punkte(QStringLiteral(R"(font\.pointSize\b)"));
    for (const auto& [name, text] : QmlDateien()) {
        EXPECT_FALSE(pixel.match(text).hasMatch()) << name.toStdString();
        if (name.contains(QLatin1String("/Ansichten/"))) {
            EXPECT_FALSE(punkte.match(text).hasMatch()) << name.toStdString() << ": " << punkte.match(text).captured().toStdString();
        }
    }
}

TEST(Quelltext, AnsichtenWiederholenKeinenFarbwert) {
    static const QRegularExpression farbe(QStringLiteral(R"(["']#[0-9a-fA-F]{3,8}["']|Qt\.rgba\s*\()"));
    for (const auto& [name, text] : QmlDateien()) {
        if (!name.contains(QLatin1String("/Ansichten/"))) continue;
        EXPECT_FALSE(farbe.match(text).hasMatch()) << name.toStdString() << ": " << farbe.match(text).captured().toStdString();
    }
}

// Every window shown gets the light palette; an object without a palette is refused.
TEST(Quelltext, StilIstBasicUndDiePaletteHell) {
    QObject ohne;
    EXPECT_FALSE(Sortello::Marke::HellePaletteSetzen(&ohne));
    EXPECT_EQ(QQuickStyle::name(), QStringLiteral("Basic"));
    const QPalette p = QGuiApplication::palette();
    EXPECT_EQ(SortelloTest::Hex(p.color(QPalette::Window)), QStringLiteral("#FFEEF8F1"));
    EXPECT_EQ(SortelloTest::Hex(p.color(QPalette::WindowText)), QStringLiteral("#FF161514"));
    EXPECT_EQ(SortelloTest::Hex(p.color(QPalette::ToolTipText)), QStringLiteral("#FF161514"));
    // A plain Basic control takes it: ink text on a light ground, whatever the desktop's palette.
    auto* item = SortelloTest::Laden(QStringLiteral(
        "import QtQuick\nimport QtQuick.Controls.Basic\nColumn { Label { objectName: \"l\"; text: \"x\" } "
        "ToolTip { objectName: \"t\"; text: \"y\"; visible: true } }\n"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(SortelloTest::Hex(item->findChild<QObject*>(QStringLiteral("l"))->property("color").value<QColor>()),
              QStringLiteral("#FF161514"));
    EXPECT_EQ(SortelloTest::Hex(item->findChild<QObject*>(QStringLiteral("t"))->property("palette").value<QObject*>()
                                    ->property("toolTipBase").value<QColor>()),
              QStringLiteral("#FFFFFFFF"));
    EXPECT_EQ(SortelloTest::Warnungen(), QStringList());
}
