// The files the program carries: app symbol, icon set and licence notices.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Einrichtung.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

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
