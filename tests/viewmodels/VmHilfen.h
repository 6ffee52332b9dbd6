#pragma once
// Fakes of the services and the folder picker, an application object for the event loop,
// and a HauptVm over a temporary home and data folder.
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "FlinkwerkSortello/viewmodels/IDialoge.h"
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "gemeinsam/FakeDateiSystem.h"
#include "gemeinsam/Schranke.h"
#include "gemeinsam/TestHilfen.h"

#include <QCoreApplication>
#include <QString>

#include <ostream>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace SortelloTest {

class FakeLaufwerke : public Sortello::Kern::Plattform::ILaufwerke {
public:
    std::mutex sperre;
    std::vector<Sortello::Kern::Plattform::Laufwerk> liste{
        {"/", "System", Sortello::Kern::Plattform::LaufwerkArt::Intern, false, "ext4", 0, 0}};
    std::pair<int64_t, int64_t> platz{40'000'000'000, 100'000'000'000};
    std::atomic<int> alleAufrufe{0};

    // Closed, it holds every search and every reading of the drive list.
    Schranke schranke;

    std::vector<Sortello::Kern::Plattform::Laufwerk> Alle() override {
        ++alleAufrufe;
        schranke.Passieren();
        std::lock_guard halt(sperre);
        return liste;
    }
    std::pair<int64_t, int64_t> Platz(const std::string&) override {
        std::lock_guard halt(sperre);
        return platz;
    }
};

class FakeApps : public Sortello::Kern::Plattform::IApps {
public:
    std::unordered_set<std::string> systemNamen;
    std::vector<std::string> Pfade(const std::string&) override { return {}; }
    std::optional<std::string> Name(const std::string&) override { return std::nullopt; }
    bool HerstellerInstalliert(const std::string&) override { return false; }
    const std::unordered_set<std::string>& SystemNamen() override { return systemNamen; }
};

class FakeZugriff : public Sortello::Kern::Plattform::IZugriff {
public:
    std::optional<bool> vollzugriff;
    std::vector<std::string> gezeigt;
    int papierkorbGeoeffnet = 0;
    int einstellungenGeoeffnet = 0;
    int webseiteGeoeffnet = 0;
    std::optional<bool> HatVollzugriff() override { return vollzugriff; }
    void EinstellungenOeffnen() override { ++einstellungenGeoeffnet; }
    void ImOrdnerZeigen(const std::string& pfad) override { gezeigt.push_back(pfad); }
    void PapierkorbOeffnen() override { ++papierkorbGeoeffnet; }
    void WebseiteOeffnen() override { ++webseiteGeoeffnet; }
};

// Answers with the queued paths in order; a picker with nothing queued is cancelled.
class FakeDialoge : public Sortello::App::Modelle::IDialoge {
public:
    std::deque<std::optional<std::string>> antworten;
    std::vector<std::string> titel;
    bool spaeter = false;  // answer from the event loop instead of at once
    void OrdnerWaehlenAsync(const std::string& t, Antwort antwort) override;
};

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool Warten(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze = std::chrono::seconds(20));
// Runs the event loop for a while.
void Laufen(std::chrono::milliseconds dauer);
// Waits until no background answer of the view model is outstanding.
bool Ruhig(const Sortello::App::Modelle::HauptVm& vm);

// A temporary home, data folder, Trash, runtime folder and places of the clean-up's lock
// (HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and the lock places' stand-in point into it).
struct Heimat {
    TempOrdner temp;
    std::string heim = temp / "heim";
    std::string daten = temp / "daten";
    UmgebungsVariable home{"HOME", heim};
    UmgebungsVariable xdg{"XDG_DATA_HOME", temp / "xdg"};
    UmgebungsVariable laufzeit{"XDG_RUNTIME_DIR", temp / "laufzeit"};
    // The clean-up's lock lies here, never in the machine's runtime folder or the real home.
    SperrwurzelSetzen sperrwurzel{temp / "sperren"};
    std::shared_ptr<FakeLaufwerke> laufwerke = std::make_shared<FakeLaufwerke>();
    std::shared_ptr<FakeApps> apps = std::make_shared<FakeApps>();
    std::shared_ptr<FakeZugriff> zugriff = std::make_shared<FakeZugriff>();
    std::shared_ptr<FakeDialoge> dialoge = std::make_shared<FakeDialoge>();
    Heimat();
    // The real Linux file system and freedesktop Trash under the temporary folder.
    Sortello::Kern::Plattform::Umgebung Umgebung() const;
    std::unique_ptr<Sortello::App::Modelle::HauptVm> Vm(bool muster = false,
                                                        std::optional<std::vector<std::string>> start = std::nullopt);
};

// A Trash over the in-memory file system: what it takes leaves the file system. It can
// refuse every item, and it holds each item at its gate while the gate is closed.
class FakePapierkorb : public Sortello::Kern::Plattform::IPapierkorb {
public:
    explicit FakePapierkorb(std::shared_ptr<Gemeinsam::FakeDateiSystem> dateien) : dateien_(std::move(dateien)) {}
    std::atomic<bool> verfuegbar{true};
    std::atomic<bool> verweigert{false};
    std::atomic<int> versuche{0};
    Schranke schranke;

    Sortello::Kern::Plattform::PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) override;
    Sortello::Kern::Plattform::PapierkorbErgebnis Zuruecklegen(const std::string&) override { return {}; }
    bool Verfuegbar() const override { return verfuegbar; }
    std::optional<std::string> Hinweis() const override {
        return verfuegbar ? std::nullopt : std::optional<std::string>("Kein Papierkorb");
    }

private:
    std::shared_ptr<Gemeinsam::FakeDateiSystem> dateien_;
    std::mutex sperre_;
};

// Results made by hand over an in-memory file system under a temporary home, and a view
// model over them with the fake Trash.
class MitErgebnis : public ::testing::Test {
protected:
    Heimat h;
    std::shared_ptr<Gemeinsam::FakeDateiSystem> fs = std::make_shared<Gemeinsam::FakeDateiSystem>();
    std::shared_ptr<FakePapierkorb> papierkorb = std::make_shared<FakePapierkorb>(fs);

    // A file of the home (rel below it) as the walk finds it, modified tageAlt days ago.
    Sortello::Kern::FundPtr Fund(const std::string& rel, int64_t groesse, const std::string& ort = "",
                                 int tageAlt = 900);
    // A duplicate group of these files, proposing the ones with a reason.
    static Sortello::Kern::DuplikatGruppePtr Gruppe(
        const std::vector<std::pair<Sortello::Kern::FundPtr, std::string>>& dateien);
    std::unique_ptr<Sortello::App::Modelle::HauptVm> Vm();
};

// The area card of this kind.
Sortello::App::Modelle::BereichVm* Karte(const Sortello::App::Modelle::HauptVm& vm, int art);
// The row of the active area that shows this path.
Sortello::App::Modelle::FundZeile* Zeile(const Sortello::App::Modelle::HauptVm& vm, const std::string& pfad);
// The confirmation's lines for what is ticked now, as "area: count, size" (the overlay is
// opened and closed again).
std::vector<std::string> Posten(Sortello::App::Modelle::HauptVm& vm);

// The error log of this test program (in a temporary folder).
std::string Protokoll();

// Warnings of Beobachtbar about notified names that are no property, since the start.
std::vector<std::string> UnbekannteNamen();

// The class name of a row ("KopfZeile" ...) and its object, in order.
std::vector<std::string> Arten(const Sortello::App::Modelle::ObjektListe& liste);

} // namespace SortelloTest
