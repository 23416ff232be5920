#pragma once

#include <chrono>

namespace qm {

// How long to wait before trying again after failures in a row: the first delay, doubled for each
// failure up to the longest, less a random share of up to half, so that clients cut off together
// do not all come back at the same moment.
struct RetryBackoff {
    std::chrono::milliseconds first{std::chrono::seconds(1)};
    std::chrono::milliseconds longest{std::chrono::seconds(30)};

    // `failures` before this try (1 for the first retry); `share` in [0, 1) picks the random part.
    std::chrono::milliseconds delay(int failures, double share) const;
    // The same with a share drawn from the system's generator.
    std::chrono::milliseconds delay(int failures) const;
};

}  // namespace qm
