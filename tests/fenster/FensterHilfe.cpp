/*
 * Implements the window-test helpers. One application object per process sits in a file-local
 * pointer, and a message handler collects QML warnings into a mutex-guarded list that QmlWarnungen
 * drains. Recursive searches over the Quick item tree find controls, and simulated clicks and keys
 * pump the event loop after each step. AnwendungStarten must run before Anwendung or any lookup,
 * because it sets the platform variables and installs the handler before the App is made.
 * Oeffnungen counts inotify events on one file, ImOrdner switches the working folder for its
 * scope, and Testwelt names its folders in the start options and clears them again.
 */
#include "FensterHilfe.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Musterdaten.h"

#include <QMutex>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

namespace SortelloTest {

namespace {

// Made by AnwendungStarten and reset by AnwendungBeenden; Anwendung dereferences it unchecked, so
// it may be called only between the two.
std::unique_ptr<Sortello::App::App> anwendung;
// Kept at file scope because a Qt application object requires argc and argv to stay valid for its
// whole life.
int argc = 1;
char programm[] = "test_fenster";
char* argv[] = {programm, nullptr};

QMutex warnungenSperre;
QStringList warnungen;
QtMessageHandler vorheriger = nullptr;

// Only messages above debug and info level are kept, and only when they name a .qml file, report a
// binding loop or come from a "qt.qml" category. A null category counts as empty, and every
// message still reaches the previous handler.
void Mitschreiben(QtMsgType art, const QMessageLogContext& ort, const QString& text) {
    if (art != QtDebugMsg && art != QtInfoMsg &&
        (text.contains(QLatin1String(".qml")) || text.contains(QLatin1String("Binding loop")) ||
         QByteArray(ort.category ? ort.category : "").startsWith("qt.qml"))) {
        QMutexLocker l(&warnungenSperre);
        warnungen << text;
    }
    if (vorheriger) vorheriger(art, ort, text);
}

} // namespace

Sortello::App::App& Anwendung() { return *anwendung; }

QStringList QmlWarnungen() {
    QMutexLocker l(&warnungenSperre);
    QStringList w;
    // The swap empties the shared list, so each call returns only warnings since the last one; a
    // test's SetUp calls it once to drop leftovers.
    w.swap(warnungen);
    return w;
}

void AnwendungStarten(const char* plattform) {
    ::setenv("QT_QPA_PLATFORM", plattform, 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    // Installed before the App exists, so warnings raised while the QML loads at start are caught
    // too.
    vorheriger = qInstallMessageHandler(Mitschreiben);
    anwendung = std::make_unique<Sortello::App::App>(argc, argv);
}

void AnwendungBeenden() {
    if (anwendung) anwendung->Abbauen();
    anwendung.reset();
}

QList<QQuickItem*> Finde(QQuickItem* wurzel, const std::function<bool(QQuickItem*)>& passt) {
    QList<QQuickItem*> treffer;
    if (!wurzel) return treffer;
    if (passt(wurzel)) treffer << wurzel;
    for (QQuickItem* kind : wurzel->childItems()) treffer << Finde(kind, passt);
    return treffer;
}

bool Sichtbar(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0) return false;
    return true;
}

QQuickItem* Knopf(QQuickWindow* fenster, const QString& text) {
    const auto treffer = Finde(fenster->contentItem(), [&](QQuickItem* i) {
        return i->inherits("QQuickAbstractButton") && i->property("text").toString() == text && Sichtbar(i);
    });
    // Two matching buttons give null just like none, so an ambiguous text fails the test.
    return treffer.size() == 1 ? treffer.first() : nullptr;
}

bool GanzImFenster(QQuickWindow* fenster, QQuickItem* item) {
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // The half-pixel slack absorbs rounding: an item reaching 100.3 in a 100-wide window passes,
    // while one of zero size always fails.
    return r.left() >= -0.5 && r.top() >= -0.5 && r.right() <= fenster->width() + 0.5 &&
           r.bottom() <= fenster->height() + 0.5 && r.width() > 0 && r.height() > 0;
}

// Scrolls the nearest scroller around the item until the item is in view, as a user would.
void InSicht(QQuickWindow* fenster, QQuickItem* item) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        const QRectF sicht = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        double dy = 0;
        // Worked example: with a view spanning 0..300 and an item at 280..340, dy is 40 and the
        // item's top stays in view. For an item at -50..400, dy becomes -50 on the next line, so
        // aligning its top wins.
        if (r.bottom() > sicht.bottom()) dy = r.bottom() - sicht.bottom();
        if (r.top() - dy < sicht.top()) dy = r.top() - sicht.top();
        if (dy != 0) {
            p->setProperty("contentY", p->property("contentY").toDouble() + dy);
            // Lets the scroll take effect before the next outer flickable measures the item again.
            QCoreApplication::processEvents();
        }
    }
    (void)fenster;
}

