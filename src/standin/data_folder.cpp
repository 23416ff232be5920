/*
 * Makes the folder with its missing parents, then narrows it to its owner, which also covers a
 * folder that was there before.
 */
#include "standin/data_folder.h"

#include "core/foundation/app_paths.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace qm::standin {

Status prepareDataFolder(const QString& path) {
    if (!QDir().mkpath(path)) return Error{QStringLiteral("the data folder %1 cannot be made").arg(path)};
    struct stat status {};
    // A failed stat leads on to the narrowing rather than counting as a shared folder.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & S_ISVTX) != 0) return Status();
    if (!QFile::setPermissions(path, ownerOnlyFolder())) {
        return Error{QStringLiteral("the data folder %1 cannot be made private to its owner").arg(path)};
    }
    return Status();
}

}  // namespace qm::standin
