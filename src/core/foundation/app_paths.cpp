#include "core/foundation/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace qm {

QString appSupportDir() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Quillmoss");
    // A folder made by an older version, or by hand, is narrowed too.
    if (QDir().mkpath(dir)) QFile::setPermissions(dir, ownerOnlyFolder());
    return dir;
}

}  // namespace qm
