/*
 * Doubles a delay for each further failure, caps it, then takes off a random part.
 */
#include "core/foundation/retry_backoff.h"

#include <QRandomGenerator>

#include <algorithm>

namespace qm {

std::chrono::milliseconds RetryBackoff::delay(int failures, double share) const {
    std::chrono::milliseconds full = std::max(first, std::chrono::milliseconds(1));
    // Ends at `longest`, however large the failure count: with the defaults, 6 failures reach 32
    // s, which the cap cuts to 30 s.
    for (int doubled = 1; doubled < failures && full < longest; ++doubled) full *= 2;
    full = std::min(full, longest);
    // A share of 0.5 keeps 0.75, so 4 s becomes 3 s.
    const double kept = 1.0 - std::clamp(share, 0.0, 1.0) / 2;
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(static_cast<double>(full.count()) * kept)));
}

std::chrono::milliseconds RetryBackoff::delay(int failures) const {
    return delay(failures, QRandomGenerator::global()->generateDouble());
}

}  // namespace qm
