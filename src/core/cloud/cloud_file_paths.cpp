/*
 * Works out where a cloud file is written, with pathInFolder turning each outside name into a path
 * or refusing it.
 */
#include "core/cloud/cloud_file_paths.h"

#include "core/foundation/app_paths.h"
#include "core/foundation/outside_name.h"
#include "core/lan/msg_file_data.h"

#include <QDateTime>
#include <QDir>

namespace qm {

Result<QString> receivedFilePath(const QString& saveDir, const MsgFileData& file) {
    Result<QString> byName = pathInFolder(saveDir, file.fileName, OutsideName::lastPart);
    if (byName) return byName;
    if (Result<QString> byId = pathInFolder(saveDir, file.fileId, OutsideName::single)) return byId;
    // When both fail, the caller sees why the name was refused, not the id.
    return byName.error();
}

QString fileHelperDir() { return appSupportDir() + QStringLiteral("/file_helper"); }

Result<QString> generateCacheFileHelperDir(const QString& fileName) {
    // Files of the same name made in different milliseconds do not collide; calls within one
    // millisecond share the folder.
    const QString folder = fileHelperDir() + u'/' + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QDir().mkpath(folder)) return Error{QStringLiteral("cannot create the folder %1").arg(folder)};
    if (Result<QString> named = pathInFolder(folder, fileName, OutsideName::lastPart)) return named;
    return pathInFolder(folder, QStringLiteral("file"), OutsideName::single);
}

}  // namespace qm
