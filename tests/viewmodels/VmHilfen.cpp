/*
 * Shared helpers for the view model tests. A gtest environment creates one QCoreApplication for
 * the whole run, routes Qt messages through a handler that records "Beobachtbar:" warnings, and
 * points the error log at a temporary folder. Warten and Laufen drive the event loop by hand, so
 * answers queued by worker threads reach the view model; Ruhig builds on Warten. Heimat builds a
 * platform environment from the real Linux file system, a Trash under its temporary folder and the
 * fakes, and MitErgebnis swaps in the in-memory file system and fake Trash.
 */
#include "viewmodels/VmHilfen.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Zeit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace SortelloTest {

namespace {

// Qt can call the message handler from any thread, so both appending and UnbekannteNamen's copy
// take this lock.
std::mutex namenSperre;
std::vector<std::string> unbekannteNamen;
QtMessageHandler vorherigerHandler = nullptr;
std::unique_ptr<TempOrdner> protokollOrdner;

void Nachrichten(QtMsgType art, const QMessageLogContext& kontext, const QString& text) {
    if (text.startsWith(QStringLiteral("Beobachtbar:"))) {
        std::lock_guard halt(namenSperre);
        unbekannteNamen.push_back(text.toStdString());
    }
    // Every message, recorded or not, goes on to the handler installed before, so Qt's usual
    // output is kept.
    if (vorherigerHandler) vorherigerHandler(art, kontext, text);
}

// One application object for the whole program: the view models need its event loop.
class AppUmgebung : public ::testing::Environment {
public:
    void SetUp() override {
        // These are static because QCoreApplication needs argc and argv to stay valid for its
        // whole lifetime.
        static int argc = 1;
        static char name[] = "test_viewmodels";
        static char* argv[] = {name, nullptr};
        // If an application object already exists, app_ stays empty and TearDown's reset does
        // nothing.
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

// Registering during static initialization hands ownership to gtest, which runs SetUp before the
// first test.
[[maybe_unused]] ::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppUmgebung);

} // namespace

// Valid only between SetUp and TearDown; outside that window protokollOrdner is null.
std::string Protokoll() { return protokollOrdner->Pfad() + "/Fehler.log"; }

std::vector<std::string> UnbekannteNamen() {
    std::lock_guard halt(namenSperre);
    return unbekannteNamen;
}

// The title is recorded even when nothing is queued; an empty queue answers nullopt, which means
// cancelled. With spaeter, the answer goes through a zero-delay timer and arrives only once the
// event loop runs, for example inside Warten. pfad is captured by value because the queue front
// has already been popped.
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
    // The condition is checked before any event processing, so a condition that already holds
    // returns true at once.
    while (!bedingung()) {
        if (uhr.elapsed() > grenze.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects passed to deleteLater are destroyed here as well, since processEvents alone
        // leaves deferred deletions pending.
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

namespace SortelloTest {

namespace K = Sortello::Kern;
using Sortello::App::Modelle::HauptVm;

K::Plattform::PapierkorbErgebnis FakePapierkorb::InDenPapierkorb(const std::string& pfad) {
    // The gate comes before the count, so an item held at a closed gate is not yet counted in
    // versuche.
    schranke.Passieren();
    ++versuche;
    // A refused item stays in the in-memory file system.
    if (verweigert) return K::Plattform::PapierkorbErgebnis::Misserfolg("Papierkorb voll");
    // The lock keeps overlapping calls from removing from the in-memory file system at the same
    // time.
    std::lock_guard halt(sperre_);
    dateien_->Entfernen(pfad);
    // The reported location is "/papierkorb" plus the original path, for example /h/a.txt becomes
    // /papierkorb/h/a.txt.
    return K::Plattform::PapierkorbErgebnis::Erfolg("/papierkorb" + pfad);
}

K::FundPtr MitErgebnis::Fund(const std::string& rel, int64_t groesse, const std::string& ort, int tageAlt) {
    auto& info = fs->Datei(h.heim + "/" + rel, groesse, K::Zeit::MinusTage(K::Zeit::Jetzt(), tageAlt));
    auto f = K::Fund::Aus(h.heim + "/" + rel, info);
    f->Laufwerk = "/";
    f->Ort = ort;
    return f;
}

K::DuplikatGruppePtr MitErgebnis::Gruppe(const std::vector<std::pair<K::FundPtr, std::string>>& dateien) {
    auto g = std::make_shared<K::DuplikatGruppe>();
    for (const auto& [f, grund] : dateien) {
        g->Dateien.push_back(f);
        // A file with an empty reason belongs to the group but is not proposed.
        if (!grund.empty()) g->Vorschlag.Setzen(f, grund);
    }
    g->Hash = std::string(64, 'A');
    return g;
}

std::unique_ptr<HauptVm> MitErgebnis::Vm() {
    K::Plattform::Umgebung u = h.Umgebung();
    // Only the file system and the Trash are replaced; drives, apps, access and the home still
    // come from h.
    u.Dateien = fs;
    u.Papierkorb = papierkorb;
    auto vm = std::make_unique<HauptVm>(u, Sortello::App::Datenordner(h.daten), h.dialoge, false, std::nullopt, false,
                                        false);
    // Waits for the initial reading to finish, so each test starts from a view model with no
    // outstanding answers.
    EXPECT_TRUE(Ruhig(*vm));
    return vm;
}

Sortello::App::Modelle::BereichVm* Karte(const HauptVm& vm, int art) {
    // Null when the element at art is not a BereichVm.
    return qobject_cast<Sortello::App::Modelle::BereichVm*>(vm.Bereiche()->Element(art));
}

Sortello::App::Modelle::FundZeile* Zeile(const HauptVm& vm, const std::string& pfad) {
    for (auto* z : vm.FundZeilen())
        if (z->Fund()->Pfad == pfad) return z;
    return nullptr;
}

std::vector<std::string> Posten(HauptVm& vm) {
    // Opening and then cancelling the confirmation is a side effect the caller sees.
    vm.PapierkorbFragen()->Ausfuehren();
    EXPECT_TRUE(vm.DialogOffen());
    std::vector<std::string> aus;
    for (QObject* o : vm.DialogPostenListe()) {
        auto p = qobject_cast<Sortello::App::Modelle::DialogPosten*>(o);
        aus.push_back((p->Bereich() + QStringLiteral(": ") + p->Anzahl() + QStringLiteral(", ") + p->Groesse()).toStdString());
    }
    vm.DialogAbbrechen()->Ausfuehren();
    return aus;
}

} // namespace SortelloTest
