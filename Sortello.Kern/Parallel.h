#pragma once
// The small worker pool for hashing: at most a few std::jthread workers over an index range.
#include <cstddef>
#include <functional>
#include <stop_token>

namespace Sortello::Kern {

// Calls arbeit(i) for every i in [0, anzahl) on at most maxArbeiter threads (1 to 4).
// The first exception stops handing out further indices; it is rethrown on the calling
// thread after every worker has ended. A stop request also stops handing out indices and
// then raises Abgebrochen. Nothing escapes a worker thread.
void ParallelFuerJedes(std::size_t anzahl, int maxArbeiter, std::stop_token stop,
                       const std::function<void(std::size_t)>& arbeit);

constexpr int kMaxArbeiter = 4;

} // namespace Sortello::Kern
