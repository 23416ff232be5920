#pragma once

#include <QDateTime>

#include <functional>
#include <optional>
#include <utility>

namespace qm {

// Now as local time, for records made many times a second. QDateTime::currentDateTime reads the
// time zone again at every call (the C library checks /etc/localtime), which cost more than the
// rest of a received file's history entry; here the offset from UTC is looked up at most once a
// second, so a change of daylight saving time or of the zone shows within a second. The time
// carries its offset (Qt::OffsetFromUTC): the same instant and wall-clock time as a local one.
class LocalClock {
public:
    using EpochMs = std::function<qint64()>;

    explicit LocalClock(EpochMs epochMs = &QDateTime::currentMSecsSinceEpoch) : epochMs_(std::move(epochMs)) {}

    QDateTime now();

private:
    static constexpr qint64 kOffsetKeptMs = 1000;

    const EpochMs epochMs_;
    std::optional<qint64> offsetLookedUpAt_;  // epoch ms
    int offsetSeconds_ = 0;
};

}  // namespace qm
