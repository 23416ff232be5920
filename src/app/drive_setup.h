#pragma once

#include "core/foundation/result.h"
#include "ui/drive/drive_screen_services.h"

#include <QString>

#include <optional>

namespace qm {

class AppContainer;

// The drive screens' services from the container; fails as the drive list does.
Result<DriveScreenServices> driveScreenServices(AppContainer& container);

// The uuid of the user's first drive; none without drives.
std::optional<QString> firstDriveUuid(AppContainer& container);

}  // namespace qm
