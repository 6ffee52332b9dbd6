#pragma once
// The small worker pool for hashing: at most a few std::jthread workers.
#include <cstddef>
#include <functional>
#include <stop_token>

namespace Sortello::Kern {

constexpr int kMaxArbeiter = 4;

// Runs arbeit() on `anzahl` threads at once (clamped to 1..kMaxArbeiter), the calling thread
// being one of them, and returns when all have ended. When arbeit throws, beiFehler() is
// called (under a lock, once) so the others can stop; the first exception is rethrown on the
// calling thread after every worker has ended. Nothing escapes a worker thread. A thread
// that cannot be started leaves its share to the others.
void Gemeinsam(int anzahl, const std::function<void()>& arbeit, const std::function<void()>& beiFehler);

// Calls arbeit(i) for every i in [0, anzahl) on at most maxArbeiter threads (1 to 4).
// The first exception stops handing out further indices; it is rethrown on the calling
// thread after every worker has ended. A stop request also stops handing out indices and
// then raises Abgebrochen.
void ParallelFuerJedes(std::size_t anzahl, int maxArbeiter, std::stop_token stop,
                       const std::function<void(std::size_t)>& arbeit);

} // namespace Sortello::Kern
