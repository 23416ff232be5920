#pragma once

#include <QDateTime>

#include <functional>
#include <optional>
#include <utility>

namespace qm {

// Now as local time, for records made many times a second. QDateTime::currentDateTime reads the
// time zone again at every call (the C library checks /etc/localtime), which cost more than the
// rest of a received file's history entry; here the offset from UTC is looked up once per second
// of UTC time. Offsets change only on whole seconds, so a daylight saving change shows from its first
// moment; a new zone set by the user shows within a second. The time carries its offset
// (Qt::OffsetFromUTC): the same instant and wall-clock time as a local one.
class LocalClock {
public:
    using EpochMs = std::function<qint64()>;

    explicit LocalClock(EpochMs epochMs = &QDateTime::currentMSecsSinceEpoch) : epochMs_(std::move(epochMs)) {}

    QDateTime now();

private:
    const EpochMs epochMs_;
    std::optional<qint64> offsetSecond_;  // the UTC second the offset was looked up for
    int offsetSeconds_ = 0;
};

}  // namespace qm
