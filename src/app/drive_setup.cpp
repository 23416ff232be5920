/*
 * Gathers what the drive screens need from the container into one set of pointers and callbacks,
 * and looks up the first drive. Only a failing drive list makes the whole set fail; a missing
 * account API or own device leaves just the callbacks that need it empty. The set keeps bare
 * pointers to the container's notifiers, so the screens must not outlive the container.
 */
#include "app/drive_setup.h"

#include "app/app_container.h"
#include "app/picker_setup.h"
#include "core/drive/pan_api.h"
#include "core/drive/pan_state_notifier.h"
#include "core/foundation/derived_notifier.h"
#include "core/foundation/encrypt_utils.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "ui/drive/pan_upload_manager_widget.h"

namespace qm {

Result<DriveScreenServices> driveScreenServices(AppContainer& container, std::function<ShellNavigator*()> navigator) {
    const Result<PanStateNotifier*> drives = container.panState();
    if (!drives) return drives.error();
    DriveScreenServices services;
    services.drives = drives.value();
    services.select = &container.panSelect();
    services.loading = &container.panLoading();
    services.pendingSendList = container.pendingSendList();
    SelectedSendingFilesNotifier* pending = &container.selectedSendingFiles();
    services.pendingFiles = pending;
    services.removePending = [pending](const CrossFile& file) { pending->removeFile(file); };
    services.resetPending = [pending] { pending->reset(); };
    // Each callback takes its own copy of the PanApi, since the local one ends with this block.
    // Without the API these four callbacks stay empty, so a caller has to test them first.
    if (const Result<KvoApi*> api = container.kvoApi(); api) {
        const PanApi pans(*api.value());
        services.backend.getPanList = [pans] { return pans.getPanList(); };
        services.backend.createUserPan = [pans](const QString& customName, const std::optional<QString>& pwd, qint64 panId,
                                                const QString& serverUrl, const QString& account) {
            return pans.createUserPan(customName, pwd, panId, serverUrl, account);
        };
        services.backend.updateUserPan = [pans](qint64 id, qint64 panId, const QString& customName,
                                                const std::optional<QString>& pwd, const QString& serverUrl,
                                                const QString& account) {
            return pans.updateUserPan(id, panId, customName, pwd, serverUrl, account);
        };
        services.backend.deleteUserPan = [pans](qint64 id) { return pans.deleteUserPan(id); };
    }
    // Needs no account API. The key helper is made anew on each call, so a deployment setting that
    // cannot be read is an error of that call and not of the whole set.
    services.backend.encrypt = [](const QString& password) -> Result<QString> {
        const Result<EncryptUtils> utils = EncryptUtils::fromDeployment();
        if (!utils) return utils.error();
        return utils.value().encrypt(password);
    };
    std::shared_ptr<PendingSendList> sendList = container.pendingSendList();
    const Result<DerivedNotifier<Device>*> self = container.deviceFullInfo();
    if (self) {
        // The callback shares ownership of the send list and reads the device's state at the time
        // of picking, not now. The dialogs are made once, here, and take over `navigator`, which
        // must not be used after this.
        services.pickFiles = [sendList, device = self.value(), dialogs = pickerDialogs(container, std::move(navigator))](
                                 QWidget* context, FilePickerOption option) {
            PickerServices picker{*sendList, dialogs};
            KvoPanFilePicker(option).select(context, picker, device->state());
        };
    }
    // Copies the set as filled so far, so this has to stay the last assignment: a field set later
    // would be missing from the sheet's copy. That copy's own showTransfers is empty.
    services.showTransfers = [sheetServices = services](QWidget* context, const WebDavClient& client, bool uploads) {
        showPanUploadManagerDialog(context, sheetServices, client, uploads ? SelectSegmentInfo::upload : SelectSegmentInfo::download);
    };
    return services;
}

std::optional<QString> firstDriveUuid(AppContainer& container) {
    const Result<PanStateNotifier*> drives = container.panState();
    if (!drives || drives.value()->state().entries.empty()) return std::nullopt;
    return drives.value()->state().entries.front()->data->uuid;
}

}  // namespace qm
