/*
 * Looks nothing up; it only calls `sayUnsupported` when tips are wanted and it is set.
 */
#include "core/foundation/update_check.h"

namespace qm {

void checkAppUpdate(bool showTips, const std::function<void()>& sayUnsupported) {
    if (showTips && sayUnsupported) sayUnsupported();
}

}  // namespace qm
