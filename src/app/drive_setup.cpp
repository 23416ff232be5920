#include "app/drive_setup.h"

#include "app/app_container.h"
#include "core/drive/pan_state_notifier.h"

namespace qm {

Result<DriveScreenServices> driveScreenServices(AppContainer& container) {
    const Result<PanStateNotifier*> drives = container.panState();
    if (!drives) return drives.error();
    DriveScreenServices services;
    services.drives = drives.value();
    services.select = &container.panSelect();
    services.loading = &container.panLoading();
    services.pendingSendList = container.pendingSendList();
    return services;
}

std::optional<QString> firstDriveUuid(AppContainer& container) {
    const Result<PanStateNotifier*> drives = container.panState();
    if (!drives || drives.value()->state().entries.empty()) return std::nullopt;
    return drives.value()->state().entries.front()->data->uuid;
}

}  // namespace qm
