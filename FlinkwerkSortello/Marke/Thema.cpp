#include "FlinkwerkSortello/Marke/Thema.h"

#include <QFontDatabase>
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
