/*
 * Prepares a database file and its leftover journals with owner-only permissions before SQLite
 * uses them.
 */
#include "core/db/owner_only_database.h"

#include "core/foundation/app_paths.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

QString ownerOnlyDatabaseFile(const QString& path) {
    // The mode given here affects only a newly created file, so fchmod below also narrows an
    // existing one. Without O_TRUNC its contents are kept.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return path;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        if (QFile::exists(path + QLatin1String(journal))) QFile::setPermissions(path + QLatin1String(journal), ownerOnlyFile());
    }
    return path;
}

}  // namespace qm
