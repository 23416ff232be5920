#pragma once

#include "core/db/pan_local_entity.h"
#include "core/filemanager/file_manager_entry.h"
#include "core/foundation/platform.h"
#include "ui/views/device_list_item.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qm {

class FileManagerProviderNotifier;
class PendingSendList;

// What the file menu reaches outside itself. An empty service is one this build does not have
// yet; its entry then does nothing beyond what it can tell the user.
struct FileManagerMenuServices {
    FileManagerProviderNotifier* files = nullptr;
    std::shared_ptr<PendingSendList> pendingSendList;
    // Writes text the way the user's own copy does (the clipboard watcher keeps running).
    std::function<void(const QString&)> copyText;
    std::function<bool()> isLogined;
    std::function<void()> openLoginPage;
    // The uuid of the first cloud drive; none while the user has no drive.
    std::function<std::optional<QString>()> firstDriveUuid;
    // The drive picker: the user chooses drive and folder and the upload is queued.
    std::function<void(QWidget* context, const PanLocalEntity& record)> showPanSelectDialog;
    // The confirm-delete dialog with its delete-local-file box; nothing when cancelled.
    std::function<std::optional<DeleteResult>(QWidget* context, const QString& text, bool withCheckBox)>
        showDeleteMsgAlertDialog;
    std::function<void(const std::optional<QString>& fileName, const QString& folder)> openFolder;
};

struct FileMenuItem {
    QString label;
    std::function<void()> action;
};

// The context menu of one file manager entry and its actions; toasts appear over `context`.
class FileManagerHandler {
public:
    explicit FileManagerHandler(FileManagerMenuServices services) : services_(std::move(services)) {}

    // The entries shown on `platform`, in menu order.
    std::vector<FileMenuItem> createMenuItems(QWidget* context, const FileManagerEntry& entry,
                                              Platform platform = currentPlatform()) const;

    void handleCopyFile(QWidget* context, const FileManagerEntry& entry) const;
    void handleCopy(QWidget* context, const FileManagerEntry& entry) const;
    void handleDirectResend(QWidget* context, const FileManagerEntry& entry) const;
    void handleAddSendBox(QWidget* context, const FileManagerEntry& entry) const;
    void handleOpenFolder(QWidget* context, const FileManagerEntry& entry) const;
    void handleDelete(QWidget* context, const FileManagerEntry& entry) const;

private:
    // Toasts that the file is missing and answers false when the entry's file is gone.
    static bool fileIsThere(QWidget* context, const FileManagerEntry& entry);

    FileManagerMenuServices services_;
};

}  // namespace qm
