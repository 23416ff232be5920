#include "core/foundation/local_clock.h"

namespace qm {

QDateTime LocalClock::now() {
    const qint64 ms = epochMs_();
    // Rounded down, also before 1970, so every instant of one second shares its key.
    const qint64 second = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (second != offsetSecond_) {
        offsetSeconds_ = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        offsetSecond_ = second;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds_);
}

}  // namespace qm
