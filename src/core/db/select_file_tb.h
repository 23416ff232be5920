/*
 * Declares the stored row of the select-file table and the companion used to write it, in which an
 * empty optional marks a column that the write leaves out.
 */
#pragma once

#include "core/db/row_forms.h"
#include "core/db/table_ops.h"
#include "core/db/write_set.h"

#include <QString>

#include <optional>

namespace qm {

// select_file_tb: the pending-send list, kept across restarts.
struct SelectFileTbData {
    qint64 id = 0;
    QString fileName = {};
    QString filePath = {};

    bool operator==(const SelectFileTbData&) const = default;
    static const TableLayout& table();
    static SelectFileTbData fromCells(const Cells& cells);
    Cells toCells() const;
};

struct SelectFileTbCompanion {
    // Left empty on insert, so that SQLite numbers the row.
    std::optional<qint64> id = {};
    std::optional<QString> fileName = {};
    std::optional<QString> filePath = {};

    bool operator==(const SelectFileTbCompanion&) const = default;
    WriteSet toWriteSet() const;
};

}  // namespace qm
