#pragma once
// Helpers for the window tests: one application object per process, finding controls by
// their text, clicking them like a user, and watching the log for QML warnings.
#include "FlinkwerkSortello/App.h"
#include "gemeinsam/TestHilfen.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

namespace SortelloTest {

// The application of this test process (made by the test environment before any test).
Sortello::App::App& Anwendung();

// QML warnings seen since the last call (messages naming a .qml file, binding loops).
QStringList QmlWarnungen();

// Starts the toolkit for the window tests: the platform is chosen before the application
// object is made. Used by the test programs' environments.
void AnwendungStarten(const char* plattform);
void AnwendungBeenden();

// The temporary world of one window test: HOME, the data home (the Trash) and the runtime
// folder lie in a temporary folder, beside a sample home and a data folder.
struct Testwelt {
    TempOrdner t;
    UmgebungsVariable xdg{"XDG_DATA_HOME", t / "xdg"};
    UmgebungsVariable heimVar{"HOME", t / "echt"};
    UmgebungsVariable laufVar{"XDG_RUNTIME_DIR", t / "lauf"};
    std::string heim = t / "heim", daten = t / "daten";
    // The moment the sample home's dates count back from; none for the current time.
    std::optional<Sortello::Kern::Zeitpunkt> stichtag;

    // Makes the folders and the sample home and names them in the start options.
    void Anlegen();
    // Takes the window down and forgets the start options and the log file.
    void Abbauen();
};

// Every item below wurzel, depth first, for which passt holds.
QList<QQuickItem*> Finde(QQuickItem* wurzel, const std::function<bool(QQuickItem*)>& passt);
// The one visible button (or check box, radio button) whose text is text; null when there is
// none or more than one.
QQuickItem* Knopf(QQuickWindow* fenster, const QString& text);
// Whether the item and all its parents are visible.
bool Sichtbar(QQuickItem* item);
// Whether the item lies in the window's visible area as a whole.
bool GanzImFenster(QQuickWindow* fenster, QQuickItem* item);

// A left click in the middle of the item, as the user makes it.
void Klicke(QQuickWindow* fenster, QQuickItem* item);
void Taste(QQuickWindow* fenster, Qt::Key taste, Qt::KeyboardModifiers mod = Qt::NoModifier);

// Runs the event loop until bedingung holds or the time is up; answers bedingung.
bool WarteBis(const std::function<bool()>& bedingung, int ms = 30000);

// A property of a QObject as a C++ value.
bool Bool(QObject* o, const char* name);
QString Text(QObject* o, const char* name);
QObject* Objekt(QObject* o, const char* name);

// Whether item lies inside (or is) the item innen.
bool Innerhalb(QQuickItem* item, QQuickItem* innen);

// Opens the settings (once their drive list is there), the about panel and the access help one
// after the other, runs pruefen with the overlay's name while it shows, and closes it again.
void KleineSchleier(Sortello::App::Modelle::HauptVm& vm, const std::function<void(const char* name)>& pruefen);

// Counts every opening and reading of one file while it lives (inotify): a window that shows
// a name pointing at the file must never touch it.
class Oeffnungen {
public:
    explicit Oeffnungen(const std::string& datei);
    ~Oeffnungen();
    Oeffnungen(const Oeffnungen&) = delete;
    Oeffnungen& operator=(const Oeffnungen&) = delete;
    bool Bereit() const { return ok_; }
    // The events seen since the last call.
    int Anzahl();

private:
    int fd_;
    bool ok_ = false;
};

// The process's working folder for the scope: the toolkit's own folder picker opens there,
// and a relative file address is read from there.
class ImOrdner {
public:
    explicit ImOrdner(const std::string& ordner);
    ~ImOrdner();
    ImOrdner(const ImOrdner&) = delete;
    ImOrdner& operator=(const ImOrdner&) = delete;
    bool Ok() const { return ok_; }

private:
    std::string alt_;
    bool ok_ = false;
};

} // namespace SortelloTest
