/*
 * Describes device_setting_tb and moves its rows between struct, cells and write set. The order
 * id, did, enable_clipboard_sync is shared by the layout, fromCells, toCells and toWriteSet, so a
 * new column must take the same position in all of them.
 */
#include "core/db/device_setting_tb.h"

namespace qm {
const TableLayout& DeviceSettingTbData::table() {
    static const TableLayout layout{
        "device_setting_tb",
        "DeviceSettingTbData",
        "DeviceSettingTbCompanion",
        {
            {.name = "id", .field = "id", .kind = ColumnKind::Integer, .autoIncrementKey = true},
            {.name = "did", .field = "did", .kind = ColumnKind::Text, .unique = true},
            {.name = "enable_clipboard_sync", .field = "enableClipboardSync", .kind = ColumnKind::Boolean,
             .defaultLiteral = "0"},
        }};
    return layout;
}

DeviceSettingTbData DeviceSettingTbData::fromCells(const Cells& cells) {
    // Positions of the columns in a selected row, in the order of the layout above.
    enum Column { kId, kDid, kEnableClipboardSync };
    // The braces fill the struct by position, so this order must also match the order of its
    // members.
    return {cellInteger(cells, kId), cellText(cells, kDid), cellBool(cells, kEnableClipboardSync)};
}

Cells DeviceSettingTbData::toCells() const { return makeCells(id, did, enableClipboardSync); }

WriteSet DeviceSettingTbCompanion::toWriteSet() const {
    return makeWriteSet(DeviceSettingTbData::table(), id, did, enableClipboardSync);
}

}  // namespace qm
