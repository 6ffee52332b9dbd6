#include "FlinkwerkSortello/App.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Marke/Dialoge.h"
#include "FlinkwerkSortello/Marke/Einrichtung.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/Webseite.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QTranslator>

#include <filesystem>
#include <new>
#include <system_error>

namespace Sortello::App {

namespace {

const QUrl kHauptfenster(QStringLiteral("qrc:/qt/qml/Sortello/Ansichten/HauptFenster.qml"));
const QUrl kStartfehler(QStringLiteral("qrc:/qt/qml/Sortello/Ansichten/StartFehler.qml"));

void OrdnerAnlegen(const std::string& ordner) {
    std::error_code ec;
    std::filesystem::create_directories(ordner, ec);
    if (ec) Kern::WirfErrno(ec.value(), ordner);
}

// QML that does not build is an error of the start, not a warning on the console.
QString Fehlertexte(const QList<QQmlError>& fehler) {
    QStringList zeilen;
    for (const auto& f : fehler) zeilen << f.toString();
    return zeilen.join(QLatin1Char('\n'));
}

// The style, palette and default font are the process's and may be set only once, before
// the first QML is loaded; every engine needs the module's import path.
void Einrichten(QQmlEngine& engine) {
    static bool einmal = false;
    if (!einmal) {
        einmal = true;
        Marke::Einrichten(engine);
    } else {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
}

void Zentrieren(QQuickWindow& w) {
    QScreen* schirm = w.screen();
    if (!schirm) return;
    const QRect frei = schirm->availableGeometry();
    w.setPosition(frei.x() + (frei.width() - w.width()) / 2, frei.y() + (frei.height() - w.height()) / 2);
}

// The view model is made before the window, the folder picker over the window after it: the
// view model gets this stand-in, which passes every request on once the picker exists.
class Weiterleitung final : public Modelle::IDialoge {
public:
    std::shared_ptr<Modelle::IDialoge> Ziel;
    void OrdnerWaehlenAsync(const std::string& titel, Antwort antwort) override {
        if (!Ziel) throw Kern::UngueltigeOperation("Der Ordnerdialog ist noch nicht bereit.");
        Ziel->OrdnerWaehlenAsync(titel, std::move(antwort));
    }
};

// The toolkit's own texts (the buttons of its fallback folder picker) in the window's
// language: Qt's German translation, written the Swiss way ("ss" for "ß"). Without the
// translation installed they stay English.
class Uebersetzung final : public QTranslator {
public:
    explicit Uebersetzung(QObject* eltern) : QTranslator(eltern) {
        (void)qt_.load(QLocale(QLocale::German, QLocale::Switzerland), QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    QString translate(const char* kontext, const char* quelle, const char* unterscheidung, int n) const override {
        QString text = qt_.translate(kontext, quelle, unterscheidung, n);
        text.replace(QChar(0x00DF), QLatin1String("ss"));
        return text;
    }
    bool isEmpty() const override { return qt_.isEmpty(); }

private:
    QTranslator qt_;
};

} // namespace

App::Bausteine App::Bausteine::Standard() {
    Bausteine b;
    b.Umgebung = [](const std::optional<std::string>& heim) {
        // An opener that could do nothing says so in the log: the user saw nothing happen.
        return Kern::Plattform::Umgebung::FuerDiesenComputer(
            heim, [](const std::string& text) { Fehlerprotokoll::Schreibe("Knopf", Kern::Fehler(text)); });
    };
    b.Dialoge = [](QQmlEngine& engine, QQuickWindow* fenster, const std::string& heim) -> std::shared_ptr<Modelle::IDialoge> {
        return std::make_shared<Ansichten::Dialoge>(engine, fenster, heim);
    };
    b.Vm = [](Kern::Plattform::Umgebung umgebung, Datenordner daten, std::shared_ptr<Modelle::IDialoge> dialoge,
              bool muster, std::optional<std::vector<std::string>> nur) {
        return std::make_unique<Modelle::HauptVm>(std::move(umgebung), std::move(daten), std::move(dialoge), muster,
                                                  std::move(nur));
    };
    return b;
}

App::App(int& argc, char** argv) : QGuiApplication(argc, argv) {
    // The application's name, not a display name: a display name would be appended to
    // every window title.
    setApplicationName(QStringLiteral("Sortello"));
    setApplicationVersion(QStringLiteral(SORTELLO_VERSION));
    // On Wayland the compositor finds the icon through the desktop entry of this name.
    setDesktopFileName(QStringLiteral("flinkwerk-sortello"));
    // The window speaks Swiss German, the toolkit's own parts (dates in the fallback folder
    // picker, its buttons) too. Our own texts and numbers never depend on the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    installTranslator(new Uebersetzung(this));
}

App::~App() { Abbauen(); }

int App::Laufen(const std::string& programm, const std::vector<std::string>& fremdeArgumente) {
    // The toolkit's own warnings and errors go to stderr; its debug and info chatter not.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    std::vector<std::string> halter;
    halter.push_back(programm);
    halter.insert(halter.end(), fremdeArgumente.begin(), fremdeArgumente.end());
    std::vector<char*> argv;
    for (auto& a : halter) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(halter.size());
    App app(argc, argv.data());
    app.Starten();
    const int code = exec();
    app.Abbauen();
    return code;
}

bool App::Starten(const Bausteine& bausteine) {
    try {
        Starte(bausteine);
        return true;
    } catch (const std::exception& e) {
        Fehlerprotokoll::Schreibe("Start", e);
        FehlerfensterZeigen(e);
    } catch (...) {
        const Kern::Fehler e("Unbekannter Fehler beim Start.");
        Fehlerprotokoll::Schreibe("Start", e);
        FehlerfensterZeigen(e);
    }
    return false;
}

void App::Starte(const Bausteine& bausteine) {
    const Datenordner daten(Startoptionen::Ordner ? *Startoptionen::Ordner : Datenordner::Standard());
    OrdnerAnlegen(daten.Pfad);
    Fehlerprotokoll::Festlegen(daten.Pfad);

    auto umgebung = bausteine.Umgebung(Startoptionen::Testheim);
    const std::string heim = umgebung.Heim;
    auto dialoge = std::make_shared<Weiterleitung>();
    // The view model comes first: the window receives it as a required property and
    // never sees a moment without it.
    auto vm = bausteine.Vm(std::move(umgebung), daten, dialoge, Startoptionen::Testheim.has_value(),
                           Startoptionen::NurOrdner);

    auto engine = std::make_unique<QQmlApplicationEngine>();
    Einrichten(*engine);
    QQmlComponent bauplan(engine.get(), kHauptfenster, QQmlComponent::PreferSynchronous);
    if (!bauplan.isReady())
        throw Kern::Fehler("Das Hauptfenster lässt sich nicht aufbauen: " + Fehlertexte(bauplan.errors()).toStdString());
    const QString webseite = QString::fromUtf8(Kern::Plattform::WebseiteHost.data(),
                                               static_cast<qsizetype>(Kern::Plattform::WebseiteHost.size()));
    QObject* wurzel = bauplan.createWithInitialProperties(
        {{QStringLiteral("vm"), QVariant::fromValue<QObject*>(vm.get())}, {QStringLiteral("webseite"), webseite}});
    auto* fenster = qobject_cast<QQuickWindow*>(wurzel);
    if (!fenster) {
        delete wurzel;
        throw Kern::Fehler("Das Hauptfenster lässt sich nicht aufbauen: " + Fehlertexte(bauplan.errors()).toStdString());
    }
    std::unique_ptr<QQuickWindow> haupt(fenster);
    dialoge->Ziel = bausteine.Dialoge(*engine, fenster, heim);

    // A parentless object seen by QML makes every garbage collection walk all its children,
    // and the view model owns every result row; with a parent the collector leaves them be.
    // It is still deleted here, before the application.
    vm->setParent(this);

    Modelle::HauptVm* roh = vm.get();
    Modelle::Befehl::BeiFehler = [roh](const std::exception& e) {
        roh->Melden(QStringLiteral("Das hat nicht geklappt: ") + Modelle::Anzeige::Text(e.what()), true);
    };
    connect(this, &QCoreApplication::aboutToQuit, this, &App::VmEntsorgen, Qt::UniqueConnection);

    vm_ = std::move(vm);
    engine_ = std::move(engine);
    fenster_ = std::move(haupt);
    entsorgt_ = false;
    Zentrieren(*fenster);
    fenster->show();
}

void App::FehlerfensterZeigen(const std::exception& fehler) {
    // Whatever the failed wiring built is never shown.
    Abbauen();

    fehlerEngine_ = std::make_unique<QQmlApplicationEngine>();
    Einrichten(*fehlerEngine_);
    QQmlComponent bauplan(fehlerEngine_.get(), kStartfehler, QQmlComponent::PreferSynchronous);
    if (!bauplan.isReady()) {
        Fehlerprotokoll::Schreibe("Start", Kern::Fehler("Das Fehlerfenster lässt sich nicht aufbauen: " +
                                                        Fehlertexte(bauplan.errors()).toStdString()));
        return;
    }
    const QString text = QStringLiteral("Die App kann ihren Datenordner nicht anlegen: ") + Modelle::Anzeige::Text(fehler.what());
    QObject* wurzel = bauplan.createWithInitialProperties({{QStringLiteral("text"), text}});
    auto* w = qobject_cast<QQuickWindow*>(wurzel);
    if (!w) {
        delete wurzel;
        const Kern::Fehler f("Das Fehlerfenster lässt sich nicht aufbauen: " + Fehlertexte(bauplan.errors()).toStdString());
        Fehlerprotokoll::Schreibe("Start", f);
        return;
    }
    fehlerfenster_.reset(w);
    Zentrieren(*w);
    w->show();
}

void App::VmEntsorgen() {
    if (!vm_ || entsorgt_) return;
    entsorgt_ = true;
    vm_->Dispose();
}

void App::Abbauen() {
    Modelle::Befehl::BeiFehler = nullptr;
    // Windows before their engines, the engines before the view model they bind to.
    fenster_.reset();
    engine_.reset();
    fehlerfenster_.reset();
    fehlerEngine_.reset();
    VmEntsorgen();
    vm_.reset();
}

void App::Oberflaechenfehler(const std::exception& fehler) {
    Fehlerprotokoll::Schreibe("Oberfläche", fehler);
    if (vm_) vm_->Melden(QStringLiteral("Das hat nicht geklappt: ") + Modelle::Anzeige::Text(fehler.what()), true);
}

bool App::notify(QObject* empfaenger, QEvent* ereignis) {
    try {
        return QGuiApplication::notify(empfaenger, ereignis);
    } catch (const std::bad_alloc& e) {
        Fehlerprotokoll::Schreibe("Oberfläche", e);
        throw;
    } catch (const std::exception& e) {
        Oberflaechenfehler(e);
    } catch (...) {
        Oberflaechenfehler(Kern::Fehler("Unbekannter Fehler."));
    }
    return false;
}

} // namespace Sortello::App
