#include "core/lan/source_rate_limit.h"

#include <algorithm>

namespace qm {

bool SourceRateLimit::admit(const QString& source, qint64 nowMs) {
    auto bucket = buckets_.find(source);
    if (bucket == buckets_.end()) {
        if (buckets_.size() >= limits_.maxSources) buckets_.clear();
        bucket = buckets_.insert(source, Bucket{limits_.burst, nowMs});
    } else {
        const double refill = static_cast<double>(nowMs - bucket->updatedMs) / 1000.0 * limits_.perSecond;
        bucket->tokens = std::min(limits_.burst, bucket->tokens + std::max(0.0, refill));
        bucket->updatedMs = nowMs;
    }
    if (bucket->tokens < 1) return false;
    bucket->tokens -= 1;
    return true;
}

}  // namespace qm
