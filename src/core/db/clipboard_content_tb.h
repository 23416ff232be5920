/*
 * Gives a clipboard row two forms: a complete one, built from the cells of a selected row, and a
 * partial one for writes, where each column may be left out.
 */
#pragma once

#include "core/db/row_forms.h"
#include "core/db/table_ops.h"
#include "core/db/write_set.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// clipboard_content_tb: clipboard texts received from peers.
struct ClipboardContentTbData {
    qint64 id = 0;
    QString content = {};
    QDateTime createTime = {};
    QString sender = {};
    bool base64Encoded = false;

    bool operator==(const ClipboardContentTbData&) const = default;
    static const TableLayout& table();
    static ClipboardContentTbData fromCells(const Cells& cells);
    Cells toCells() const;
};

// Empty and default differ here: base64Encoded holding false is a given value, while an empty
// optional means the column was not given.
struct ClipboardContentTbCompanion {
    std::optional<qint64> id = {};
    std::optional<QString> content = {};
    std::optional<QDateTime> createTime = {};
    std::optional<QString> sender = {};
    std::optional<bool> base64Encoded = {};

    bool operator==(const ClipboardContentTbCompanion&) const = default;
    WriteSet toWriteSet() const;
};

}  // namespace qm
