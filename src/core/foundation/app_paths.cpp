#include "core/foundation/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace qm {

QString appSupportDir() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Quillmoss");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace qm
