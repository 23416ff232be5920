/*
 * Remembers the last quarter logged for one transfer at a time and lets a report through only when
 * it reaches a higher one.
 */
#include "core/foundation/progress_log_steps.h"

#include <algorithm>
#include <cmath>

namespace qm {

bool ProgressLogSteps::worthLogging(qint64 transferId, double fraction) {
    if (transferId != transferId_) {
        transferId_ = transferId;
        quarter_ = -1;
    }
    // 0.49 gives 1 and 0.5 gives 2; 4 needs a fraction of at least 1.0.
    const int quarter = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 4));
    if (quarter <= quarter_) return false;
    quarter_ = quarter;
    return true;
}

}  // namespace qm
