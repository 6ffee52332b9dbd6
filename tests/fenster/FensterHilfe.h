#pragma once
// Helpers for the window tests: one application object per process, finding controls by
// their text, clicking them like a user, and watching the log for QML warnings.
#include "FlinkwerkSortello/App.h"
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/Schranke.h"
#include "gemeinsam/TestHilfen.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SortelloTest {

// The application of this test process (made by the test environment before any test).
Sortello::App::App& Anwendung();

// QML warnings seen since the last call (messages naming a .qml file, binding loops).
QStringList QmlWarnungen();

// Starts the toolkit for the window tests: the platform is chosen before the application
// object is made. Used by the test programs' environments.
void AnwendungStarten(const char* plattform);
void AnwendungBeenden();

// The day a window's clock stands on and the dates of a test world count back from: noon
// UTC, so the dates shown are the same in every time zone up to eleven hours away.
Sortello::Kern::Zeitpunkt Stichtag();

// The drives and the space a window shows, in place of the machine's. Every listing passes
// the gate, so that a test can hold a search before it has read anything.
class FesteLaufwerke final : public Sortello::Kern::Plattform::ILaufwerke {
public:
    static constexpr int64_t Frei = 83'400'000'000, Gesamt = 245'100'000'000;
    Schranke schranke;

    std::vector<Sortello::Kern::Plattform::Laufwerk> Alle() override;
    std::pair<int64_t, int64_t> Platz(const std::string&) override { return {Frei, Gesamt}; }
};

// What the program builds at its start, with the fixed drives in place of the machine's and
// the view model's clock on the Stichtag: a window that shows nothing of the machine's disk
// or clock. A test that needs other drives wraps the ones the Umgebung gives.
Sortello::App::App::Bausteine FesteBausteine(std::shared_ptr<FesteLaufwerke> laufwerke);

// The temporary world of one window test: HOME, the data home (the Trash) and the runtime
// folder lie in a temporary folder, beside a sample home and a data folder.
struct Testwelt {
    TempOrdner t;
    UmgebungsVariable xdg{"XDG_DATA_HOME", t / "xdg"};
    UmgebungsVariable heimVar{"HOME", t / "echt"};
    UmgebungsVariable laufVar{"XDG_RUNTIME_DIR", t / "lauf"};
    std::string heim = t / "heim", daten = t / "daten";
    // The moment the sample home's dates count back from, and the date of every folder of
    // the world, as the folder picker shows it; none for the current time.
    std::optional<Sortello::Kern::Zeitpunkt> stichtag = Stichtag();

    // Makes the folders and the sample home and names them in the start options.
    void Anlegen();
    // Makes a folder of the world with its missing parents; it and every folder above it up
    // to the world's own carry the stichtag again.
    void OrdnerAnlegen(const std::string& pfad);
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
