/*
 * Runs one offscreen Qt GUI process for every gtest test and gives helpers that load QML text into
 * one reused window, drive the mouse, let events settle and compare colours. The global
 * environment's SetUp points HOME and the XDG folders into a temporary folder and picks the
 * offscreen platform and software backend before QGuiApplication exists. It also routes Qt
 * messages and engine warnings into one mutex-guarded list, which Warnungen drains. Laden replaces
 * the previous root object and makes the window on first use; Fenster, Bild and the pointer
 * helpers need that window, so they rely on Laden having run first.
 */
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Einrichtung.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace SortelloTest {

namespace {

// Guards gesammelt, which the message handler, the engine's warnings slot, Laden and Warnungen all
// write or drain.
QMutex sperre;
QStringList gesammelt;

// Debug and info output is dropped, so only warnings, critical and fatal messages count as
// complaints.
void Sammler(QtMsgType typ, const QMessageLogContext&, const QString& text) {
    if (typ == QtDebugMsg || typ == QtInfoMsg) return;
    QMutexLocker l(&sperre);
    gesammelt << text;
}

struct Umgebung : testing::Environment {
    std::unique_ptr<QTemporaryDir> heim;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> fenster;
    // A QPointer turns null if the root object is destroyed elsewhere, so the later deletes of it
    // never touch a dangling pointer.
    QPointer<QObject> objekt;

    void SetUp() override {
        heim = std::make_unique<QTemporaryDir>();
        const QByteArray h = heim->path().toLocal8Bit();
        // These variables are set before the QGuiApplication is built, because Qt reads them while
        // it starts the platform.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, h);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        qputenv("QML_DISABLE_DISK_CACHE", "1");
        // The handler is installed before the application exists, so messages from platform
        // startup are collected too.
        qInstallMessageHandler(Sammler);
        // These are static because QGuiApplication keeps references to argc and argv, which must
        // stay valid while it lives.
        static int argc = 1;
        static char name[] = "test_oberflaeche";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        engine = std::make_unique<QQmlEngine>();
        QObject::connect(engine.get(), &QQmlEngine::warnings, [](const QList<QQmlError>& fehler) {
            QMutexLocker l(&sperre);
            for (const auto& f : fehler) gesammelt << f.toString();
        });
        Sortello::Marke::Einrichten(*engine);
    }
    // Teardown runs in reverse order of dependency: the QML root first, then the window, engine
    // and application, then the handler, and last the temporary home.
    void TearDown() override {
        delete objekt;
        fenster.reset();
        engine.reset();
        app.reset();
        qInstallMessageHandler(nullptr);
        heim.reset();
    }
};

// Registered during static initialisation, so gtest runs SetUp before the first test; gtest owns
// the environment.
Umgebung* umgebung = static_cast<Umgebung*>(testing::AddGlobalTestEnvironment(new Umgebung));

} // namespace

QQmlEngine& Engine() { return *umgebung->engine; }

// Events are processed first so queued warnings arrive. Clearing the list means each call reports
// only what came since the previous call.
QStringList Warnungen() {
    QCoreApplication::processEvents();
    QMutexLocker l(&sperre);
    QStringList w = gesammelt;
    gesammelt.clear();
    return w;
}

QQuickItem* Laden(const QString& qml, int breite, int hoehe) {
    // Each load replaces the previous root object, so a returned item is valid only until the next
    // Laden.
    delete umgebung->objekt;
    if (!umgebung->fenster) {
        umgebung->fenster = std::make_unique<QQuickWindow>();
        umgebung->fenster->setColor(QColor::fromRgba(0xFFEEF8F1));
    }
    auto& f = *umgebung->fenster;
    f.resize(breite, hoehe);
    QQmlComponent k(&Engine());
    // Compile errors go into the warning list and nullptr comes back, so the test sees the reason
    // through Warnungen.
    k.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/test/Probe.qml")));
    if (k.isError()) {
        QMutexLocker l(&sperre);
        for (const auto& e : k.errors()) gesammelt << e.toString();
        return nullptr;
    }
    QObject* o = k.create();
    if (!o) {
        QMutexLocker l(&sperre);
        for (const auto& e : k.errors()) gesammelt << e.toString();
        return nullptr;
    }
    // Kept so the next Laden or TearDown deletes it. A root that is not a QQuickItem stays alive
    // but is not shown, and nullptr is returned.
    umgebung->objekt = o;
    auto* item = qobject_cast<QQuickItem*>(o);
    if (item) {
        item->setParentItem(f.contentItem());
    }
    f.show();
    // The window must be exposed before input or grabbing means anything.
    if (!QTest::qWaitForWindowExposed(&f)) return nullptr;
    // The pointer starts in the far corner, never over a component by chance.
    QTest::mouseMove(&f, QPoint(breite - 1, hoehe - 1));
    Warten();
    return item;
}

QQuickWindow* Fenster() { return umgebung->fenster.get(); }

// Converted to ARGB32 so pixel reads give one format whatever the backend hands back.
QImage Bild() {
    Warten();
    return umgebung->fenster->grabWindow().convertToFormat(QImage::Format_ARGB32);
}

// toPoint rounds to whole pixels, e.g. (10.6, 30.2) becomes (11, 30).
void ZeigerAuf(QPointF punkt) {
    QTest::mouseMove(umgebung->fenster.get(), punkt.toPoint());
    Warten();
}

void Druecken(QPointF punkt) {
    QTest::mousePress(umgebung->fenster.get(), Qt::LeftButton, Qt::NoModifier, punkt.toPoint());
    Warten();
}

void Loslassen(QPointF punkt) {
    QTest::mouseRelease(umgebung->fenster.get(), Qt::LeftButton, Qt::NoModifier, punkt.toPoint());
    Warten();
}

// Events are processed before and after the optional wait, then deleteLater objects are destroyed
// so they are gone before assertions.
void Warten(int ms) {
    QCoreApplication::processEvents();
    if (ms > 0) QTest::qWait(ms);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// HexArgb gives lowercase "#aarrggbb"; it is uppercased to match literals such as "#FF161514".
QString Hex(QColor farbe) { return farbe.name(QColor::HexArgb).toUpper(); }

// Channels are compared as 0–255 integers: (10,20,30,255) vs (12,20,27,255) fails at toleranz 2
// because blue differs by 3.
bool Nahe(QColor a, QColor b, int toleranz) {
    return std::abs(a.red() - b.red()) <= toleranz && std::abs(a.green() - b.green()) <= toleranz &&
           std::abs(a.blue() - b.blue()) <= toleranz && std::abs(a.alpha() - b.alpha()) <= toleranz;
}

// Source-over blending with an opaque result; grund's alpha is ignored. Half-transparent black
// over white gives 0.5 in each channel.
QColor Ueber(QColor grund, QColor farbe) {
    const double a = farbe.alphaF();
    return QColor::fromRgbF(farbe.redF() * a + grund.redF() * (1 - a), farbe.greenF() * a + grund.greenF() * (1 - a),
                            farbe.blueF() * a + grund.blueF() * (1 - a), 1.0);
}

} // namespace SortelloTest
