#pragma once

#include "core/foundation/token_bucket.h"

#include <QHash>
#include <QString>

namespace qm {

// Admits at most a few datagrams a second from each source address (a token bucket per source),
// so that one host cannot make the listener do work for every datagram it sends. The table of
// sources is bounded: when it is full it starts over, which costs one fresh burst per source.
class SourceRateLimit {
public:
    struct Limits {
        double perSecond = 5;      // sustained rate per source
        double burst = 10;         // datagrams a quiet source may send at once
        qsizetype maxSources = 4096;
    };

    explicit SourceRateLimit(Limits limits) : limits_(limits) {}

    // True when a datagram from `source` arriving at `nowMs` (a monotonic clock) may be handled.
    bool admit(const QString& source, qint64 nowMs);

private:
    Limits limits_;
    QHash<QString, TokenBucket> buckets_;
};

}  // namespace qm
