#pragma once
#include <array>
#include <cstdint>

namespace Sortello::Kern {

// The four areas the user works in; the application passes them as plain integers.
enum class Bereich : int32_t {
    Duplikate = 0,
    GrossUndAlt = 1,
    Downloads = 2,
    CachesUndReste = 3,
};

// The fixed steps of the filter chips; the smallest size step is also the walk's
// large-file threshold.
inline constexpr std::array<int64_t, 5> GrossStufen{50'000'000, 100'000'000, 250'000'000, 500'000'000,
                                                    1'000'000'000};
inline constexpr std::array<int, 5> AlterStufen{0, 90, 180, 365, 730};
inline constexpr std::array<int, 4> DownloadStufen{30, 90, 180, 365};
inline constexpr std::array<int64_t, 3> DuplikatStufen{100'000, 1'000'000, 10'000'000};

} // namespace Sortello::Kern
