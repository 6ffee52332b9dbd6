// The colour and font vocabulary, read by key from the singleton as QML sees it.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Thema.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

using namespace SortelloTest;
using Sortello::Marke::Thema;

namespace {

// Loading a trivial component makes the engine import the module, and the singleton is then
// fetched through its registered type id. Each call replaces the window's root object.
QObject* ThemaAusQml() {
    // The module registers its types when it is first imported.
    Laden(QStringLiteral("import QtQuick\nimport Sortello\nItem {}\n"));
    return Engine().singletonInstance<Thema*>(qmlTypeId("Sortello", 1, 0, "Thema"));
}

// Reads a key by name through the meta-object. If the singleton or the property is missing, it
// returns an invalid QVariant, which the tests assert against.
QVariant Wert(const char* schluessel) {
    QObject* t = ThemaAusQml();
    if (!t) return {};
    const int i = t->metaObject()->indexOfProperty(schluessel);
    if (i < 0) return {};
    return t->metaObject()->property(i).read(t);
}

} // namespace

TEST(Thema, JedeFarbeUnterIhremSchluessel) {
    // Values are ARGB with alpha in the top byte, e.g. 0x2E1A8A55 has alpha 0x2E. Both sides go
    // through Hex so a failure prints readable strings.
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
    // Both corner radii must be exactly zero.
    EXPECT_EQ(Wert("ControlCornerRadius").toDouble(), 0.0);
    EXPECT_EQ(Wert("OverlayCornerRadius").toDouble(), 0.0);
}

TEST(Thema, SchluesselSindNurLesbar) {
    QObject* t = ThemaAusQml();
    ASSERT_NE(t, nullptr);
    const QMetaObject* mo = t->metaObject();
    // Starting at propertyOffset skips inherited QObject properties such as the writable
    // objectName; only Thema's own keys must be read-only and constant.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        EXPECT_FALSE(mo->property(i).isWritable()) << mo->property(i).name();
        EXPECT_TRUE(mo->property(i).isConstant()) << mo->property(i).name();
    }
}

TEST(Thema, QmlLiestDieSchluesselAlsMemberAusdruck) {
    // Drains leftovers from earlier tests so the final check sees only this load.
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
        // QFontInfo reports the family that actually resolved, so equality means no substitution
        // took place.
        EXPECT_EQ(QFontInfo(f).family(), familie);
        // Each family must offer a style named Regular.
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
        // The OS/2 table is read raw from the font file loaded at 100 px.
        const QByteArray os2 = roh.fontTable("OS/2");
        ASSERT_GE(os2.size(), 6);
        // The weight class is a big-endian 16-bit value at bytes 4–5, e.g. bytes 0x02 0x58 give
        // 600.
        const int klasse = (uchar(os2[4]) << 8) | uchar(os2[5]);
        EXPECT_EQ(klasse, fall.gewichtsklasse) << fall.datei;
        EXPECT_EQ(roh.styleName(), QStringLiteral("Regular")) << fall.datei;
        for (const QChar c : zeichen) EXPECT_TRUE(roh.supportsCharacter(c)) << fall.datei << " U+" << std::hex << int(c.unicode());

        // The advance of each digit glyph '0'–'9' is collected. If all ten are equal, the digits
        // are tabular.
        QVector<qreal> vorschub;
        for (char z = '0'; z <= '9'; ++z) {
            const auto glyphen = roh.glyphIndexesForString(QString(QChar(z)));
            vorschub << roh.advancesForGlyphIndexes(glyphen).first().x();
        }
        const bool gleich = std::all_of(vorschub.begin(), vorschub.end(), [&](qreal v) { return v == vorschub.first(); });
        // The 400 face must have proportional digits and the 610 face tabular ones.
        EXPECT_EQ(gleich, fall.tabellarisch) << fall.datei;
    }
}

TEST(Schriften, BetraegeStehenZifferUnterZiffer) {
    QFont f(QStringLiteral("Montserrat 610"));
    f.setPixelSize(15);
    QFontMetricsF m(f);
    // With tabular digits, amounts of the same shape line up whatever digits they hold, so both
    // strings measure the same.
    EXPECT_DOUBLE_EQ(m.horizontalAdvance(QStringLiteral("1'111.11 MB")), m.horizontalAdvance(QStringLiteral("8'888.88 MB")));
}

namespace {

// Returns an invalid QRawFont at 20 px when the resource cannot be opened.
QRawFont Roh(const char* datei) {
    QFile f(QStringLiteral(":/qt/qml/Sortello/Assets/Schriften/") + QLatin1String(datei));
    return f.open(QIODevice::ReadOnly) ? QRawFont(f.readAll(), 20) : QRawFont();
}

} // namespace

