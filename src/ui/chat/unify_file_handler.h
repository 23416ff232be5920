#pragma once

#include "core/cloud/unify_message.h"
#include "ui/chat/chat_message_services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;

namespace qm {

// One entry of a message's context menu.
struct MenuEntry {
    QString label;
    std::function<void()> action;
};

// The context menu of one conversation entry and its actions: copy, copy the path or the text,
// gallery and share (mobile), forward to a cloud drive, add to the pending-send list, show in the
// folder, delete. The entries follow the file's presence on disk when the menu is built.
class UnifyFileHandler {
public:
    // `context` anchors the toasts and dialogs; the handler does nothing with it once it is gone.
    UnifyFileHandler(const ChatMessageServices& services, QWidget* context);

    std::vector<MenuEntry> createMenuItems(const UnifyMessage& item) const;
    // The entries as actions of `menu`.
    void fillMenu(QMenu& menu, const UnifyMessage& item) const;

    void handleCopyFile(const UnifyMessage& item) const;
    void handleCopy(const UnifyMessage& item) const;
    void handleSaveToGallery(const UnifyMessage& item) const;
    void handleShare(const UnifyMessage& item) const;
    void handleDirectResend(const UnifyMessage& item) const;
    void handleAddSendBox(const UnifyMessage& item) const;
    void handleOpenFolder(const UnifyMessage& item) const;
    void handleDelete(const UnifyMessage& item) const;

private:
    // The entry's local path when a file lies there now; toasts `missing` otherwise.
    std::optional<QString> existingFile(const UnifyMessage& item, const QString& missing) const;
    void toast(const QString& text) const;

    const ChatMessageServices& services_;
    QPointer<QWidget> context_;
};

}  // namespace qm
