/*
 * Holds the two forms of a device row: the full row as read from the table, and a write set whose
 * slots may be absent.
 */
#pragma once

#include "core/db/row_forms.h"
#include "core/db/table_ops.h"
#include "core/db/write_set.h"

#include <QString>

#include <optional>

namespace qm {

// device_setting_tb: per peer device id, whether clipboard sync with it is allowed.
struct DeviceSettingTbData {
    qint64 id = 0;
    QString did = {};
    bool enableClipboardSync = false;

    bool operator==(const DeviceSettingTbData&) const = default;
    static const TableLayout& table();
    static DeviceSettingTbData fromCells(const Cells& cells);
    Cells toCells() const;
};

// An empty slot is not the same as false: enableClipboardSync holding false is written, an empty
// one is left out.
struct DeviceSettingTbCompanion {
    std::optional<qint64> id = {};
    std::optional<QString> did = {};
    std::optional<bool> enableClipboardSync = {};

    bool operator==(const DeviceSettingTbCompanion&) const = default;
    WriteSet toWriteSet() const;
};

}  // namespace qm
