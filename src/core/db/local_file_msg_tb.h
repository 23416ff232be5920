/*
 * Defines the row of a cloud message's file in two forms. The Data struct holds a value for each
 * column, and the Companion holds only the values to be written.
 */
#pragma once

#include "core/db/row_forms.h"
#include "core/db/table_ops.h"
#include "core/db/write_set.h"

#include <QString>

#include <optional>

namespace qm {

// local_file_msg_tb: one row per file of a cloud file message.
struct LocalFileMsgTbData {
    qint64 id = 0;
    QString fileId = {};
    QString msgId = {};
    QString fileName = {};
    qint64 fileType = 0;
    qint64 fileSize = 0;
    bool noWait = false;
    // Same as the column's default, so a fresh struct and a row inserted without this slot agree.
    qint64 maxDownloadTimes = 10;
    QString getUrl = {};
    std::optional<QString> putUrl = {};
    QString fileLocalPath = {};
    bool isUpload = false;
    double percent = 0;
    // Empty stands for NULL. Here the defaults differ: a fresh struct holds NULL, but a row
    // inserted without the slot gets the column default 0.
    std::optional<qint64> fileHandleState = {};
    QString fileHandleMsg = {};

    bool operator==(const LocalFileMsgTbData&) const = default;
    static const TableLayout& table();
    static LocalFileMsgTbData fromCells(const Cells& cells);
    Cells toCells() const;
};

// The write set of local_file_msg_tb. putUrl and fileHandleState may be present holding NULL.
struct LocalFileMsgTbCompanion {
    std::optional<qint64> id = {};
    std::optional<QString> fileId = {};
    std::optional<QString> msgId = {};
    std::optional<QString> fileName = {};
    std::optional<qint64> fileType = {};
    std::optional<qint64> fileSize = {};
    std::optional<bool> noWait = {};
    std::optional<qint64> maxDownloadTimes = {};
    std::optional<QString> getUrl = {};
    // The outer optional says whether the column is written, the inner one whether the value is
    // NULL. An empty outer leaves a stored URL alone on update; an outer holding an empty inner
    // replaces it with NULL.
    std::optional<std::optional<QString>> putUrl = {};
    std::optional<QString> fileLocalPath = {};
    std::optional<bool> isUpload = {};
    std::optional<double> percent = {};
    std::optional<std::optional<qint64>> fileHandleState = {};
    std::optional<QString> fileHandleMsg = {};

    bool operator==(const LocalFileMsgTbCompanion&) const = default;
    WriteSet toWriteSet() const;
};

}  // namespace qm
