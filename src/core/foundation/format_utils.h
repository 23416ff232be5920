#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace qm {

// "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB", "1.5 GB": one decimal from KB on; GB is the largest unit.
QString asReadableFileSize(int64_t bytes);

// The time left at `bytesPerSecond` as minutes and two-digit seconds ("2:05"); none while the
// speed is not known yet (zero or less).
std::optional<QString> getRemainingTime(int64_t bytesPerSecond, int64_t remainingBytes);

namespace FormatUtils {
// The local date and time of milliseconds since 1970-01-01 UTC.
QDateTime timeStampFromJson(int64_t millisecondsSinceEpoch);
}  // namespace FormatUtils

}  // namespace qm
