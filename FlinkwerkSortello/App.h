#pragma once
#include "FlinkwerkSortello/Datenordner.h"
#include "FlinkwerkSortello/viewmodels/IDialoge.h"
#include "Sortello.Kern/Plattform/Umgebung.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QQmlApplicationEngine;
class QQmlEngine;

namespace Sortello::App {

namespace Modelle {
class HauptVm;
}

// The toolkit application of the windowed mode: builds the main window over its view model,
// the services and the folder picker, and installs the three application-wide handlers (a
// failed command shows a warning, an error escaping on the UI thread is logged and shown,
// the end of the run disposes the view model once).
class App final : public QGuiApplication {
    Q_OBJECT

public:
    // What the start-up builds, exchangeable for tests.
    struct Bausteine {
        std::function<Kern::Plattform::Umgebung(const std::optional<std::string>& heim)> Umgebung;
        // The folder picker over the main window (made once the window exists); it first
        // opens in heim, the home folder the window searches.
        std::function<std::shared_ptr<Modelle::IDialoge>(QQmlEngine& engine, QQuickWindow* fenster,
                                                         const std::string& heim)>
            Dialoge;
        std::function<std::unique_ptr<Modelle::HauptVm>(Kern::Plattform::Umgebung, Datenordner,
                                                        std::shared_ptr<Modelle::IDialoge>, bool,
                                                        std::optional<std::vector<std::string>>)>
            Vm;
        static Bausteine Standard();
    };

    App(int& argc, char** argv);
    ~App() override;

    // The windowed run: Qt sees only the program name and the arguments our own command line
    // did not take. Starts the toolkit with the default font, builds the window (or the
    // start-up error window) and returns the toolkit's exit code.
    static int Laufen(const std::string& programm, const std::vector<std::string>& fremdeArgumente);

    // Builds the main window, or, when any step of the wiring fails, logs the error with the
    // source "Start" and shows the start-up error window instead. True for the main window.
    bool Starten(const Bausteine& bausteine = Bausteine::Standard());

    // Takes down what Starten built: the QML engine first, then the view model, disposed once.
    void Abbauen();

    Modelle::HauptVm* Vm() const { return vm_.get(); }
    QQuickWindow* Hauptfenster() const { return fenster_.get(); }
    QQuickWindow* Fehlerfenster() const { return fehlerfenster_.get(); }

    // Catches every error escaping an event handler on the UI thread: logged with the source
    // "Oberfläche" and shown as a warning; running out of memory is logged and passed on.
    bool notify(QObject* empfaenger, QEvent* ereignis) override;

    static constexpr const char* Titel = "flinkwerk - Sortello";

private:
    // The composition root; every error passes to Starten.
    void Starte(const Bausteine& bausteine);
    void FehlerfensterZeigen(const std::exception& fehler);
    void Oberflaechenfehler(const std::exception& fehler);
    void VmEntsorgen();

    std::unique_ptr<Modelle::HauptVm> vm_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<QQuickWindow> fenster_;
    std::unique_ptr<QQmlApplicationEngine> fehlerEngine_;
    std::unique_ptr<QQuickWindow> fehlerfenster_;
    bool entsorgt_ = false;
};

} // namespace Sortello::App
