// A window's clean-up without a screen, for tests that run several at once: the window's view
// model searches the home, ticks the duplicates (the proposed copies, or the kept ones),
// opens the confirmation, waits at a gate and confirms. It links what the program links and
// nothing of the tests, so its lock lies where the program's does.
//
//     sortello_aufraeumprobe HEIM DATEN vorschlag|behalten BEREIT-FD TOR-FD
//
// Writes one byte to BEREIT-FD when the confirmation is open, confirms when TOR-FD reaches its
// end, and exits 0 after the clean-up ran (its report on stdout), else 1 with why on stderr.
#include "FlinkwerkSortello/Datenordner.h"
#include "FlinkwerkSortello/viewmodels/FundZeile.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Plattform/Umgebung.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using Sortello::App::Modelle::FundZeile;
using Sortello::App::Modelle::HauptVm;

namespace {

bool Warten(const std::function<bool()>& bedingung) {
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung()) {
        if (uhr.elapsed() > 600'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

int Scheitern(const char* warum) {
    std::fprintf(stderr, "%s\n", warum);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) return Scheitern("HEIM DATEN vorschlag|behalten BEREIT-FD TOR-FD");
    QCoreApplication app(argc, argv);
    const std::string heim = argv[1];
    const bool behalten = std::string(argv[3]) == "behalten";
    const int bereit = std::atoi(argv[4]), tor = std::atoi(argv[5]);

    HauptVm vm(Sortello::Kern::Plattform::Umgebung::FuerDiesenComputer(heim), Sortello::App::Datenordner(argv[2]),
               nullptr, false, std::vector<std::string>{heim}, false, false);
    if (!Warten([&] { return !vm.LesenLaeuft(); })) return Scheitern("Lesen hängt");
    vm.Suchen()->Ausfuehren();
    if (!Warten([&] { return !vm.SucheLaeuft(); }) || !vm.HatErgebnis()) return Scheitern("keine Suche");
    // The duplicates' card is the active one: its rows, one per copy, each with the
    // proposal's reason where that copy can go.
    vm.KeineWaehlen()->Ausfuehren();
    for (QObject* o : vm.Zeilen()->Elemente())
        if (auto z = qobject_cast<FundZeile*>(o); z && z->HatGrund() != behalten && !z->Umschalten(true))
            return Scheitern("Häkchen verweigert");
    if (vm.Auswahl() == 0) return Scheitern("nichts angekreuzt");
    vm.PapierkorbFragen()->Ausfuehren();
    if (!vm.DialogOffen() || !vm.KannBestaetigen()) return Scheitern("keine Bestätigung");

    char c = 1;
    while (::write(bereit, &c, 1) < 0 && errno == EINTR) {
    }
    ssize_t n;
    do n = ::read(tor, &c, 1);
    while (n > 0 || (n < 0 && errno == EINTR));
    vm.Bestaetigen()->Ausfuehren();
    if (!Warten([&] { return vm.IstErledigt() && !vm.Arbeitet(); })) return Scheitern("kein Ende des Aufräumens");
    std::printf("%s\n%s\n", vm.ErledigtTitel().toStdString().c_str(), vm.ErledigtText().toStdString().c_str());
    return 0;
}
