/*
 * Declares the two forms of a cloud-drive transfer row: a full row as read from the table, and a
 * companion whose optional members say which columns to write.
 */
#pragma once

#include "core/db/row_forms.h"
#include "core/db/table_ops.h"
#include "core/db/write_set.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// pan_local_entity_tb: files moved between this device and a cloud drive.
struct PanLocalEntityTbData {
    qint64 id = 0;
    QString fileName = {};
    QString fileType = {};
    qint64 fileSize = 0;
    QString webdavClientId = {};
    // Not unique: several rows may carry the same drive path.
    QString panPath = {};
    QString localPath = {};
    QDateTime timestamp = {};

    bool operator==(const PanLocalEntityTbData&) const = default;
    static const TableLayout& table();
    static PanLocalEntityTbData fromCells(const Cells& cells);
    Cells toCells() const;
};

// Values for an insert. An empty optional leaves its column out, while a present empty string is
// written as a value.
struct PanLocalEntityTbCompanion {
    // Normally left empty so that the database assigns the key.
    std::optional<qint64> id = {};
    std::optional<QString> fileName = {};
    std::optional<QString> fileType = {};
    std::optional<qint64> fileSize = {};
    std::optional<QString> webdavClientId = {};
    std::optional<QString> panPath = {};
    std::optional<QString> localPath = {};
    std::optional<QDateTime> timestamp = {};

    bool operator==(const PanLocalEntityTbCompanion&) const = default;
    WriteSet toWriteSet() const;
};

}  // namespace qm
