#include "core/foundation/token_bucket.h"

#include <algorithm>

namespace qm {

bool TokenBucket::admit(qint64 nowMs) {
    // A clock read out of order refills nothing rather than taking tokens back.
    if (nowMs > updatedMs_) {
        const double refill = static_cast<double>(nowMs - updatedMs_) / 1000.0 * rate_.perSecond;
        tokens_ = std::min(rate_.burst, tokens_ + refill);
        updatedMs_ = nowMs;
    }
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

}  // namespace qm
