/*
 * Maps rows of pan_local_entity_tb to and from their C++ forms. The column layout sets the order
 * that the enum in fromCells and the argument lists of toCells and toWriteSet follow, so a column
 * change has to be made in all of them and in the structs.
 */
#include "core/db/pan_local_entity_tb.h"

namespace qm {
const TableLayout& PanLocalEntityTbData::table() {
    // Built once on first use and then shared. The id is the auto-increment key, so an insert may
    // omit it.
    static const TableLayout layout{
        "pan_local_entity_tb",
        "PanLocalEntityTbData",
        "PanLocalEntityTbCompanion",
        {
            {.name = "id", .field = "id", .kind = ColumnKind::Integer, .autoIncrementKey = true},
            {.name = "file_name", .field = "fileName", .kind = ColumnKind::Text},
            {.name = "file_type", .field = "fileType", .kind = ColumnKind::Text},
            {.name = "file_size", .field = "fileSize", .kind = ColumnKind::Integer},
            {.name = "webdav_client_id", .field = "webdavClientId", .kind = ColumnKind::Text},
            {.name = "pan_path", .field = "panPath", .kind = ColumnKind::Text},
            {.name = "local_path", .field = "localPath", .kind = ColumnKind::Text},
            {.name = "timestamp", .field = "timestamp", .kind = ColumnKind::DateTime},
        }};
    return layout;
}

PanLocalEntityTbData PanLocalEntityTbData::fromCells(const Cells& cells) {
    // Positions of the columns in a selected row, in the order of the layout above.
    enum Column { kId, kFileName, kFileType, kFileSize, kWebdavClientId, kPanPath, kLocalPath, kTimestamp };
    // Filled in member order, from kId at 0 to kTimestamp at 7, so a row needs eight cells.
    // Swapping two text columns, such as the drive path and the local path, would still compile.
    return {cellInteger(cells, kId),          cellText(cells, kFileName),  cellText(cells, kFileType),
            cellInteger(cells, kFileSize),    cellText(cells, kWebdavClientId), cellText(cells, kPanPath),
            cellText(cells, kLocalPath),      cellDateTime(cells, kTimestamp)};
}

Cells PanLocalEntityTbData::toCells() const { return makeCells(id, fileName, fileType, fileSize, webdavClientId, panPath, localPath, timestamp); }

WriteSet PanLocalEntityTbCompanion::toWriteSet() const {
    // Unset slots are passed on as empty optionals, which keeps "not given" distinct from an empty
    // text or a 0.
    return makeWriteSet(PanLocalEntityTbData::table(), id, fileName, fileType, fileSize, webdavClientId, panPath, localPath, timestamp);
}

}  // namespace qm
