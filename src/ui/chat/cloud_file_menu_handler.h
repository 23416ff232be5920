#pragma once

#include "core/lan/msg_file_data.h"
#include "ui/chat/cloud_message_services.h"
#include "ui/chat/unify_file_handler.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QMenu;

namespace qm {

// The context menu of one file of a cloud file message and its actions: download, copy, gallery
// and share (mobile), forward to a cloud drive, add to the pending-send list, show in the folder,
// delete the message, copy the path. The entries follow the file's presence on disk when the menu
// is built; each action looks again when it runs.
class CloudFileMenuHandler {
public:
    // `context` anchors the toasts and dialogs; nothing is shown over it once it is gone.
    CloudFileMenuHandler(const CloudMessageServices& services, QWidget* context);

    // `remote`: a cloud message (false: the record of a LAN transfer).
    std::vector<MenuEntry> createMenuItems(const std::vector<MsgFileData>& files, const MsgFileData& file,
                                           bool remote) const;
    void fillMenu(QMenu& menu, const std::vector<MsgFileData>& files, const MsgFileData& file, bool remote) const;

    void handleDownload(const MsgFileData& file) const;
    void handleCopyFile(const MsgFileData& file) const;
    void handleSaveToGallery(const MsgFileData& file) const;
    void handleShare(const MsgFileData& file) const;
    void handleDirectResend(const MsgFileData& file) const;
    void handleAddSendBox(const MsgFileData& file) const;
    void handleOpenFolder(const MsgFileData& file) const;
    // Deletes the whole message; with the box ticked its local files go too, but only once the
    // message itself is gone, so a message is never left pointing at deleted files.
    void handleDelete(const std::vector<MsgFileData>& files, const MsgFileData& file, bool remote) const;
    void handleCopyFilePath(const MsgFileData& file) const;

private:
    // True when the file lies on disk now; toasts `missing` otherwise.
    bool stillThere(const MsgFileData& file, const QString& missing) const;
    void toast(const QString& text) const;

    const CloudMessageServices& services_;
    QPointer<QWidget> context_;
};

}  // namespace qm
