/*
 * Maps the select-file table between its layout, typed rows and write sets. The column order in
 * table() is the contract: fromCells, toCells and toWriteSet all work by position, so adding or
 * moving a column means changing all of them together.
 */
#include "core/db/select_file_tb.h"

namespace qm {
const TableLayout& SelectFileTbData::table() {
    static const TableLayout layout{
        "select_file_tb",
        "SelectFileTbData",
        "SelectFileTbCompanion",
        {
            {.name = "id", .field = "id", .kind = ColumnKind::Integer, .autoIncrementKey = true},
            {.name = "file_name", .field = "fileName", .kind = ColumnKind::Text},
            {.name = "file_path", .field = "filePath", .kind = ColumnKind::Text},
        }};
    return layout;
}

SelectFileTbData SelectFileTbData::fromCells(const Cells& cells) {
    // Positions of the columns in a selected row, in the order of the layout above.
    enum Column { kId, kFileName, kFilePath };
    // The cell readers throw when a cell holds another type, NULL included.
    return {cellInteger(cells, kId), cellText(cells, kFileName), cellText(cells, kFilePath)};
}

Cells SelectFileTbData::toCells() const { return makeCells(id, fileName, filePath); }

WriteSet SelectFileTbCompanion::toWriteSet() const {
    return makeWriteSet(SelectFileTbData::table(), id, fileName, filePath);
}

}  // namespace qm
