/*
 * Reads a whole file at once; an empty file also gives empty bytes, but only a failed open warns.
 */
#include "ui/views/asset_file.h"

#include "core/foundation/logger.h"

#include <QFile>

namespace qm {

QByteArray readAssetFile(const QString& path, const Logger& log) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log.warning(QStringLiteral("%1 cannot be read").arg(path), file.errorString());
        return {};
    }
    return file.readAll();
}

}  // namespace qm
