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

namespace Plattform {
class Aufraeumsperre;
}

namespace Aufraeumer {

// Receives the number of the item being handled: 1, 2, 3 ...
using ZahlMelder = std::function<void(int)>;
// Told true when the clean-up starts waiting for another one of this user, false when that
// wait ends.
using WarteMelder = std::function<void(bool)>;

// Moves the confirmed job's items into the Trash, in job order, and reports every item as
// moved or skipped with its reason. The confirmation is used up before the first item is
// looked at; a second use raises UngueltigeOperation, a missing one ArgumentFehler.
// A failure with one item, even one a service raises, only skips that item. Cancellation is
// looked at between items only: the item being moved is finished, the rest are skipped with
// "abgebrochen". Runs on the caller's thread.
//
// With a lock, the whole job runs under it (see Aufraeumsperre): first the lock is taken,
// waiting for another clean-up of this user as long as that runs (a cancellation while
// waiting skips every item); a lock that cannot be opened raises before any item is looked
// at. Without one (the self-test, on its own sample home) nothing is waited for.
//
// Within the job, what the checks read of a folder is read once and reused while it holds
// (Ordnergedaechtnis); every check of the items themselves is made for each item.
AufraeumBericht InDenPapierkorb(const BestaetigungPtr& bestaetigung, Plattform::IPapierkorb& papierkorb,
                                const Plattform::IDateiSystem& dateien, const Schutzregeln& regeln,
                                const ZahlMelder& fortschritt = nullptr, std::stop_token stop = {},
                                Plattform::Aufraeumsperre* sperre = nullptr, const WarteMelder& wartet = nullptr);

} // namespace Aufraeumer
} // namespace Sortello::Kern
