#pragma once

#include <QString>

#include <functional>

namespace qm {

// Looks for a newer version of the program. Linux has no update framework: with `showTips`
// `sayUnsupported` tells the user so, otherwise nothing happens.
void checkAppUpdate(bool showTips, const std::function<void()>& sayUnsupported);

}  // namespace qm
