#include "core/db/select_file_tb.h"

namespace qm {
namespace {
enum Column { kId, kFileName, kFilePath };
}  // namespace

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
    return {cellInteger(cells, kId), cellText(cells, kFileName), cellText(cells, kFilePath)};
}

Cells SelectFileTbData::toCells() const { return makeCells(id, fileName, filePath); }

WriteSet SelectFileTbCompanion::toWriteSet() const {
    return makeWriteSet(SelectFileTbData::table(), id, fileName, filePath);
}

}  // namespace qm
