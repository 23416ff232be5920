#pragma once

#include "core/foundation/result.h"
#include "ui/drive/drive_screen_services.h"

#include <QString>

#include <functional>
#include <optional>

namespace qm {

class AppContainer;
class ShellNavigator;

// The drive screens' services from the container; fails as the drive list does. The app picker
// opens on `navigator`; without one that choice does nothing.
Result<DriveScreenServices> driveScreenServices(AppContainer& container, std::function<ShellNavigator*()> navigator = {});

// The uuid of the user's first drive; none without drives.
std::optional<QString> firstDriveUuid(AppContainer& container);

}  // namespace qm
