#include "core/cloud/cloud_file_paths.h"

#include "core/foundation/app_paths.h"
#include "core/lan/received_file.h"

#include <QDateTime>
#include <QDir>

namespace qm {

QString safeBaseName(const QString& fileName, const QString& fallback) {
    QString name = fileName;
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    return splitReceivedName(name).ok() ? name : fallback;
}

Result<QString> generateCacheFileHelperDir(const QString& fileName) {
    const QString folder = appSupportDir() + QStringLiteral("/file_helper/") +
                           QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QDir().mkpath(folder)) return Error{QStringLiteral("cannot create the folder %1").arg(folder)};
    return folder + u'/' + safeBaseName(fileName, QStringLiteral("file"));
}

}  // namespace qm
