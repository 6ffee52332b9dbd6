#pragma once
#include "Sortello.Kern/Fortschritt.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Suchergebnis.h"
#include "Sortello.Kern/Zeit.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sortello::Kern {
struct Einstellungen;
}

// The read-only report pass: one search with the user's saved settings and a text report of
// everything the window would offer. It ticks, moves and deletes nothing, writes no error
// log and does not create the data folder; the report file is the only thing it writes.
namespace Sortello::App::Lesedurchlauf {

// One phase of the search: its name and when it was first reported.
struct Phase {
    std::string Name;
    std::chrono::nanoseconds Beginn{0};
    bool operator==(const Phase&) const = default;
};

// What the report's head needs from the machine.
struct Kopf {
    std::string Jetzt;        // local time, "yyyy-MM-dd HH:mm"
    std::string System;       // operating system description
    std::string Architektur;  // "X64" ...
    std::optional<bool> Vollzugriff;
};

// The progress receiver of the search: a line at every change of phase, and a progress
// line when more than 20 s passed since the last one. Safe to call from several threads;
// lines never interleave.
class Uhr {
public:
    using Messer = std::function<std::chrono::nanoseconds()>;
    using Drucker = std::function<void(const std::string&)>;

    Uhr(Messer vergangen, Drucker zeile);
    void Report(const Kern::Fortschritt& f);
    std::vector<Phase> Phasen() const;

private:
    Messer vergangen_;
    Drucker zeile_;
    mutable std::mutex sperre_;
    std::vector<Phase> phasen_;
    std::chrono::nanoseconds letzteZeile_{0};
};

// The report text for a result: head, then the sections. jetzt is the reference time of
// every age filter. Handed to weiter in pieces of whole lines, in order.
using BerichtsTeil = std::function<void(std::string_view)>;
void Bericht(const std::shared_ptr<const Kern::Suchergebnis>& ergebnis,
             const std::shared_ptr<const Kern::Einstellungen>& einstellungen, Kern::Zeitpunkt jetzt,
             const std::vector<Phase>& phasen, const Kopf& kopf, const BerichtsTeil& weiter);
// The same as one text.
std::string Bericht(const std::shared_ptr<const Kern::Suchergebnis>& ergebnis,
                    const std::shared_ptr<const Kern::Einstellungen>& einstellungen, Kern::Zeitpunkt jetzt,
                    const std::vector<Phase>& phasen, const Kopf& kopf);

// --lesen: the data folder (default when none) is only read; the --nur folders replace the
// saved list for this run. Exit status 0, 1 when the search ended cancelled, 2 when the
// report cannot be written.
int Laufen(const std::string& berichtDatei, const std::optional<std::string>& datenordner,
           const std::vector<std::string>& nurOrdner);

// Runs the search over the environment and writes the report.
int Schreiben(const std::string& berichtDatei, const Kern::Plattform::Umgebung& umgebung,
              const Kern::Einstellungen& einstellungen, bool nurHeim);

} // namespace Sortello::App::Lesedurchlauf
