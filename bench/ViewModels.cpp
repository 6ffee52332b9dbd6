// View-model benchmarks (plain timings, best of several runs, printed to stdout):
//  - Uebernehmen: taking over a result of 100,000 offered large old files with the large-files
//    area active, so its 100,000 rows (and their group headers) are built;
//  - Duplikate: the same with 50,000 groups of two copies and the duplicates area active;
//  - Wechseln: switching from an empty area to the area of 100,000 rows;
//  - Alle / Keine: ticking and unticking all 100,000 rows of the active area;
//  - Suche: a search of the bench tree (see Baumgenerator.h) from the view model: how often
//    progress reached the UI thread per second, and the longest time the UI thread did not
//    get back to its event loop while the search ran (the final take-over not included).
#include "Baumgenerator.h"

#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Zeit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <time.h>

using namespace Sortello::App::Modelle;
namespace K = Sortello::Kern;

namespace {

class Laufwerke : public K::Plattform::ILaufwerke {
public:
    std::vector<K::Plattform::Laufwerk> Alle() override { return {{"/", "System", K::Plattform::LaufwerkArt::Intern, false, "ext4", 0, 0}}; }
    std::pair<int64_t, int64_t> Platz(const std::string&) override { return {1, 2}; }
};

class Apps : public K::Plattform::IApps {
public:
    std::unordered_set<std::string> namen;
    std::vector<std::string> Pfade(const std::string&) override { return {}; }
    std::optional<std::string> Name(const std::string&) override { return std::nullopt; }
    bool HerstellerInstalliert(const std::string&) override { return false; }
    const std::unordered_set<std::string>& SystemNamen() override { return namen; }
};

class Zugriff : public K::Plattform::IZugriff {
public:
    std::optional<bool> HatVollzugriff() override { return std::nullopt; }
    void EinstellungenOeffnen() override {}
    void ImOrdnerZeigen(const std::string&) override {}
    void PapierkorbOeffnen() override {}
    void WebseiteOeffnen() override {}
};

void Ruhig(const HauptVm& vm) {
    while (vm.LesenLaeuft()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// CPU time of the calling (UI) thread: on a shared machine the wall time also counts the
// time other processes held the processor.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Zeit {
    double wand = 1e9, cpu = 1e9;
};

void Messen(Zeit& z, const std::function<void()>& f) {
    QElapsedTimer uhr;
    double cpu = CpuMs();
    uhr.start();
    f();
    z.wand = std::min(z.wand, static_cast<double>(uhr.nsecsElapsed()) / 1e6);
    z.cpu = std::min(z.cpu, CpuMs() - cpu);
}

struct Aufbau {
    std::string ordner;
    std::unique_ptr<HauptVm> vm;
    explicit Aufbau(const std::string& heim) : ordner(SortelloBench::BenchOrdner() + "/vm-daten") {
        std::filesystem::create_directories(ordner);
        K::Plattform::FreedesktopPapierkorb::Optionen o;
        o.HeimPapierkorb = ordner + "/Trash";
        K::Plattform::Umgebung u{std::make_shared<K::Plattform::LinuxDateiSystem>(),
                                 std::make_shared<K::Plattform::FreedesktopPapierkorb>(o),
                                 std::make_shared<Laufwerke>(),
                                 std::make_shared<Apps>(),
                                 std::make_shared<Zugriff>(),
                                 heim};
        vm = std::make_unique<HauptVm>(u, Sortello::App::Datenordner(ordner), nullptr, true, std::nullopt, false, false);
        Ruhig(*vm);
    }
    BereichVm* Karte(int i) const { return qobject_cast<BereichVm*>(vm->Bereiche()->Element(i)); }
};

K::SuchergebnisPtr GrossesErgebnis(int n) {
    auto e = std::make_shared<K::Suchergebnis>();
    K::Zeitpunkt alt = K::Zeit::MinusTage(K::Zeit::Jetzt(), 1000);
    for (int i = 0; i < n; ++i) {
        auto f = std::make_shared<K::Fund>();
        f->Pfad = "/home/u/Ordner" + std::to_string(i % 1000) + "/datei-" + std::to_string(i) + ".bin";
        f->Ort = "Ordner" + std::to_string(i % 1000);
        f->Groesse = 200'000'000 + i;
        f->Frei = f->Groesse;
        f->Geaendert = alt;
        e->Gross.push_back(f);
    }
    return e;
}

K::SuchergebnisPtr DuplikatErgebnis(int gruppen) {
    auto e = std::make_shared<K::Suchergebnis>();
    K::Zeitpunkt alt = K::Zeit::MinusTage(K::Zeit::Jetzt(), 100);
    for (int g = 0; g < gruppen; ++g) {
        auto gruppe = std::make_shared<K::DuplikatGruppe>();
        for (int k = 0; k < 2; ++k) {
            auto f = std::make_shared<K::Fund>();
            f->Pfad = "/home/u/Kopien" + std::to_string(k) + "/d-" + std::to_string(g) + ".bin";
            f->Groesse = f->Frei = 2'000'000 + g;
            f->Geaendert = alt;
            gruppe->Dateien.push_back(f);
        }
        gruppe->Vorschlag.Setzen(gruppe->Dateien[1], "«Kopie» im Namen");
        e->Duplikate.push_back(gruppe);
    }
    return e;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int kN = 100'000;
    constexpr int kLaeufe = 5;
    Zeit uebernehmen, duplikate, wechseln, alle, keine;
    for (int lauf = 0; lauf < kLaeufe; ++lauf) {
        Aufbau a("/home/u");
        a.Karte(1)->Waehlen()->Ausfuehren();
        auto e = GrossesErgebnis(kN);
        Messen(uebernehmen, [&] { a.vm->ErgebnisUebernehmen(e, 1'000'000); });
        if (a.vm->FundZeilen().size() != kN) std::fprintf(stderr, "unerwartet: %zu Zeilen\n", a.vm->FundZeilen().size());
        a.Karte(3)->Waehlen()->Ausfuehren();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Messen(wechseln, [&] { a.Karte(1)->Waehlen()->Ausfuehren(); });
        Messen(alle, [&] { a.vm->AlleWaehlen()->Ausfuehren(); });
        if (a.vm->AktuelleAuswahl().Anzahl() != kN) std::fprintf(stderr, "unerwartet: %d gewählt\n", a.vm->AktuelleAuswahl().Anzahl());
        Messen(keine, [&] { a.vm->KeineWaehlen()->Ausfuehren(); });

        Aufbau d("/home/u");
        auto de = DuplikatErgebnis(kN / 2);
        Messen(duplikate, [&] { d.vm->ErgebnisUebernehmen(de, 1'000'000); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto zeige = [](const char* was, const Zeit& z) {
        std::printf("%-42s %8.1f ms CPU  %8.1f ms Wand\n", was, z.cpu, z.wand);
    };
    zeige("Uebernehmen (100'000 Zeilen, Bereich 2)", uebernehmen);
    zeige("Uebernehmen (50'000 Duplikatgruppen)", duplikate);
    zeige("Wechseln auf 100'000 Zeilen", wechseln);
    zeige("Alle (100'000 Zeilen)", alle);
    zeige("Keine (100'000 Zeilen)", keine);

    // The search of the bench tree.
    auto plan = SortelloBench::PlanAusUmgebung();
    SortelloBench::Baumgenerator(plan).Bauen();
    Aufbau s(plan.Wurzel);
    QElapsedTimer uhr;
    int meldungen = 0;
    qint64 ersteMeldung = -1, letzteMeldung = -1;
    QObject::connect(s.vm.get(), &HauptVm::FortschrittTextGeaendert, s.vm.get(), [&] {
        ++meldungen;
        if (ersteMeldung < 0) ersteMeldung = uhr.elapsed();
        letzteMeldung = uhr.elapsed();
    });
    qint64 kleinsterAbstand = 1'000'000;
    qint64 vorige = -1;
    QObject::connect(s.vm.get(), &HauptVm::FortschrittTextGeaendert, s.vm.get(), [&] {
        qint64 jetzt = uhr.elapsed();
        if (vorige >= 0) kleinsterAbstand = std::min(kleinsterAbstand, jetzt - vorige);
        vorige = jetzt;
    });
    // A 1 ms tick on the UI thread: the longest gap between ticks is the longest handler.
    double laengsteLuecke = 0;
    QElapsedTimer takt;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (s.vm->SucheLaeuft()) laengsteLuecke = std::max(laengsteLuecke, static_cast<double>(takt.nsecsElapsed()) / 1e6);
        takt.restart();
    });
    uhr.start();
    takt.start();
    ticker.start();
    s.vm->Suchen()->Ausfuehren();
    while (s.vm->SucheLaeuft()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    double dauer = static_cast<double>(uhr.elapsed()) / 1000.0;
    ticker.stop();
    std::printf("Suche des Bench-Baums                     %8.1f s, %d Fortschrittsmeldungen im UI-Faden "
                "(%.1f je Sekunde, kleinster Abstand %lld ms)\n",
                dauer, meldungen, meldungen / dauer, static_cast<long long>(kleinsterAbstand));
    std::printf("Laengster UI-Handler waehrend der Suche   %8.1f ms (Takt 1 ms)\n", laengsteLuecke);
    std::printf("Ergebnis: %s\n", s.vm->StatusText().toStdString().c_str());
    std::filesystem::remove_all(s.ordner);
    return 0;
}
