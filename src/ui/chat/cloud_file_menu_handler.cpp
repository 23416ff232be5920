/*
 * Builds the context menu of a file in a cloud message and carries out the chosen action.
 * createMenuItems picks the entries, and each one carries its own copy of the file data, so an
 * action works on the data the menu was built from. Most actions go through stillThere before they
 * read the local path, because the file may vanish while the menu is open. The work itself is
 * handed to the stores and callbacks of the shared services; callbacks that may be unset are
 * tested before the call.
 */
#include "ui/chat/cloud_file_menu_handler.h"

#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "core/lan/pending_send_list.h"
#include "ui/views/loading_overlay.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMenu>

namespace qm {
namespace {

const Logger cloudFileMenuHandlerLog(QStringLiteral("CloudFileMenuHandler"));

}  // namespace

// The services are kept by reference and menu entries capture `this`, so both the services and
// this handler must live as long as an entry can still be triggered.
CloudFileMenuHandler::CloudFileMenuHandler(const CloudMessageServices& services, QWidget* context)
    : services_(services), context_(context) {}

std::vector<MenuEntry> CloudFileMenuHandler::createMenuItems(const std::vector<MsgFileData>& files,
                                                             const MsgFileData& file, bool remote) const {
    const ChatMessageServices& common = *services_.common;
    const bool desktop = checkPlatformIsDesktop(common.platform);
    const bool mobile = checkPlatformIsMobile(common.platform);
    // Looked up once, so that the entries of one menu agree with each other even if the file
    // appears or vanishes meanwhile.
    const bool exists = file.isFileExist();
    const bool media = file.fileType == 10 || file.fileType == 11;
    // Binds one of the single-file handlers to a copy of `file`; a reference would dangle, since
    // the entry runs long after this call has returned.
    const auto entry = [this, file](const QString& label, void (CloudFileMenuHandler::*action)(const MsgFileData&) const) {
        return MenuEntry{label, [this, file, action] { (this->*action)(file); }};
    };
    std::vector<MenuEntry> entries;
    // A missing file can be fetched again only for a remote message. With `remote` false and the
    // file gone, the menu shrinks to deleting the message and copying the path.
    if (!exists && remote) entries.push_back(entry(t().fileMenu.downloadFile(), &CloudFileMenuHandler::handleDownload));
    if (exists && desktop) entries.push_back(entry(t().general.copy(), &CloudFileMenuHandler::handleCopyFile));
    if (exists && mobile && media) {
        entries.push_back(entry(t().receiveOptionsPage.saveToGallery(), &CloudFileMenuHandler::handleSaveToGallery));
    }
    if (exists && mobile) entries.push_back(entry(t().fileMenu.share(), &CloudFileMenuHandler::handleShare));
    if (exists) {
        entries.push_back(entry(t().fileMenu.forwardToDrive(), &CloudFileMenuHandler::handleDirectResend));
        entries.push_back(entry(t().fileMenu.addToOutbox(), &CloudFileMenuHandler::handleAddSendBox));
    }
    if (exists && desktop) {
        entries.push_back(entry(t().general.openFileDirectory(), &CloudFileMenuHandler::handleOpenFolder));
    }
    // Built without `entry`, because handleDelete acts on the whole message and also needs the
    // full file list and `remote`.
    entries.push_back({t().general.deleteMessage(), [this, files, file, remote] { handleDelete(files, file, remote); }});
    entries.push_back(entry(t().fileMenu.copyFilePath(), &CloudFileMenuHandler::handleCopyFilePath));
    return entries;
}

void CloudFileMenuHandler::fillMenu(QMenu& menu, const std::vector<MsgFileData>& files, const MsgFileData& file,
                                    bool remote) const {
    for (MenuEntry& entry : createMenuItems(files, file, remote)) {
        QAction* action = menu.addAction(entry.label);
        // With the menu as context the connection ends when the menu is destroyed. The action is
        // moved into the lambda because the entries are temporaries that die with the loop.
        QObject::connect(action, &QAction::triggered, &menu, [run = std::move(entry.action)] { run(); });
    }
}

bool CloudFileMenuHandler::stillThere(const MsgFileData& file, const QString& missing) const {
    // Callers dereference fileLocalPath right after a true result, so they depend on isFileExist()
    // being false for a file without a path.
    if (file.isFileExist()) return true;
    toast(missing);
    return false;
}

void CloudFileMenuHandler::toast(const QString& text) const {
    if (services_.common->toast) services_.common->toast(context_, text);
}

void CloudFileMenuHandler::handleDownload(const MsgFileData& file) const {
    services_.files->addDownloadFileMsg(file, true);
}

void CloudFileMenuHandler::handleCopyFile(const MsgFileData& file) const {
    if (stillThere(file, t().general.fileNotExist())) services_.common->copyFile(*file.fileLocalPath);
}

void CloudFileMenuHandler::handleSaveToGallery(const MsgFileData& file) const {
    const ChatMessageServices& common = *services_.common;
    if (!stillThere(file, t().general.fileNotExist()) || !common.saveToGallery) return;
    const QPointer<LoadingOverlay> overlay = LoadingOverlay::showOver(context_, t().general.saving());
    // The second argument tells the two media types of the menu apart: true for 10, false for 11.
    // The call gives its result directly, so the overlay can come down on the next line.
    const bool saved = common.saveToGallery(*file.fileLocalPath, file.fileType == 10);
    LoadingOverlay::dismiss(overlay);
    if (saved) toast(t().general.saveSuccess());
}

void CloudFileMenuHandler::handleShare(const MsgFileData& file) const {
    if (stillThere(file, t().general.fileNotExist()) && services_.common->share) {
        services_.common->share(*file.fileLocalPath, t().general.shareFromQuillmoss());
    }
}

void CloudFileMenuHandler::handleDirectResend(const MsgFileData& file) const {
    const ChatMessageServices& common = *services_.common;
    if (!stillThere(file, t().general.fileNotExist())) return;
    // The checks run in order and each one ends the action with its own message: file present,
    // signed in, a drive to send to. After the login page opens the forward is not resumed; the
    // user has to choose the entry again.
    if (!common.isSignedIn()) {
        toast(t().fileMenu.signInToForward());
        if (common.openLogin) common.openLogin();
        return;
    }
    const std::optional<QString> drive = common.firstDriveId();
    if (!drive) {
        toast(t().fileMenu.noDrive());
        return;
    }
    PanLocalEntity forward;
    forward.fileName = file.fileName;
    forward.fileType = file.getFileTypeName();
    forward.fileSize = file.fileSize;
    forward.webdavClientId = *drive;
    forward.localPath = file.fileLocalPath;
    // The forward is stamped with the present moment, not with the time of the message it comes
    // from.
    forward.timestamp = QDateTime::currentDateTime();
    if (common.openDrivePicker) common.openDrivePicker(forward);
}

void CloudFileMenuHandler::handleAddSendBox(const MsgFileData& file) const {
    if (stillThere(file, t().general.fileNotExist()) && services_.common->pendingSendList) {
        services_.common->pendingSendList->addFiles({*file.fileLocalPath});
    }
}

void CloudFileMenuHandler::handleOpenFolder(const MsgFileData& file) const {
    if (!stillThere(file, t().general.fileNotExist()) || !services_.common->openFolder) return;
    // Splits the path for the callback: /a/b/c.txt becomes the name c.txt and the folder /a/b.
    const QFileInfo local(*file.fileLocalPath);
    services_.common->openFolder(local.fileName(), local.absolutePath());
}

void CloudFileMenuHandler::handleDelete(const std::vector<MsgFileData>& files, const MsgFileData& file,
                                        bool remote) const {
    const ChatMessageServices& common = *services_.common;
    const std::optional<DeleteResult> answer =
        common.confirmDelete(context_, t().fileMenu.confirmDeleteRecord(), file.isFileExist());
    // Without an answer nothing is deleted, and the overlay is not shown either.
    if (!answer) return;
    const QPointer<LoadingOverlay> overlay = LoadingOverlay::showOver(context_, t().fileMenu.deleting());
    const bool deleteFiles = answer->deleteFiles;
    // The store toasts the outcome. The files go only with the message: a refused delete leaves
    // the message, which must still find its files.
    CloudFileStore* fileStore = services_.files;
    // The continuation is tied to the message store instead of the page and captures no `this`, so
    // file cleanup does not depend on the page staying open. That is why the file list and the
    // flag are copied in, and why the overlay is held by a QPointer, which turns null if the
    // overlay goes first.
    services_.messages->deleteMsg(remote, file.msgId).then(services_.messages, [overlay, files, deleteFiles, fileStore](bool deleted) {
        if (deleted && deleteFiles) {
            // Only what this device received and wrote: a path a message names may be anyone's file.
            fileStore->deleteReceivedFiles(files);
        } else if (deleteFiles) {
            cloudFileMenuHandlerLog.warning(QStringLiteral("the message stays, so its local files are kept"));
        }
        // Reached on both outcomes, so a refused delete does not leave the overlay covering the
        // page.
        LoadingOverlay::dismiss(overlay);
    });
}

void CloudFileMenuHandler::handleCopyFilePath(const MsgFileData& file) const {
    // Without a local path, the "no path" text takes its place both on the clipboard and in the
    // toast.
    const QString text = file.fileLocalPath.value_or(t().general.noPath());
    services_.copyQuietly(text);
    toast(text);
}

}  // namespace qm
