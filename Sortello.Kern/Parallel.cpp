/*
 * Runs one piece of work on several threads at once, the calling thread being one of them, and
 * builds an index dispenser on top of it. Gemeinsam keeps only the first exception and rethrows it
 * once every thread has joined. ParallelFuerJedes shares one atomic counter and one end flag among
 * the workers; the flag is raised by the error callback.
 */
#include "Sortello.Kern/Parallel.h"

#include "Sortello.Kern/Fehler.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Sortello::Kern {

void Gemeinsam(int anzahl, const std::function<void()>& arbeit, const std::function<void()>& beiFehler) {
    // 0 or less gives 1 thread and 9 gives 4.
    const int n = std::clamp(anzahl, 1, kMaxArbeiter);
    std::exception_ptr erster;
    std::mutex fehlerSperre;
    auto lauf = [&] {
        try {
            arbeit();
        } catch (...) {
            std::lock_guard lock(fehlerSperre);
            // Later exceptions are dropped, so beiFehler runs at most once.
            if (!erster) {
                erster = std::current_exception();
                if (beiFehler) beiFehler();
            }
        }
    };
    {
        std::vector<std::jthread> arbeiter;
        // The calling thread is the n-th worker.
        arbeiter.reserve(static_cast<std::size_t>(n - 1));
        try {
            for (int k = 1; k < n; ++k) arbeiter.emplace_back(lauf);
        } catch (...) {
            // Could not start another thread: the ones running and this one do the work.
        }
        // The jthread destructors at the end of this block join every worker, so erster is read
        // only after all writes to it.
        lauf();
    } // joins
    if (erster) std::rethrow_exception(erster);
}

void ParallelFuerJedes(std::size_t anzahl, int maxArbeiter, std::stop_token stop,
                       const std::function<void(std::size_t)>& arbeit) {
    if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
    if (anzahl == 0) return;
    int n = std::clamp(maxArbeiter, 1, kMaxArbeiter);
    // There are never more threads than items: 2 items with maxArbeiter 4 give 2 threads.
    if (static_cast<std::size_t>(n) > anzahl) n = static_cast<int>(anzahl);

    std::atomic<std::size_t> naechster{0};
    std::atomic<bool> beenden{false};
    Gemeinsam(
        n,
        [&] {
            for (;;) {
                if (beenden.load(std::memory_order_relaxed) || stop.stop_requested()) return;
                // fetch_add gives each index to exactly one thread. An index at or past anzahl
                // ends that worker.
                std::size_t i = naechster.fetch_add(1, std::memory_order_relaxed);
                if (i >= anzahl) return;
                arbeit(i);
            }
        },
        [&] { beenden = true; });
    // Reached only without an exception. A stop during the run still raises Abgebrochen, even when
    // indices were left unhandled.
    if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
}

} // namespace Sortello::Kern
