#pragma once

#include "core/db/pan_local_entity_tb.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// One transfer between this device and a cloud drive, as the drive code carries it.
struct PanLocalEntity {
    qint64 id = 0;  // 0 until stored
    QString fileName = {};
    QString fileType = {};
    qint64 fileSize = 0;
    QString webdavClientId = {};
    std::optional<QString> panPath = {};  // absent until the destination folder is chosen
    std::optional<QString> localPath = {};
    QDateTime timestamp = {};

    // localPath without one trailing "/".
    std::optional<QString> getLocalFilePath() const;
    // A file exists at localPath (checked now, on the calling thread).
    bool isLocalFileExist() const;

    // The write set with every value present; absent paths are stored as the empty text.
    PanLocalEntityTbCompanion toCompanion() const;
    // The record of a stored row; its id stays 0.
    static PanLocalEntity fromRow(const PanLocalEntityTbData& row);
};

}  // namespace qm
