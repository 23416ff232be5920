#pragma once

#include <QString>

#include <functional>

namespace qm {

// Looks for a newer version of the program. Linux has no update framework: with `showTips` the
// user is told so ("linux不支持自动升级"), otherwise nothing happens.
void checkAppUpdate(bool showTips, const std::function<void(const QString& toast)>& showToast);

}  // namespace qm
