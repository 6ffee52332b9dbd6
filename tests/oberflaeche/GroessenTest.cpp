// Font sizes follow one rule: a size means the same font whether a style class gives it or a
// view writes it, half pixels included.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Thema.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

using namespace SortelloTest;
using Sortello::Marke::Thema;

namespace {

// The font of the item "t" in the QML body.
QFont Schrift(const QString& koerper) {
    auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\nItem { width: 300; height: 60\n  %1\n}\n")
                           .arg(koerper));
    if (!item) return {};
    auto* t = item->findChild<QQuickItem*>(QStringLiteral("t"));
    return t ? t->property("font").value<QFont>() : QFont();
}

} // namespace

TEST(Groessen, KlasseUndAnsichtGebenDieselbeSchrift) {
    struct Fall {
        const char* name;
        double pixel;
        const char* ausKlasse;
        const char* ausAnsicht;
    } faelle[] = {
        {"kapitel", 10.5, R"(Textblock { objectName: "t"; klassen: "kapitel"; text: "GESUCHT WIRD" })",
         R"(Textblock { objectName: "t"; groesse: 10.5; text: "Lizenzen" })"},
        {"text", 13.5, R"(Textblock { objectName: "t"; klassen: "text"; text: "Alles kommt in den Papierkorb." })",
         R"(Textblock { objectName: "t"; klassen: "betrag"; groesse: 13.5; text: "3.5 MB" })"},
        {"chip", 12.5, R"(Wahlknopf { objectName: "t"; text: "1 Jahr" })",
         R"(Textblock { objectName: "t"; klassen: "klein"; groesse: 12.5; text: "Gleicher Inhalt" })"},
        {"Knopf", 13, R"(Knopf { objectName: "t"; text: "Abbrechen" })",
         R"(Textblock { objectName: "t"; groesse: 13; text: "Keine doppelten Dateien gefunden." })"},
        {"Haken", 13, R"(Haken { objectName: "t"; text: "Verstanden" })",
         R"(Knopf { objectName: "t"; klassen: "link"; groesse: 13; text: "Einstellungen" })"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const QFont klasse = Schrift(QString::fromUtf8(f.ausKlasse));
        const QFont ansicht = Schrift(QString::fromUtf8(f.ausAnsicht));
        EXPECT_DOUBLE_EQ(klasse.pointSizeF(), ansicht.pointSizeF());
        EXPECT_EQ(QFontInfo(klasse).pixelSize(), QFontInfo(ansicht).pixelSize());
        // The size asked for keeps its fraction; Qt draws it rounded, the same way for both.
        EXPECT_DOUBLE_EQ(klasse.pointSizeF(), Thema::Punkte(f.pixel));
    }
    EXPECT_EQ(Warnungen(), QStringList());
}
