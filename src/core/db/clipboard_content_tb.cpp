/*
 * Maps clipboard rows to and from database cells. A single layout names the columns, and reading a
 * row, listing its cells and building a write set all pass the fields in that same order, so a
 * column added or moved must change in each of them.
 */
#include "core/db/clipboard_content_tb.h"

namespace qm {
const TableLayout& ClipboardContentTbData::table() {
    // Built at the first call and kept until the process ends, so callers may hold the reference.
    static const TableLayout layout{
        "clipboard_content_tb",
        "ClipboardContentTbData",
        "ClipboardContentTbCompanion",
        {
            {.name = "id", .field = "id", .kind = ColumnKind::Integer, .autoIncrementKey = true},
            {.name = "content", .field = "content", .kind = ColumnKind::Text},
            {.name = "create_time", .field = "createTime", .kind = ColumnKind::DateTime},
            {.name = "sender", .field = "sender", .kind = ColumnKind::Text},
            {.name = "base64_encoded", .field = "base64Encoded", .kind = ColumnKind::Boolean},
        }};
    return layout;
}

ClipboardContentTbData ClipboardContentTbData::fromCells(const Cells& cells) {
    // Positions of the columns in a selected row, in the order of the layout above.
    enum Column { kId, kContent, kCreateTime, kSender, kBase64Encoded };
    // The braces fill the struct by position: content and sender are both texts, and swapping them
    // would still compile.
    return {cellInteger(cells, kId), cellText(cells, kContent), cellDateTime(cells, kCreateTime),
            cellText(cells, kSender), cellBool(cells, kBase64Encoded)};
}

Cells ClipboardContentTbData::toCells() const { return makeCells(id, content, createTime, sender, base64Encoded); }

WriteSet ClipboardContentTbCompanion::toWriteSet() const {
    return makeWriteSet(ClipboardContentTbData::table(), id, content, createTime, sender, base64Encoded);
}

}  // namespace qm
