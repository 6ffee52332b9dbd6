// The colour and font vocabulary, read by key from the singleton as QML sees it.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Thema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QRawFont>

using namespace SortelloTest;
using Sortello::Marke::Thema;

namespace {

QObject* ThemaAusQml() {
    // The module registers its types when it is first imported.
    Laden(QStringLiteral("import QtQuick\nimport Sortello\nItem {}\n"));
    return Engine().singletonInstance<Thema*>(qmlTypeId("Sortello", 1, 0, "Thema"));
}

QVariant Wert(const char* schluessel) {
    QObject* t = ThemaAusQml();
    if (!t) return {};
    const int i = t->metaObject()->indexOfProperty(schluessel);
    if (i < 0) return {};
    return t->metaObject()->property(i).read(t);
}

} // namespace

TEST(Thema, JedeFarbeUnterIhremSchluessel) {
    const std::pair<const char*, QRgb> farben[] = {
        {"Mint", 0xFFEEF8F1},
        {"Tinte", 0xFF161514},
        {"Bleistift", 0xFF545454},
        {"Kreide", 0xFFCCCCCC},
        {"Thermopapier", 0xFFFFFFFF},
        {"Leuchtstift", 0xFF7FDCA0},
        {"Gruen", 0xFF1A8A55},
        {"GruenSanft", 0x2E1A8A55},
        {"LeuchtstiftSanft", 0x597FDCA0},
        {"Rahmen", 0x66161514},
        {"Linie", 0x26161514},
        {"Flaeche", 0x0F161514},
        {"Schleier", 0xB3161514},
        {"Fehlerrot", 0xFFA8321E},
        {"FehlerSanft", 0x1FA8321E},
        {"Wolke", 0xFF1F5F9E},
        {"WolkeSanft", 0x1A1F5F9E},
        {"SystemAccentColor", 0xFF1A8A55},
        {"SystemAccentColorDark1", 0xFF157246},
        {"SystemAccentColorLight1", 0xFF2CA36B},
        {"CheckBoxCheckBackgroundFillChecked", 0xFF161514},
        {"CheckBoxCheckBackgroundFillCheckedPointerOver", 0xFF2C2A28},
        {"CheckBoxCheckBackgroundFillCheckedPressed", 0xFF000000},
        {"CheckBoxCheckBackgroundStrokeChecked", 0xFF161514},
        {"CheckBoxCheckBackgroundStrokeUnchecked", 0xFF161514},
        {"CheckBoxCheckBackgroundFillUnchecked", 0xFFFFFFFF},
        {"CheckBoxCheckGlyphForegroundChecked", 0xFF7FDCA0},
    };
    ASSERT_NE(ThemaAusQml(), nullptr);
    for (const auto& [schluessel, argb] : farben) {
        const QVariant v = Wert(schluessel);
        ASSERT_TRUE(v.isValid()) << schluessel;
        EXPECT_EQ(Hex(v.value<QColor>()), Hex(QColor::fromRgba(argb))) << schluessel;
    }
    EXPECT_EQ(Wert("ControlCornerRadius").toDouble(), 0.0);
    EXPECT_EQ(Wert("OverlayCornerRadius").toDouble(), 0.0);
}

TEST(Thema, SchluesselSindNurLesbar) {
    QObject* t = ThemaAusQml();
    ASSERT_NE(t, nullptr);
    const QMetaObject* mo = t->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        EXPECT_FALSE(mo->property(i).isWritable()) << mo->property(i).name();
        EXPECT_TRUE(mo->property(i).isConstant()) << mo->property(i).name();
    }
}

TEST(Thema, QmlLiestDieSchluesselAlsMemberAusdruck) {
    Warnungen();
    auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\nRectangle { color: Thema.Leuchtstift; "
                                      "property string f: Thema.SchriftFett }\n"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Hex(item->property("color").value<QColor>()), QStringLiteral("#FF7FDCA0"));
    EXPECT_EQ(item->property("f").toString(), QStringLiteral("Montserrat 610"));
    EXPECT_EQ(Warnungen(), QStringList());
}

TEST(Schriften, BeideFamilienLadenMitIhremNamen) {
    EXPECT_EQ(Wert("Schrift").toString(), QStringLiteral("Montserrat 400"));
    EXPECT_EQ(Wert("SchriftFett").toString(), QStringLiteral("Montserrat 610"));
    // Two families of their own: asking for one never falls back to the other or to a
    // merged "Montserrat".
    for (const QString& familie : {QStringLiteral("Montserrat 400"), QStringLiteral("Montserrat 610")}) {
        QFont f(familie);
        f.setPixelSize(20);
        EXPECT_EQ(QFontInfo(f).family(), familie);
        EXPECT_TRUE(QFontDatabase::styles(familie).contains(QStringLiteral("Regular"))) << familie.toStdString();
    }
}

TEST(Schriften, GewichtsklassenZeichenUndTabellenziffern) {
    struct Fall {
        const char* datei;
        int gewichtsklasse;
        bool tabellarisch;
    } faelle[] = {{"Montserrat-400.ttf", 400, false}, {"Montserrat-610.ttf", 600, true}};
    // Besides ASCII: umlauts, guillemets, dashes, quotes, the ellipsis, euro, arrows, minus
    // and the thin space, as the texts use them.
    const QString zeichen = QString::fromUtf8("AZaz09'«»‹›–—„“”‘’…€↑↓−•äöüÄÖÜéèàç\u2009\u00A0ÿ×÷");
    for (const auto& fall : faelle) {
        QFile datei(QStringLiteral(":/qt/qml/Sortello/Assets/Schriften/") + QLatin1String(fall.datei));
        ASSERT_TRUE(datei.open(QIODevice::ReadOnly)) << fall.datei;
        QRawFont roh(datei.readAll(), 100);
        ASSERT_TRUE(roh.isValid()) << fall.datei;
        const QByteArray os2 = roh.fontTable("OS/2");
        ASSERT_GE(os2.size(), 6);
        const int klasse = (uchar(os2[4]) << 8) | uchar(os2[5]);
        EXPECT_EQ(klasse, fall.gewichtsklasse) << fall.datei;
        EXPECT_EQ(roh.styleName(), QStringLiteral("Regular")) << fall.datei;
        for (const QChar c : zeichen) EXPECT_TRUE(roh.supportsCharacter(c)) << fall.datei << " U+" << std::hex << int(c.unicode());

        QVector<qreal> vorschub;
        for (char z = '0'; z <= '9'; ++z) {
            const auto glyphen = roh.glyphIndexesForString(QString(QChar(z)));
            vorschub << roh.advancesForGlyphIndexes(glyphen).first().x();
        }
        const bool gleich = std::all_of(vorschub.begin(), vorschub.end(), [&](qreal v) { return v == vorschub.first(); });
        EXPECT_EQ(gleich, fall.tabellarisch) << fall.datei;
    }
}

TEST(Schriften, BetraegeStehenZifferUnterZiffer) {
    QFont f(QStringLiteral("Montserrat 610"));
    f.setPixelSize(15);
    QFontMetricsF m(f);
    EXPECT_DOUBLE_EQ(m.horizontalAdvance(QStringLiteral("1'111.11 MB")), m.horizontalAdvance(QStringLiteral("8'888.88 MB")));
}
