/*
 * Turns byte counts, transfer speeds and time stamps into forms fit for display, using plain
 * arithmetic and no shared state.
 */
#include "core/foundation/format_utils.h"

#include <algorithm>

namespace qm {

QString asReadableFileSize(int64_t bytes) {
    constexpr int64_t kKilo = 1024;
    constexpr int64_t kMega = kKilo * 1024;
    constexpr int64_t kGiga = kMega * 1024;
    const auto scaled = [bytes](int64_t unit, const char* suffix) {
        // Divides as floating point to keep the fraction: 1536 bytes over 1024 gives "1.5 KB".
        return QString::number(static_cast<double>(bytes) / static_cast<double>(unit), 'f', 1) +
               QLatin1String(suffix);
    };
    if (bytes < kKilo) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < kMega) return scaled(kKilo, " KB");
    if (bytes < kGiga) return scaled(kMega, " MB");
    return scaled(kGiga, " GB");
}

std::optional<QString> getRemainingTime(int64_t bytesPerSecond, int64_t remainingBytes) {
    if (bytesPerSecond <= 0) return std::nullopt;
    // A negative remainder counts as zero, and part seconds are dropped. Minutes are not split
    // into hours: 3725 seconds gives "62:05".
    const int64_t seconds = std::max<int64_t>(remainingBytes, 0) / bytesPerSecond;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace FormatUtils {
QDateTime timeStampFromJson(int64_t millisecondsSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch);
}
}  // namespace FormatUtils

}  // namespace qm
