#include "FlinkwerkSortello/Marke/Thema.h"

#include <QCoreApplication>
#include <QFont>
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
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/qt/qml/Sortello/Assets/Schriften/") +
                                                     QLatin1String(datei));
    if (id < 0) return {};
    const QStringList familien = QFontDatabase::applicationFontFamilies(id);
    return familien.isEmpty() ? QString() : familien.first();
}

struct Familien {
    QString schrift, fett, mono, ersatz;
};

// Every face the window draws with comes from the program. A character a face lacks (a
// name in another script) is looked for in the carried fallback face first, and only
// after that among the machine's fonts.
const Familien& Geladen() {
    static const Familien f = [] {
        Familien g{Familie("Montserrat-400.ttf"), Familie("Montserrat-610.ttf"), Familie("DejaVuSansMono-400.ttf"),
                   Familie("DejaVuSans-400.ttf")};
        if (!g.ersatz.isEmpty())
            for (const QString& familie : {g.schrift, g.fett, g.mono})
                if (!familie.isEmpty()) QFont::insertSubstitution(familie, g.ersatz);
        return g;
    }();
    return f;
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

QString Thema::Schrift() { return Geladen().schrift; }

QString Thema::SchriftFett() { return Geladen().fett; }

QString Thema::Mono() { return Geladen().mono; }

QString Thema::Ersatz() { return Geladen().ersatz; }

} // namespace Sortello::Marke
