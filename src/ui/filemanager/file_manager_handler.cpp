#include "ui/filemanager/file_manager_handler.h"

#include "core/filemanager/file_manager_notifier.h"
#include "core/foundation/path_folder.h"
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
    const auto item = [this, context, entry](const char* label, auto handler) {
        return FileMenuItem{QString::fromUtf8(label), [this, context, entry, handler] { (this->*handler)(context, entry); }};
    };
    std::vector<FileMenuItem> items;
    if (desktop) items.push_back(item("复制", &FileManagerHandler::handleCopyFile));
    items.push_back(item("复制文件名称", &FileManagerHandler::handleCopy));
    items.push_back(item("转发到云盘", &FileManagerHandler::handleDirectResend));
    items.push_back(item("添加到待发文件箱", &FileManagerHandler::handleAddSendBox));
    if (desktop) items.push_back(item("打开文件所在位置", &FileManagerHandler::handleOpenFolder));
    items.push_back(item("删除", &FileManagerHandler::handleDelete));
    return items;
}

bool FileManagerHandler::fileIsThere(QWidget* context, const FileManagerEntry& entry) {
    if (entry.isEntryExist()) return true;
    showToast(context, QStringLiteral("文件不存在"));
    return false;
}

void FileManagerHandler::handleCopyFile(QWidget* context, const FileManagerEntry& entry) const {
    if (!fileIsThere(context, entry)) return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(entry.path)});
    QGuiApplication::clipboard()->setMimeData(data);
}

void FileManagerHandler::handleCopy(QWidget* context, const FileManagerEntry& entry) const {
    if (services_.copyText) services_.copyText(entry.name);
    else QGuiApplication::clipboard()->setText(entry.name);
    showToast(context, QStringLiteral("已复制！"));
}

void FileManagerHandler::handleDirectResend(QWidget* context, const FileManagerEntry& entry) const {
    if (!services_.isLogined || !services_.isLogined()) {
        showToast(context, QStringLiteral("转发云盘需要先登录"));
        if (services_.openLoginPage) services_.openLoginPage();
        return;
    }
    const std::optional<QString> drive = services_.firstDriveUuid ? services_.firstDriveUuid() : std::nullopt;
    if (!drive) {
        showToast(context, QStringLiteral("您尚未设置网盘"));
        return;
    }
    if (!services_.showPanSelectDialog) return;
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
    if (!fileIsThere(context, entry) || !services_.pendingSendList) return;
    services_.pendingSendList->addFiles({entry.path});
}

void FileManagerHandler::handleOpenFolder(QWidget* context, const FileManagerEntry& entry) const {
    if (!fileIsThere(context, entry) || !services_.openFolder) return;
    services_.openFolder(entry.path.section(u'/', -1), PathFolder::extractParentDir(entry.path));
}

void FileManagerHandler::handleDelete(QWidget* context, const FileManagerEntry& entry) const {
    if (!services_.showDeleteMsgAlertDialog || !services_.files) return;
    const std::optional<DeleteResult> answer =
        services_.showDeleteMsgAlertDialog(context, QStringLiteral("是否删除该文件？"), true);
    if (!answer || !answer->confirmed) return;
    FileManagerProviderNotifier* files = services_.files;
    const QPointer<QWidget> anchor(context);
    files->removeEntry(entry, answer->deleteFiles, [files, anchor](const Status& removed) {
        if (!removed.ok()) return;
        showToast(anchor, QStringLiteral("已删除！"));
        files->refreshData();
    });
}

}  // namespace qm
