#include "core/foundation/update_check.h"

namespace qm {

void checkAppUpdate(bool showTips, const std::function<void(const QString& toast)>& showToast) {
    if (showTips && showToast) showToast(QStringLiteral("linux不支持自动升级"));
}

}  // namespace qm
