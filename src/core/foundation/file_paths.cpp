/*
 * Chooses the default folder for received files and creates the cache folders. The choice is split
 * in two: one function asks the platform and the environment, then hands its findings to another
 * that applies the order of preference. The cache paths build on each other, and a folder that
 * cannot be created comes back as an error value.
 */
#include "core/foundation/file_paths.h"

#include "core/foundation/app_identity.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qm {
namespace {

Result<QString> ensureFolder(const QString& path) {
    // mkpath also succeeds when the folder already exists, so repeated calls are fine.
    if (!QDir().mkpath(path)) return Error{QStringLiteral("cannot create the folder %1").arg(path)};
    return path;
}

}  // namespace

Result<QString> chooseDefaultDestination(const std::optional<QString>& platformDownloads,
                                         const std::optional<QString>& home) {
    QString folder;
    // Taken as given, without a look at the disk: the caller passes only a folder it has found or
    // made.
    if (platformDownloads && !platformDownloads->isEmpty()) {
        folder = *platformDownloads;
    } else if (!home || home->isEmpty()) {
        return Error{QStringLiteral("HOME is not set")};
    } else {
        const QString downloads = *home + QStringLiteral("/Downloads");
        folder = QFileInfo(downloads).isDir() ? downloads : *home;
    }
    return folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

Result<QString> getDefaultDestinationDirectory() {
    // The user's downloads folder as the desktop names it (XDG_DOWNLOAD_DIR, else ~/Downloads),
    // made when missing as file managers do; only one that cannot be made gives way to $HOME.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString home = qEnvironmentVariable("HOME");
    // Creation is tried only when the folder is absent; if that fails, nullopt lets the choice
    // below fall back to the home folder.
    const bool downloadsUsable = !downloads.isEmpty() && (QFileInfo(downloads).isDir() || QDir().mkpath(downloads));
    return chooseDefaultDestination(downloadsUsable ? std::optional(downloads) : std::nullopt,
                                    home.isEmpty() ? std::nullopt : std::optional(home));
}

Result<QString> tempCachePath() {
    return ensureFolder(QDir::tempPath() + QLatin1Char('/') + applicationId() + QStringLiteral("/cache"));
}

Result<QString> clipboardCachePath() {
    const Result<QString> cache = tempCachePath();
    if (!cache) return cache;
    return ensureFolder(*cache + QStringLiteral("/clipboard"));
}

}  // namespace qm
