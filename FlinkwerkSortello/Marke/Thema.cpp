#include "FlinkwerkSortello/Marke/Thema.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace Sortello::Marke {

namespace {

// Qt has no "folder#family" address: each file is added once and the family it reports
// is the name the views use. A file that fails to load leaves the name empty, so text
// falls back to the default face instead of a wrong one.
QString Familie(const char* datei) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(datei));
    if (id < 0) return {};
    const QStringList familien = QFontDatabase::applicationFontFamilies(id);
    return familien.isEmpty() ? QString() : familien.first();
}

} // namespace

Thema::Thema(QObject* parent) : QObject(parent) {}

qreal Thema::Punkte(qreal pixel) {
    // The resolution Qt turns point sizes into pixels with: 96 when the application asks for
    // it, else the primary screen's logical dots per inch, rounded.
    int dpi = 96;
    if (!QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        if (const QScreen* bildschirm = QGuiApplication::primaryScreen())
            dpi = qRound(bildschirm->logicalDotsPerInchY());
    return pixel * 72.0 / (dpi > 0 ? dpi : 96);
}

QString Thema::Schrift() {
    static const QString name = Familie(":/qt/qml/Sortello/Assets/Schriften/Montserrat-400.ttf");
    return name;
}

QString Thema::SchriftFett() {
    static const QString name = Familie(":/qt/qml/Sortello/Assets/Schriften/Montserrat-610.ttf");
    return name;
}

QString Thema::Mono() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace Sortello::Marke
