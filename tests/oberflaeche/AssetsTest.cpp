// The files the program carries: app symbol, icon set and licence notices.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Einrichtung.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRawFont>

#include <algorithm>
#include <vector>

TEST(Assets, SymbolUndSymbolsatz) {
    const QImage symbol(QStringLiteral(":/qt/qml/Sortello/Assets/symbol.png"));
    ASSERT_FALSE(symbol.isNull());
    EXPECT_EQ(symbol.size(), QSize(256, 256));
    EXPECT_TRUE(symbol.hasAlphaChannel());

    const QIcon icon = Sortello::Marke::Symbol();
    for (const int groesse : {16, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(groesse, groesse))) << groesse;
        EXPECT_EQ(icon.pixmap(groesse).size(), QSize(groesse, groesse)) << groesse;
    }
    // Every window gets it: it is the application's window icon.
    EXPECT_EQ(QGuiApplication::windowIcon().availableSizes(), icon.availableSizes());
}

TEST(Assets, LizenzenLiegenWoDasHauptmodellSieLiest) {
    QFile datei(QStringLiteral(":/Sortello/Lizenzen.txt"));
    ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(datei.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Montserrat")));
    EXPECT_TRUE(text.contains(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")));
}

// Every face the program carries is named in the licence notices, which hold its licence:
// a new font file without its licence fails here.
TEST(Assets, JedeSchriftMitIhrerLizenz) {
    QFile datei(QStringLiteral(":/Sortello/Lizenzen.txt"));
    ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
    const QString lizenzen = QString::fromUtf8(datei.readAll());
    // Family prefix and a line only its licence holds.
    const std::pair<QString, std::vector<QString>> lizenzVon[] = {
        {QStringLiteral("Montserrat "), {QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")}},
        {QStringLiteral("DejaVu "), {QStringLiteral("Bitstream Vera Fonts Copyright"), QStringLiteral("Arev Fonts Copyright")}},
    };
    QStringList familien;
    QDirIterator it(QStringLiteral(":/qt/qml/Sortello/Assets/Schriften"), {QStringLiteral("*.ttf")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString familie = QRawFont(f.readAll(), 12).familyName();
        familien << familie;
        EXPECT_TRUE(lizenzen.contains(QStringLiteral("«") + familie + QStringLiteral("»"))) << familie.toStdString();
        const auto* eintrag = std::find_if(std::begin(lizenzVon), std::end(lizenzVon),
                                           [&](const auto& l) { return familie.startsWith(l.first); });
        ASSERT_NE(eintrag, std::end(lizenzVon)) << familie.toStdString() << ": keine Lizenz bekannt";
        for (const QString& zeile : eintrag->second) EXPECT_TRUE(lizenzen.contains(zeile)) << zeile.toStdString();
    }
    familien.sort();
    EXPECT_EQ(familien, (QStringList{QStringLiteral("DejaVu Sans 400"), QStringLiteral("DejaVu Sans Mono 400"),
                                     QStringLiteral("Montserrat 400"), QStringLiteral("Montserrat 610")}));
    // The DejaVu licence is the text the font files carry, word for word.
    QFile dejavu(QStringLiteral(":/qt/qml/Sortello/Assets/Schriften/DejaVu.txt"));
    ASSERT_TRUE(dejavu.open(QIODevice::ReadOnly));
    EXPECT_TRUE(lizenzen.contains(QString::fromUtf8(dejavu.readAll())));
}
