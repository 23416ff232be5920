#pragma once

#include "core/foundation/platform.h"

#include <QString>

namespace qm {

// ~/.config/autostart/quillmoss.desktop (under $XDG_CONFIG_HOME when set).
QString autoStartEntryPath();

// Launch at login: on desktop systems writes (flag set) or removes (flag clear) the login
// entry that starts this executable with the single argument "autostart". Yields whether the
// entry now is as asked; false on mobile systems. Failures are logged as warnings.
bool initAutoStart(bool launchAtStartup, Platform platform = currentPlatform());

}  // namespace qm
