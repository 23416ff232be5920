#pragma once

#include <QtGlobal>

namespace qm {

// Admits events at a sustained rate with room for a burst: the bucket holds up to `burst` tokens,
// gains `perSecond` of them a second, and each admitted event takes one. Time is a monotonic
// clock in milliseconds given by the caller, so that tests choose it.
class TokenBucket {
public:
    struct Rate {
        double perSecond = 1;
        double burst = 1;
    };

    // Full at `nowMs`.
    explicit TokenBucket(Rate rate, qint64 nowMs = 0) : rate_(rate), tokens_(rate.burst), updatedMs_(nowMs) {}

    // True, and one token taken, when an event at `nowMs` may go ahead.
    bool admit(qint64 nowMs);

private:
    Rate rate_;
    double tokens_;
    qint64 updatedMs_;
};

}  // namespace qm
