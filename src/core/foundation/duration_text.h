#pragma once

#include <QString>

#include <chrono>

namespace qm {

// A bound as an error names it: "20 s", or "1500 ms" when it is no whole number of seconds.
inline QString durationText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) return QStringLiteral("%1 s").arg(duration.count() / 1000);
    return QStringLiteral("%1 ms").arg(duration.count());
}

}  // namespace qm
