/*
 * Counts the probes running in the whole process and hands out at most kMaxLaeufe slots, without a
 * lock.
 */
#include "Sortello.Kern/Plattform/FristSonde.h"

#include <atomic>

namespace Sortello::Kern::Plattform::FristSondeIntern {

namespace {
std::atomic<int> laufend{0};
}

bool Reservieren() {
    int jetzt = laufend.load();
    // On failure, compare_exchange_weak reloads jetzt, so the loop retries until it takes a slot
    // or finds all of them taken.
    while (jetzt < kMaxLaeufe)
        if (laufend.compare_exchange_weak(jetzt, jetzt + 1)) return true;
    return false;
}

void Freigeben() { laufend.fetch_sub(1); }

int Laufend() { return laufend.load(); }

} // namespace Sortello::Kern::Plattform::FristSondeIntern
