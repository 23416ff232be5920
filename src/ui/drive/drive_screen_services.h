#pragma once

#include "core/drive/webdav_client.h"
#include "ui/dialogs/open_file.h"
#include "ui/dialogs/open_folder.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qm {

class PanLoadingNotifier;
class PanSelectNotifier;
class PanStateNotifier;
class PendingSendList;

// What the drive screens read and call; the three notifiers are required.
struct DriveScreenServices {
    PanStateNotifier* drives = nullptr;
    PanSelectNotifier* select = nullptr;
    PanLoadingNotifier* loading = nullptr;
    std::shared_ptr<PendingSendList> pendingSendList;
    FileOpener openFile = qm::openFile;
    std::function<void(const std::optional<QString>& fileName, const QString& folder)> openFolder = qm::openFolder;
    // The transfer sheet of the client's drive, on its uploads or its downloads.
    std::function<void(QWidget* context, const WebDavClient& client, bool uploads)> showTransfers;
};

}  // namespace qm
