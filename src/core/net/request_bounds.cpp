/*
 * Writes time limits and answer sizes as short text, keeping to units that lose nothing for sizes.
 */
#include "core/net/request_bounds.h"

namespace qm {

QString TimeLimit::toString() const {
    if (!limit_) return QStringLiteral("none");
    const qint64 ms = limit_->count();
    if (ms % 1000 == 0) return QStringLiteral("%1 s").arg(ms / 1000);
    // 2500 ms gives "2.5 s".
    return QStringLiteral("%1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'g', 6);
}

QString AnswerCap::toString() const {
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kKiB = 1024;
    // The size check keeps 0, which any unit divides, as "0 bytes"; 1.5 MiB falls through to "1536
    // KiB".
    if (bytes >= kMiB && bytes % kMiB == 0) return QStringLiteral("%1 MiB").arg(bytes / kMiB);
    if (bytes >= kKiB && bytes % kKiB == 0) return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace qm
