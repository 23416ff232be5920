#include "core/foundation/local_clock.h"

namespace qm {

QDateTime LocalClock::now() {
    const qint64 ms = epochMs_();
    // A clock set back is looked up again at once too.
    if (!offsetLookedUpAt_ || ms < *offsetLookedUpAt_ || ms - *offsetLookedUpAt_ >= kOffsetKeptMs) {
        offsetSeconds_ = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        offsetLookedUpAt_ = ms;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds_);
}

}  // namespace qm
