#include "viewmodels/VmHilfen.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace SortelloTest {

namespace {

std::mutex namenSperre;
std::vector<std::string> unbekannteNamen;
QtMessageHandler vorherigerHandler = nullptr;
std::unique_ptr<TempOrdner> protokollOrdner;

void Nachrichten(QtMsgType art, const QMessageLogContext& kontext, const QString& text) {
    if (text.startsWith(QStringLiteral("Beobachtbar:"))) {
        std::lock_guard halt(namenSperre);
        unbekannteNamen.push_back(text.toStdString());
    }
    if (vorherigerHandler) vorherigerHandler(art, kontext, text);
}

// One application object for the whole program: the view models need its event loop.
class AppUmgebung : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_viewmodels";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
        vorherigerHandler = qInstallMessageHandler(Nachrichten);
        // The error log goes into a temporary folder, never to the user's.
        protokollOrdner = std::make_unique<TempOrdner>();
        Sortello::App::Fehlerprotokoll::Festlegen(protokollOrdner->Pfad());
    }
    void TearDown() override {
        app_.reset();
        Sortello::App::Fehlerprotokoll::Festlegen("");
        protokollOrdner.reset();
    }

private:
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppUmgebung);

} // namespace

std::string Protokoll() { return protokollOrdner->Pfad() + "/Fehler.log"; }

std::vector<std::string> UnbekannteNamen() {
    std::lock_guard halt(namenSperre);
    return unbekannteNamen;
}

void FakeDialoge::OrdnerWaehlenAsync(const std::string& t, Antwort antwort) {
    titel.push_back(t);
    std::optional<std::string> pfad;
    if (!antworten.empty()) {
        pfad = antworten.front();
        antworten.pop_front();
    }
    if (spaeter) QTimer::singleShot(0, [antwort, pfad] { antwort(pfad); });
    else antwort(pfad);
}

bool Warten(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze) {
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung()) {
        if (uhr.elapsed() > grenze.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void Laufen(std::chrono::milliseconds dauer) {
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < dauer.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool Ruhig(const Sortello::App::Modelle::HauptVm& vm) {
    return Warten([&] { return !vm.LesenLaeuft(); });
}

Heimat::Heimat() {
    MachOrdner(heim);
    MachOrdner(daten);
    MachOrdner(temp / "xdg");
    MachOrdner(temp / "laufzeit");
}

Sortello::Kern::Plattform::Umgebung Heimat::Umgebung() const {
    Sortello::Kern::Plattform::FreedesktopPapierkorb::Optionen optionen;
    optionen.HeimPapierkorb = temp / "xdg/Trash";
    return {std::make_shared<Sortello::Kern::Plattform::LinuxDateiSystem>(),
            std::make_shared<Sortello::Kern::Plattform::FreedesktopPapierkorb>(optionen),
            laufwerke,
            apps,
            zugriff,
            heim};
}

std::unique_ptr<Sortello::App::Modelle::HauptVm> Heimat::Vm(bool muster, std::optional<std::vector<std::string>> start) {
    return std::make_unique<Sortello::App::Modelle::HauptVm>(Umgebung(), Sortello::App::Datenordner(daten), dialoge,
                                                              muster, std::move(start), false, false);
}

std::vector<std::string> Arten(const Sortello::App::Modelle::ObjektListe& liste) {
    std::vector<std::string> aus;
    for (int i = 0; i < liste.Anzahl(); ++i)
        aus.push_back(liste.data(liste.index(i), Sortello::App::Modelle::ObjektListe::ArtRolle).toString().toStdString());
    return aus;
}

} // namespace SortelloTest
