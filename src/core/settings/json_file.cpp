/*
 * Reads a whole file into memory and replaces a whole JSON file in one step. A failed write
 * reports an error and leaves the previous file as it was.
 */
#include "core/settings/json_file.h"

#include <QFile>
#include <QSaveFile>

#include <string>

namespace qm {

Result<std::optional<QByteArray>> readWholeFile(const QString& path) {
    QFile file(path);
    // Asked before opening, so that a missing file is an empty answer and not an error.
    if (!file.exists()) return std::optional<QByteArray>{};
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("Could not read %1: %2").arg(path, file.errorString())};
    }
    return std::optional<QByteArray>{file.readAll()};
}

Status writeJsonFile(const QString& path, const nlohmann::json& value,
                     std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Error{QStringLiteral("Could not write %1: %2").arg(path, file.errorString())};
    }
    // The temporary file exists only once it is open, so this is the earliest point to restrict
    // it.
    if (permissions && !file.setPermissions(*permissions)) {
        file.cancelWriting();
        return Error{QStringLiteral("Could not restrict the permissions of %1: %2").arg(path, file.errorString())};
    }
    const std::string text = value.dump(2);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return Error{QStringLiteral("Could not write %1: %2").arg(path, file.errorString())};
    }
    // Until this succeeds the target still has its old content.
    if (!file.commit()) {
        return Error{QStringLiteral("Could not write %1: %2").arg(path, file.errorString())};
    }
    return {};
}

}  // namespace qm
