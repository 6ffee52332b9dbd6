// The window's figures, measured on the real window (run it with a display, for example under
// xvfb-run), one figure per run so each starts warm but fresh:
//   bench_Fenster start    time from the start of the process to the first frame (sample home)
//   bench_Fenster suche    longest frame gap (the window drawing continuously) and longest
//                          UI-thread delay while the benchmark tree is searched
//   bench_Fenster zeilen   with 100,000 result rows: each area switch to its next frame, and
//                          the resident memory ($SORTELLO_BENCH_RUNDEN rounds, default 2)
// Writes only below the benchmark folder (see Baumgenerator.h).
#include "Baumgenerator.h"

#include "FlinkwerkSortello/App.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Musterdaten.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <ctime>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/time.h>

using Sortello::App::App;
using Sortello::App::Startoptionen;
using Sortello::App::Modelle::HauptVm;

namespace {

using Uhr = std::chrono::steady_clock;

double Ms(Uhr::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs an event loop until bedingung holds (or ten minutes have passed). A real loop, as the
// program runs one: plain processEvents() would leave the objects given to deleteLater alive.
bool Warte(const std::function<bool()>& bedingung) {
    const auto ende = Uhr::now() + std::chrono::minutes(10);
    if (bedingung()) return true;
    QEventLoop schleife;
    QTimer pruefen;
    pruefen.setInterval(1);
    QObject::connect(&pruefen, &QTimer::timeout, [&] {
        if (bedingung() || Uhr::now() > ende) schleife.quit();
    });
    pruefen.start();
    schleife.exec();
    return bedingung();
}

// Minor page faults of the process so far (fresh memory being touched for the first time).
long long Seitenfehler() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

// Milliseconds since the kernel started this process (in steps of its clock tick), so the
// loading of the libraries before main counts too.
double MsSeitProzessstart() {
    std::ifstream f("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto nachName = text.rfind(')');
    if (nachName == std::string::npos) return -1;
    std::istringstream felder(text.substr(nachName + 2));
    std::string feld;
    // Field 22 (starttime); the text after the name begins with field 3.
    for (int i = 3; i <= 22 && felder >> feld; ++i) {
    }
    timespec jetzt{};
    ::clock_gettime(CLOCK_BOOTTIME, &jetzt);
    const double start = std::atof(feld.c_str()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    return double(jetzt.tv_sec) * 1000.0 + double(jetzt.tv_nsec) / 1e6 - start;
}

long long Kib(const char* feld) {
    std::ifstream f("/proc/self/status");
    std::string zeile;
    while (std::getline(f, zeile))
        if (zeile.rfind(feld, 0) == 0) return std::atoll(zeile.c_str() + std::strlen(feld));
    return -1;
}

// A home whose Downloads folder holds 100,000 small files untouched for over a year.
std::string HunderttausendHeim() {
    const std::string heim = SortelloBench::BenchOrdner() + "/fenster-100k";
    const std::string fertig = heim + "/.fertig";
    if (::access(fertig.c_str(), F_OK) == 0) return heim;
    std::filesystem::create_directories(heim + "/Downloads");
    const time_t alt = ::time(nullptr) - 400 * 86400;
    for (int i = 0; i < 100000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/Downloads/datei-%06d.txt", i);
        const std::string pfad = heim + name;
        std::ofstream(pfad) << "Inhalt " << i << '\n';
        const timeval zeiten[2] = {{alt, 0}, {alt, 0}};
        ::utimes(pfad.c_str(), zeiten);
    }
    std::ofstream(fertig) << "1\n";
    return heim;
}

} // namespace

int main(int argc, char** argv) {
    const auto start = Uhr::now();
    const std::string art = argc > 1 ? argv[1] : "start";
    const std::string ordner = SortelloBench::BenchOrdner();
    // The Trash and the data folder lie beside the trees, never the real user's.
    ::setenv("XDG_DATA_HOME", (ordner + "/fenster-xdg").c_str(), 1);
    std::filesystem::create_directories(ordner + "/fenster-xdg");
    Startoptionen::Ordner = ordner + "/fenster-daten";
    int qargc = 1;
    App app(qargc, argv);

    if (art == "start") {
        const std::string muster = ordner + "/fenster-muster";
        if (::access(muster.c_str(), F_OK) != 0) Sortello::Kern::Musterdaten::Anlegen(muster, false, 2026);
        Startoptionen::Testheim = muster;
        if (!app.Starten()) return 1;
        bool bild = false;
        QObject::connect(app.Hauptfenster(), &QQuickWindow::frameSwapped, app.Hauptfenster(), [&] { bild = true; });
        Warte([&] { return bild; });
        std::printf("Start bis zum ersten Bild: %.0f ms ab main, %.0f ms ab Prozessstart\n", Ms(Uhr::now() - start),
                    MsSeitProzessstart());
        return 0;
    }

    if (art == "suche") {
        auto plan = SortelloBench::PlanAusUmgebung();
        SortelloBench::Baumgenerator(plan).Bauen();
        Startoptionen::Testheim = plan.Wurzel;
        if (!app.Starten()) return 1;
        QQuickWindow* w = app.Hauptfenster();
        HauptVm& vm = *app.Vm();
        std::vector<Uhr::time_point> bilder;
        // Each frame asks for the next one, as a running animation does: the window only draws
        // when something changed, so without this a quiet moment would count as a gap.
        // Counted on the UI thread, so a frame it could not take note of shows as a gap too.
        QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] {
            bilder.push_back(Uhr::now());
            w->update();
        });
        Warte([&] { return !bilder.empty(); });
        // A 5 ms timer shows how late the UI thread gets to its events.
        Uhr::duration laengsteVerspaetung{};
        auto letzterTakt = Uhr::now();
        QTimer takt;
        takt.setInterval(5);
        QObject::connect(&takt, &QTimer::timeout, [&] {
            const auto jetzt = Uhr::now();
            laengsteVerspaetung = std::max(laengsteVerspaetung, jetzt - letzterTakt - std::chrono::milliseconds(5));
            letzterTakt = jetzt;
        });
        bilder.clear();
        const auto suche = Uhr::now();
        letzterTakt = suche;
        takt.start();
        // The search itself, up to the moment its result arrives (taking the result over
        // builds the rows and is measured with the area switch).
        bool fertig = false;
        QObject::connect(&vm, &HauptVm::ZustandGeaendert, [&] {
            if (!vm.IstSuchen()) fertig = true;
        });
        vm.Suchen()->Ausfuehren();
        Warte([&] { return fertig; });
        const auto sucheEnde = Uhr::now();
        takt.stop();
        Uhr::duration laengsteLuecke{};
        for (size_t i = 1; i < bilder.size(); ++i)
            laengsteLuecke = std::max(laengsteLuecke, bilder[i] - bilder[i - 1]);
        std::printf("Suche im Bench-Baum: %.1f s, %zu Bilder, längste Lücke zwischen Bildern %.0f ms, "
                    "längste Verspätung des Oberflächen-Fadens %.0f ms\n",
                    Ms(sucheEnde - suche) / 1000, bilder.size(), Ms(laengsteLuecke), Ms(laengsteVerspaetung));
        return 0;
    }

    // 100,000 rows in one area.
    Startoptionen::Testheim = HunderttausendHeim();
    if (!app.Starten()) return 1;
    QQuickWindow* w = app.Hauptfenster();
    HauptVm& vm = *app.Vm();
    // A frame counts once its scene was taken over after the switch: the UI thread waits
    // while the render thread synchronises, so such a frame shows the new rows.
    std::atomic<bool> messen{false}, synchronisiert{false}, gezeigt{false};
    QObject::connect(
        w, &QQuickWindow::afterSynchronizing, w, [&] { synchronisiert = messen.load(); }, Qt::DirectConnection);
    QObject::connect(
        w, &QQuickWindow::frameSwapped, w, [&] { gezeigt = gezeigt || synchronisiert; }, Qt::DirectConnection);
    vm.Suchen()->Ausfuehren();
    Warte([&] { return vm.IstErgebnis(); });
    const int runden = std::getenv("SORTELLO_BENCH_RUNDEN") ? std::atoi(std::getenv("SORTELLO_BENCH_RUNDEN")) : 2;
    for (int runde = 0; runde < runden; ++runde) {
        for (int nr : {2, 0, 1, 3}) {
            auto* bereich = qobject_cast<Sortello::App::Modelle::BereichVm*>(vm.Bereiche()->Element(nr));
            // Let the previous switch settle (its old rows are deleted by the event loop).
            QEventLoop ruhe;
            QTimer::singleShot(100, &ruhe, &QEventLoop::quit);
            ruhe.exec();
            const long long fehlerVorher = Seitenfehler();
            const auto t = Uhr::now();
            bereich->Waehlen()->Ausfuehren();
            const auto vm_fertig = Uhr::now();
            const long long fehler = Seitenfehler() - fehlerVorher;
            synchronisiert = false;
            gezeigt = false;
            messen = true;
            w->update();
            Warte([&] { return gezeigt.load(); });
            messen = false;
            std::printf("Bereich %d (%d Zeilen): %.0f ms bis zum nächsten Bild (davon Ansichtsmodell %.0f ms, "
                        "%lld Seitenfehler)\n",
                        nr + 1, vm.Zeilen()->rowCount(), Ms(Uhr::now() - t), Ms(vm_fertig - t), fehler);
        }
    }
    std::printf("Speicher: %lld MiB jetzt (VmRSS), höchstens %lld MiB (VmHWM)\n", Kib("VmRSS:") / 1024,
                Kib("VmHWM:") / 1024);
    return 0;
}
