#include "ui/dialogs/open_folder.h"

#include "core/foundation/logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace qm {
namespace {

const Logger openFolderLog(QStringLiteral("open_folder"));

void openFolderWithSystem(const QString& folder) {
    const QString withSlash = folder.endsWith(u'/') ? folder : folder + u'/';
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(withSlash));
    openFolderLog.info(QStringLiteral("Open folder result: ") + (opened ? QStringLiteral("true") : QStringLiteral("false")));
}

}  // namespace

void openFolder(const std::optional<QString>& fileName, const QString& folder) {
    if (!fileName) return openFolderWithSystem(folder);
    // The freedesktop file manager shows the folder with the file selected; a desktop without one
    // gets the folder alone. Asked without waiting: a file manager may take a while to start.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QDir(folder).filePath(*fileName)).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (finished->isError()) {
            openFolderLog.info(QStringLiteral("FileManager1 unavailable: ") + finished->error().message());
            return openFolderWithSystem(folder);
        }
        openFolderLog.info(QStringLiteral("Open folder result: true"));
    });
}

}  // namespace qm
