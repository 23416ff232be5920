/*
 * Builds the context menu of one chat entry and carries out what is picked there. createMenuItems
 * chooses the entries from the platform, the kind of message and the file's presence, and binds
 * each to a handler with a copy of the message; fillMenu turns them into menu actions. Handlers
 * that need the file itself go through existingFile, which looks at the disk again at the time of
 * the pick, since the file may have gone while the menu was open. The work outside the menu is
 * done by hooks in the shared services, and several of them may be unset.
 */
#include "ui/chat/unify_file_handler.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "core/lan/pending_send_list.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace qm {
namespace {

const Logger unifyFileHandlerLog(QStringLiteral("UnifyFileHandler"));

}  // namespace

// The path goes to the clipboard as a file URL, not as text, so a file manager can paste the file
// itself. The clipboard takes ownership of the QMimeData, so it is not deleted here.
void ChatMessageServices::copyFileToSystemClipboard(const QString& path) {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    QApplication::clipboard()->setMimeData(data);
}

UnifyFileHandler::UnifyFileHandler(const ChatMessageServices& services, QWidget* context)
    : services_(services), context_(context) {}

std::vector<MenuEntry> UnifyFileHandler::createMenuItems(const UnifyMessage& item) const {
    const bool desktop = checkPlatformIsDesktop(services_.platform);
    const bool mobile = checkPlatformIsMobile(services_.platform);
    const bool direct = item.directMessage() != nullptr;
    // Each action holds its own copy of the message, so the caller's item may go away, but it also
    // holds `this`: the handler must outlive the entries made here.
    const auto entry = [this, item](const QString& label, void (UnifyFileHandler::*action)(const UnifyMessage&) const) {
        return MenuEntry{label, [this, item, action] { (this->*action)(item); }};
    };
    std::vector<MenuEntry> entries;
    if (desktop && item.isFileExist()) entries.push_back(entry(t().general.copy(), &UnifyFileHandler::handleCopyFile));
    entries.push_back(direct ? entry(t().general.copyFullText(), &UnifyFileHandler::handleCopy)
                             : entry(t().fileMenu.copyFilePath(), &UnifyFileHandler::handleCopy));
    if (mobile && item.isMedia()) {
        entries.push_back(entry(t().receiveOptionsPage.saveToGallery(), &UnifyFileHandler::handleSaveToGallery));
    }
    if (mobile && !direct) entries.push_back(entry(t().fileMenu.share(), &UnifyFileHandler::handleShare));
    entries.push_back(entry(t().fileMenu.forwardToDrive(), &UnifyFileHandler::handleDirectResend));
    entries.push_back(entry(t().fileMenu.addToOutbox(), &UnifyFileHandler::handleAddSendBox));
    if (desktop && !direct) {
        entries.push_back(entry(t().general.openFileDirectory(), &UnifyFileHandler::handleOpenFolder));
    }
    entries.push_back(entry(t().general.delete_(), &UnifyFileHandler::handleDelete));
    return entries;
}

void UnifyFileHandler::fillMenu(QMenu& menu, const UnifyMessage& item) const {
    for (MenuEntry& entry : createMenuItems(item)) {
        QAction* action = menu.addAction(entry.label);
        // The menu is the connection's receiver, so the connection ends with it. The callable is
        // moved out of the entry, which belongs to a temporary list that lasts just for this loop.
        QObject::connect(action, &QAction::triggered, &menu, [run = std::move(entry.action)] { run(); });
    }
}

std::optional<QString> UnifyFileHandler::existingFile(const UnifyMessage& item, const QString& missing) const {
    const std::optional<QString> path = getFilePath(item);
    // isFile() also turns down a directory at that path; a message without a path ends the same
    // way, with one toast and nullopt.
    if (path && QFileInfo(*path).isFile()) return path;
    toast(missing);
    return std::nullopt;
}

void UnifyFileHandler::toast(const QString& text) const {
    if (services_.toast) services_.toast(context_, text);
}

void UnifyFileHandler::handleCopyFile(const UnifyMessage& item) const {
    if (const std::optional<QString> path = existingFile(item, t().general.fileNotExist())) services_.copyFile(*path);
}

void UnifyFileHandler::handleCopy(const UnifyMessage& item) const {
    services_.copyText(item.getCopyContent());
    toast(t().fileMenu.copied());
}

void UnifyFileHandler::handleSaveToGallery(const UnifyMessage& item) const {
    const std::optional<QString> path = existingFile(item, t().general.fileNotExist());
    // A missing gallery hook ends it before the progress toast, so no saving is announced that
    // will not be attempted.
    if (!path || !services_.saveToGallery) return;
    toast(t().general.saving());
    if (services_.saveToGallery(*path, item.isImage())) toast(t().general.saveSuccess());
}

void UnifyFileHandler::handleShare(const UnifyMessage& item) const {
    const std::optional<QString> path = existingFile(item, t().general.fileNotExist());
    if (path && services_.share) services_.share(*path, t().general.shareFromQuillmoss());
}

void UnifyFileHandler::handleDirectResend(const UnifyMessage& item) const {
    if (!services_.isSignedIn()) {
        toast(t().fileMenu.signInToForward());
        if (services_.openLogin) services_.openLogin();
        return;
    }
    const std::optional<QString> drive = services_.firstDriveId();
    if (!drive) {
        toast(t().fileMenu.noDrive());
        return;
    }
    PanLocalEntity forward;
    forward.fileName = item.getFileName();
    forward.fileType = fileTypeNameOf(item.getFileType());
    forward.fileSize = item.getFileSize();
    forward.webdavClientId = *drive;
    // The path is passed on without a look at the disk, unlike in the handlers built on
    // existingFile, and stays empty for a message that has none.
    forward.localPath = getFilePath(item);
    forward.timestamp = QDateTime::currentDateTime();
    if (services_.openDrivePicker) services_.openDrivePicker(forward);
}

void UnifyFileHandler::handleAddSendBox(const UnifyMessage& item) const {
    const std::optional<QString> path = existingFile(item, t().general.fileNotExist());
    if (path && services_.pendingSendList) services_.pendingSendList->addFiles({*path});
}

void UnifyFileHandler::handleOpenFolder(const UnifyMessage& item) const {
    const std::optional<QString> path = existingFile(item, t().general.fileNotExist());
    if (!path || !services_.openFolder) return;
    const QFileInfo file(*path);
    services_.openFolder(file.fileName(), file.absolutePath());
}

void UnifyFileHandler::handleDelete(const UnifyMessage& item) const {
    // An empty answer leaves the message alone. The dialog is told whether a local path is known,
    // and its deleteFiles reply goes on to the removal.
    const std::optional<DeleteResult> answer =
        services_.confirmDelete(context_, t().fileMenu.confirmDeleteRecord(), getFilePath(item).has_value());
    if (!answer) return;
    // The view may be gone by the time the removal ends (the list redraws); the services are not.
    const ChatMessageServices& services = services_;
    const QPointer<QWidget> context = context_;
    // The application object is the continuation's context, so it runs in that object's thread and
    // also after this handler has gone. It therefore captures the services and the guarded context
    // instead of `this`.
    services_.removeMessage(item.getId(), answer->deleteFiles)
        .then(QCoreApplication::instance(), [&services, context](const Status& removed) {
            if (!removed.ok()) {
                unifyFileHandlerLog.warning(QStringLiteral("cannot delete the message"), removed.error().message);
                return;
            }
            if (services.toast) services.toast(context, t().fileMenu.deleted());
            if (services.refreshFileManager) services.refreshFileManager();
        });
}

}  // namespace qm