void Klicke(QQuickWindow* fenster, QQuickItem* item) {
    // Laid out as the user sees it: a row that was just built or moved has its final places
    // only once the window has drawn it.
    fenster->grabWindow();
    InSicht(fenster, item);
    const QPointF mitte = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(fenster, Qt::LeftButton, Qt::NoModifier, mitte.toPoint());
    QCoreApplication::processEvents();
}

void Taste(QQuickWindow* fenster, Qt::Key taste, Qt::KeyboardModifiers mod) {
    QTest::keyClick(fenster, taste, mod);
    QCoreApplication::processEvents();
}

bool WarteBis(const std::function<bool()>& bedingung, int ms) { return QTest::qWaitFor(bedingung, ms); }

// A null object gives false, empty or null, so chained lookups never dereference null.
bool Bool(QObject* o, const char* name) { return o && o->property(name).toBool(); }
QString Text(QObject* o, const char* name) { return o ? o->property(name).toString() : QString(); }
QObject* Objekt(QObject* o, const char* name) { return o ? o->property(name).value<QObject*>() : nullptr; }

void KleineSchleier(Sortello::App::Modelle::HauptVm& vm, const std::function<void(const char* name)>& pruefen) {
    vm.EinstellungenZeigen()->Ausfuehren();
    // Only the settings wait, up to ten seconds, for their drive list; the other overlays are
    // checked as soon as they open.
    EXPECT_TRUE(WarteBis([&] { return vm.LaufwerkListe()->rowCount() > 0; }, 10000));
    pruefen("Einstellungen");
    vm.EinstellungenSchliessen()->Ausfuehren();
    vm.UeberZeigen()->Ausfuehren();
    pruefen("Über");
    vm.UeberSchliessen()->Ausfuehren();
    vm.ZugriffZeigen()->Ausfuehren();
    pruefen("Zugriff");
    vm.ZugriffSchliessen()->Ausfuehren();
}

bool Innerhalb(QQuickItem* item, QQuickItem* innen) {
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (i == innen) return true;
    return false;
}

// Non-blocking, so read fails at once when no events wait and the loop in Anzahl ends. ok_ stays
// false if the watch cannot be set.
Oeffnungen::Oeffnungen(const std::string& datei) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ok_ = ::inotify_add_watch(fd_, datei.c_str(), IN_OPEN | IN_ACCESS) >= 0;
}

Oeffnungen::~Oeffnungen() {
    if (fd_ >= 0) ::close(fd_);
}

int Oeffnungen::Anzahl() {
    alignas(inotify_event) char puffer[4096];
    int n = 0;
    // Reading consumes the queued events. Each record is a header plus len bytes of name, and each
    // counts as one event.
    for (ssize_t gelesen; (gelesen = ::read(fd_, puffer, sizeof puffer)) > 0;)
        for (char* p = puffer; p < puffer + gelesen; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            ++n;
    return n;
}

ImOrdner::ImOrdner(const std::string& ordner) {
    char puffer[4096];
    // If getcwd fails, alt_ stays empty and the destructor leaves the working folder as it is.
    if (::getcwd(puffer, sizeof puffer)) alt_ = puffer;
    ok_ = ::chdir(ordner.c_str()) == 0;
}

ImOrdner::~ImOrdner() {
    if (!alt_.empty()) (void)::chdir(alt_.c_str());
}

void Testwelt::Anlegen() {
    MachOrdner(t / "xdg");
    MachOrdner(t / "echt");
    MachOrdner(t / "lauf");
    Sortello::Kern::Musterdaten::Anlegen(heim, false, 2026, stichtag);
    Sortello::App::Startoptionen::Ordner = daten;
    Sortello::App::Startoptionen::Testheim = heim;
    // Cleared so that a folder choice from an earlier test does not carry over.
    Sortello::App::Startoptionen::NurOrdner.reset();
}

void Testwelt::Abbauen() {
    Anwendung().Abbauen();
    Sortello::App::Startoptionen::Ordner.reset();
    Sortello::App::Startoptionen::Testheim.reset();
    Sortello::App::Fehlerprotokoll::Festlegen("");
}

} // namespace SortelloTest