// The licence notices are set in a fixed-pitch face the program carries, not in whichever
// one the machine calls "monospace".
TEST(Schriften, MonoIstDieEigeneFesteSchrift) {
    const QString mono = Wert("Mono").toString();
    EXPECT_EQ(mono, QStringLiteral("DejaVu Sans Mono 400"));
    // The value seen by QML must equal the C++ accessor.
    EXPECT_EQ(mono, Thema::Mono());
    QFont f(mono);
    f.setPixelSize(10);
    EXPECT_EQ(QFontInfo(f).family(), mono);
    EXPECT_TRUE(QFontInfo(f).fixedPitch());
    QFontMetricsF m(f);
    // In a fixed-pitch face, four narrow and four wide letters take the same width.
    EXPECT_DOUBLE_EQ(m.horizontalAdvance(QStringLiteral("iiii")), m.horizontalAdvance(QStringLiteral("MMMM")));
}

// A name in another script is drawn with the fallback face the program carries, before any
// face of the machine is asked: every glyph of such a text comes from the face asked for or
// from the fallback, and none is missing.
TEST(Schriften, FehlendeZeichenKommenAusDerEigenenErsatzschrift) {
    const QString ersatz = Thema::Ersatz();
    ASSERT_EQ(ersatz, QStringLiteral("DejaVu Sans 400"));
    // The text mixes Latin with diacritics, Greek, Cyrillic, capital sharp s and the replacement
    // character.
    const QString text = QString::fromUtf8("Łódź Ελλάδα Москва Őr ẞ \uFFFD.pdf");
    for (const QString& familie : {Thema::Schrift(), Thema::SchriftFett(), Thema::Mono()}) {
        QFont f(familie);
        f.setPixelSize(13);
        // Laying out one line splits the text into glyph runs by the face actually used.
        QTextLayout satz(text, f);
        satz.beginLayout();
        satz.createLine();
        satz.endLayout();
        bool ersatzBenutzt = false;
        for (const QGlyphRun& lauf : satz.glyphRuns()) {
            const QString aus = lauf.rawFont().familyName();
            EXPECT_TRUE(aus == familie || aus == ersatz) << familie.toStdString() << ": " << aus.toStdString();
            ersatzBenutzt = ersatzBenutzt || aus == ersatz;
            // Glyph index 0 is the font's missing-glyph slot, so any zero means a character found
            // no face.
            for (const quint32 glyphe : lauf.glyphIndexes()) EXPECT_NE(glyphe, 0u) << familie.toStdString();
        }
        // The fallback must serve at least one run, otherwise the text would not exercise the
        // fallback at all.
        EXPECT_TRUE(ersatzBenutzt) << familie.toStdString();
    }
}

// The window's own texts never need a face of the machine: every character the views
// write is in both text faces, every character of the licence notices in the fixed face.
TEST(Schriften, EigeneTexteBrauchenKeineFremdeSchrift) {
    const QRawFont text400 = Roh("Montserrat-400.ttf"), text610 = Roh("Montserrat-610.ttf"),
                   mono = Roh("DejaVuSansMono-400.ttf");
    ASSERT_TRUE(text400.isValid() && text610.isValid() && mono.isValid());
    auto pruefe = [](const QString& datei, const QString& inhalt, std::initializer_list<const QRawFont*> schriften) {
        for (const QChar c : inhalt) {
            // Control characters such as newlines have no glyph and are skipped.
            if (c.category() == QChar::Other_Control) continue;
            for (const QRawFont* s : schriften)
                EXPECT_TRUE(s->supportsCharacter(c))
                    << datei.toStdString() << ": U+" << std::hex << int(c.unicode()) << " fehlt in "
                    << s->familyName().toStdString();
        }
    };
    int dateien = 0;
    QDirIterator it(QStringLiteral(":/qt/qml/Sortello"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        pruefe(f.fileName(), QString::fromUtf8(f.readAll()), {&text400, &text610});
        ++dateien;
    }
    // More than 20 files must be found, so an empty or moved resource folder cannot pass
    // unchecked.
    EXPECT_GT(dateien, 20);
    QFile lizenzen(QStringLiteral(":/Sortello/Lizenzen.txt"));
    ASSERT_TRUE(lizenzen.open(QIODevice::ReadOnly));
    // The licence text is checked against the fixed face only.
    pruefe(lizenzen.fileName(), QString::fromUtf8(lizenzen.readAll()), {&mono});
}
