/*
 * Gives each source its own token bucket, made when its first datagram arrives.
 */
#include "core/lan/source_rate_limit.h"

namespace qm {

bool SourceRateLimit::admit(const QString& source, qint64 nowMs) {
    auto bucket = buckets_.find(source);
    if (bucket == buckets_.end()) {
        // Tested only for a new source, so known ones keep their buckets until a newcomer finds
        // the table full.
        if (buckets_.size() >= limits_.maxSources) buckets_.clear();
        bucket = buckets_.insert(source, TokenBucket({limits_.perSecond, limits_.burst}, nowMs));
    }
    return bucket->admit(nowMs);
}

}  // namespace qm
