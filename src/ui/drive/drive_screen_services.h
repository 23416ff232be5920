#pragma once

#include "core/backend/kvo_api.h"
#include "core/drive/pan_info.h"
#include "core/drive/webdav_client.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/lan/cross_file.h"
#include "ui/picker/file_picker_option.h"
#include "ui/dialogs/open_file.h"
#include "ui/dialogs/open_folder.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qm {

class PCUIStateNotifier;
class PanLoadingNotifier;
class PanSelectNotifier;
class PanStateNotifier;
class PendingSendList;

// The backend's drive operations the editor and the drive tiles call.
struct DriveBackendOps {
    std::function<Future<RespOf<std::vector<PanInfo>>>()> getPanList;
    std::function<Future<RespOf<UserPanInfo>>(const QString& customName, const std::optional<QString>& pwd, qint64 panId,
                                              const QString& serverUrl, const QString& account)>
        createUserPan;
    std::function<Future<RespOf<UserPanInfo>>(qint64 id, qint64 panId, const QString& customName,
                                              const std::optional<QString>& pwd, const QString& serverUrl,
                                              const QString& account)>
        updateUserPan;
    std::function<Future<Resp>(qint64 id)> deleteUserPan;
    // The synced form of a drive password.
    std::function<Result<QString>(const QString& password)> encrypt;
};

// What the drive screens read and call; the three notifiers are required, an empty hook is skipped.
struct DriveScreenServices {
    PanStateNotifier* drives = nullptr;
    PanSelectNotifier* select = nullptr;
    PanLoadingNotifier* loading = nullptr;
    std::shared_ptr<PendingSendList> pendingSendList;
    FileOpener openFile = qm::openFile;
    std::function<void(const std::optional<QString>& fileName, const QString& folder)> openFolder = qm::openFolder;
    // The transfer sheet of the client's drive, on its uploads or its downloads.
    std::function<void(QWidget* context, const WebDavClient& client, bool uploads)> showTransfers;

    DriveBackendOps backend;
    PCUIStateNotifier* pcUIState = nullptr;
    // Shows a page above the screens with a back bar titled `title`; and closes the top page.
    std::function<void(QWidget* page, const QString& title)> pushPage;
    std::function<void()> popPage;
    // The drive manager page's picker option: adds what it picks to the pending-send list.
    std::function<void(QWidget* context, FilePickerOption option)> pickFiles;
    // The pending-send list as shown, and what the drive page's send box opens.
    const Notifier<std::vector<CrossFile>>* pendingFiles = nullptr;
    std::function<void(const CrossFile& file)> removePending;
    std::function<void()> resetPending;
    std::function<void()> openPendingFiles;
    std::function<void()> openWebShare;
    std::function<void(QWidget* context)> showNoFiles;
};

}  // namespace qm
