/*
 * Builds the context menu of a file entry and carries out its actions. createMenuItems binds each
 * label to one handler, and the handlers reach sign-in, dialogs, outbox and storage only through
 * the services given to the constructor. Each service is tested before use, since it may be empty.
 * Actions that need the file on disk first ask fileIsThere, which also tells the user when it is
 * gone.
 */
#include "ui/filemanager/file_manager_handler.h"

#include "core/filemanager/file_manager_notifier.h"
#include "core/foundation/path_folder.h"
#include "core/i18n/translations.h"
#include "core/lan/pending_send_list.h"
#include "ui/views/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace qm {

std::vector<FileMenuItem> FileManagerHandler::createMenuItems(QWidget* context, const FileManagerEntry& entry,
                                                              Platform platform) const {
    const bool desktop = checkPlatformIsDesktop(platform);
    // The entry is captured by value, so an action still works after the list has changed. The
    // handler and context are captured as plain pointers and must outlive the items. Each handler
    // must share the signature (context, entry) const to fit the call.
    const auto item = [this, context, entry](const QString& label, auto handler) {
        return FileMenuItem{label, [this, context, entry, handler] { (this->*handler)(context, entry); }};
    };
    const Strings& strings = t();
    std::vector<FileMenuItem> items;
    // Copying the file itself and opening its folder are offered on desktops only: six items
    // there, four elsewhere.
    if (desktop) items.push_back(item(strings.general.copy(), &FileManagerHandler::handleCopyFile));
    items.push_back(item(strings.fileMenu.copyFileName(), &FileManagerHandler::handleCopy));
    items.push_back(item(strings.fileMenu.forwardToDrive(), &FileManagerHandler::handleDirectResend));
    items.push_back(item(strings.fileMenu.addToOutbox(), &FileManagerHandler::handleAddSendBox));
    if (desktop) items.push_back(item(strings.general.openFileDirectory(), &FileManagerHandler::handleOpenFolder));
    items.push_back(item(strings.general.delete_(), &FileManagerHandler::handleDelete));
    return items;
}

// handleDelete does without this check, so an entry whose file is already gone can still be
// removed.
bool FileManagerHandler::fileIsThere(QWidget* context, const FileManagerEntry& entry) {
    if (entry.isEntryExist()) return true;
    showToast(context, t().general.fileNotExist());
    return false;
}

void FileManagerHandler::handleCopyFile(QWidget* context, const FileManagerEntry& entry) const {
    if (!fileIsThere(context, entry)) return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(entry.path)});
    // The clipboard takes ownership of data.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Only the name is copied, so the file need not exist. Without the copyText service the text goes
// straight to the clipboard.
void FileManagerHandler::handleCopy(QWidget* context, const FileManagerEntry& entry) const {
    if (services_.copyText) services_.copyText(entry.name);
    else QGuiApplication::clipboard()->setText(entry.name);
    showToast(context, t().fileMenu.copied());
}

void FileManagerHandler::handleDirectResend(QWidget* context, const FileManagerEntry& entry) const {
    // A missing isLogined service counts as signed out.
    if (!services_.isLogined || !services_.isLogined()) {
        showToast(context, t().fileMenu.signInToForward());
        if (services_.openLoginPage) services_.openLoginPage();
        return;
    }
    // Empty both when the service is missing and when the user has no drive; the two end in the
    // same toast.
    const std::optional<QString> drive = services_.firstDriveUuid ? services_.firstDriveUuid() : std::nullopt;
    if (!drive) {
        showToast(context, t().fileMenu.noDrive());
        return;
    }
    if (!services_.showPanSelectDialog) return;
    // The first drive only fills the record's drive field to begin with; no folder is set yet.
    services_.showPanSelectDialog(context, PanLocalEntity{.id = 0,
                                                          .fileName = entry.name,
                                                          .fileType = fileTypeNameOf(entry.fileType),
                                                          .fileSize = entry.size,
                                                          .webdavClientId = *drive,
                                                          .panPath = std::nullopt,
                                                          .localPath = entry.path,
                                                          .timestamp = QDateTime::currentDateTime()});
}

void FileManagerHandler::handleAddSendBox(QWidget* context, const FileManagerEntry& entry) const {
    // The file is tested first, so a missing file is reported even if there is no outbox.
    if (!fileIsThere(context, entry) || !services_.pendingSendList) return;
    services_.pendingSendList->addFiles({entry.path});
}

void FileManagerHandler::handleOpenFolder(QWidget* context, const FileManagerEntry& entry) const {
    if (!fileIsThere(context, entry) || !services_.openFolder) return;
    // Splits the path in two: /a/b.txt passes b.txt as the name and its parent folder separately.
    services_.openFolder(entry.path.section(u'/', -1), PathFolder::extractParentDir(entry.path));
}

void FileManagerHandler::handleDelete(QWidget* context, const FileManagerEntry& entry) const {
    if (!services_.showDeleteMsgAlertDialog || !services_.files) return;
    const std::optional<DeleteResult> answer =
        services_.showDeleteMsgAlertDialog(context, t().fileMenu.confirmDeleteFile(), true);
    // No answer and an unconfirmed answer both leave the entry alone.
    if (!answer || !answer->confirmed) return;
    // A local copy of the pointer lets the callback do without this, so the handler may be gone
    // when the removal reports back; the notifier must still be there.
    FileManagerProviderNotifier* files = services_.files;
    // The widget may be destroyed before the callback runs; QPointer then turns null instead of
    // dangling.
    const QPointer<QWidget> anchor(context);
    // The dialog's checkbox decides through deleteFiles whether the file goes as well as the
    // entry. The list is refreshed only once the removal has succeeded.
    files->removeEntry(entry, answer->deleteFiles, [files, anchor](const Status& removed) {
        if (!removed.ok()) return;
        showToast(anchor, t().fileMenu.deleted());
        files->refreshData();
    });
}

}  // namespace qm
