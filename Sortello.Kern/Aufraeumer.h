#pragma once
// The only place where the program changes the user's disk: confirmed items go into the
// Trash, each checked once more right before it is touched.
#include "Sortello.Kern/AufraeumBericht.h"
#include "Sortello.Kern/Bestaetigung.h"
#include "Sortello.Kern/Plattform/Dienste.h"

#include <functional>
#include <stop_token>

namespace Sortello::Kern {

class Schutzregeln;

namespace Aufraeumer {

// Receives the number of the item being handled: 1, 2, 3 ...
using ZahlMelder = std::function<void(int)>;

// Moves the confirmed job's items into the Trash, in job order, and reports every item as
// moved or skipped with its reason. The confirmation is used up before the first item is
// looked at; a second use raises UngueltigeOperation, a missing one ArgumentFehler.
// A failure with one item, even one a service raises, only skips that item; cancellation
// skips the rest with "abgebrochen". Runs on the caller's thread.
AufraeumBericht InDenPapierkorb(const BestaetigungPtr& bestaetigung, Plattform::IPapierkorb& papierkorb,
                                const Plattform::IDateiSystem& dateien, const Schutzregeln& regeln,
                                const ZahlMelder& fortschritt = nullptr, std::stop_token stop = {});

} // namespace Aufraeumer
} // namespace Sortello::Kern
