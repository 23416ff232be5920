#include "core/foundation/damaged_file.h"

#include <QFile>
#include <QFileInfo>

namespace qm {
namespace {

// Far more copies than one second of restarts makes; the loop only has to end.
constexpr int kMaxCopiesPerSecond = 1000;

}  // namespace

Result<QString> setAsideDamagedFile(const QString& path, const QDateTime& now) {
    const QString stem = path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int copy = 1; copy <= kMaxCopiesPerSecond; ++copy) {
        const QString candidate = copy == 1 ? stem : stem + QStringLiteral("-%1").arg(copy);
        if (QFileInfo::exists(candidate)) continue;
        QFile file(path);
        if (file.rename(candidate)) return candidate;
        return Error{QStringLiteral("Could not move %1 to %2: %3").arg(path, candidate, file.errorString())};
    }
    return Error{QStringLiteral("Could not move %1 aside: every name for this second is taken").arg(path)};
}

}  // namespace qm
