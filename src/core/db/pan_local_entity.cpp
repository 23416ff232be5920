/*
 * Converts transfer records to and from their stored rows and answers questions about the local
 * path.
 */
#include "core/db/pan_local_entity.h"

#include <QFileInfo>

namespace qm {

std::optional<QString> PanLocalEntity::getLocalFilePath() const {
    if (!localPath) return std::nullopt;
    // Removes a single slash only: "/a/b/" gives "/a/b", "/a//" gives "/a/", and "/" gives empty
    // text.
    return localPath->endsWith(u'/') ? localPath->chopped(1) : *localPath;
}

bool PanLocalEntity::isLocalFileExist() const {
    // A directory at that path does not count as a file.
    return localPath && !localPath->isEmpty() && QFileInfo(*localPath).isFile();
}

// The id is left unset, even when the record has one, so the insert assigns it.
PanLocalEntityTbCompanion PanLocalEntity::toCompanion() const {
    return {.fileName = fileName,
            .fileType = fileType,
            .fileSize = fileSize,
            .webdavClientId = webdavClientId,
            .panPath = panPath.value_or(QString()),
            .localPath = localPath.value_or(QString()),
            .timestamp = timestamp};
}

PanLocalEntity PanLocalEntity::fromRow(const PanLocalEntityTbData& row) {
    // Paths stored as empty text come back present but empty, not absent.
    return {0, row.fileName, row.fileType, row.fileSize, row.webdavClientId, row.panPath, row.localPath, row.timestamp};
}

}  // namespace qm
