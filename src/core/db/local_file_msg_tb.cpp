/*
 * Describes local_file_msg_tb and converts its rows between struct, cells and write set. Nothing
 * ties a value to its column but position, so the layout, the enum in fromCells, and the argument
 * lists of toCells and toWriteSet must all keep the same order. Adding or moving a column means
 * changing each of them together with the struct.
 */
#include "core/db/local_file_msg_tb.h"

namespace qm {
const TableLayout& LocalFileMsgTbData::table() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The unique file_id is what lets a lookup by it expect at most one row; msg_id
    // is not unique, since a message can have several files. Both ids carry the checkIdLength
    // value check.
    static const TableLayout layout{
        "local_file_msg_tb",
        "LocalFileMsgTbData",
        "LocalFileMsgTbCompanion",
        {
            {.name = "id", .field = "id", .kind = ColumnKind::Integer, .autoIncrementKey = true},
            {.name = "file_id", .field = "fileId", .kind = ColumnKind::Text, .unique = true, .valueCheck = checkIdLength},
            {.name = "msg_id", .field = "msgId", .kind = ColumnKind::Text, .valueCheck = checkIdLength},
            {.name = "file_name", .field = "fileName", .kind = ColumnKind::Text},
            {.name = "file_type", .field = "fileType", .kind = ColumnKind::Integer},
            {.name = "file_size", .field = "fileSize", .kind = ColumnKind::Integer},
            {.name = "no_wait", .field = "noWait", .kind = ColumnKind::Boolean},
            {.name = "max_download_times", .field = "maxDownloadTimes", .kind = ColumnKind::Integer, .defaultLiteral = "10"},
            {.name = "get_url", .field = "getUrl", .kind = ColumnKind::Text},
            {.name = "put_url", .field = "putUrl", .kind = ColumnKind::Text, .nullable = true},
            {.name = "file_local_path", .field = "fileLocalPath", .kind = ColumnKind::Text},
            {.name = "is_upload", .field = "isUpload", .kind = ColumnKind::Boolean},
            {.name = "percent", .field = "percent", .kind = ColumnKind::Real},
            {.name = "file_handle_state", .field = "fileHandleState", .kind = ColumnKind::Integer, .nullable = true,
             .defaultLiteral = "0"},
            {.name = "file_handle_msg", .field = "fileHandleMsg", .kind = ColumnKind::Text},
        }};
    return layout;
}

LocalFileMsgTbData LocalFileMsgTbData::fromCells(const Cells& cells) {
    // Positions of the columns in a selected row, in the order of the layout above.
    enum Column { kId, kFileId, kMsgId, kFileName, kFileType, kFileSize, kNoWait, kMaxDownloadTimes, kGetUrl, kPutUrl,
                  // The enumerators count from 0, so kFileHandleMsg is 14 and a row needs fifteen
                  // cells. One inserted in the middle shifts every later position.
                  kFileLocalPath, kIsUpload, kPercent, kFileHandleState, kFileHandleMsg };
    // Members are filled by position. Swapping neighbours of one type, such as fileType and
    // fileSize, would still compile and put values in the wrong members. The two nullable columns
    // use the optional readers so that NULL stays distinct from an empty text or 0.
    return {cellInteger(cells, kId),           cellText(cells, kFileId),
            cellText(cells, kMsgId),           cellText(cells, kFileName),
            cellInteger(cells, kFileType),     cellInteger(cells, kFileSize),
            cellBool(cells, kNoWait),          cellInteger(cells, kMaxDownloadTimes),
            cellText(cells, kGetUrl),          cellOptionalText(cells, kPutUrl),
            cellText(cells, kFileLocalPath),   cellBool(cells, kIsUpload),
            cellReal(cells, kPercent),         cellOptionalInteger(cells, kFileHandleState),
            cellText(cells, kFileHandleMsg)};
}

// The reverse of fromCells: the cells come out in the positions it reads.
Cells LocalFileMsgTbData::toCells() const { return makeCells(id, fileId, msgId, fileName, fileType, fileSize, noWait, maxDownloadTimes, getUrl, putUrl, fileLocalPath, isUpload, percent, fileHandleState, fileHandleMsg); }

// The id slot is passed too; left empty on insert, it lets the database assign the key.
WriteSet LocalFileMsgTbCompanion::toWriteSet() const {
    return makeWriteSet(LocalFileMsgTbData::table(), id, fileId, msgId, fileName, fileType, fileSize, noWait, maxDownloadTimes, getUrl, putUrl, fileLocalPath, isUpload, percent, fileHandleState, fileHandleMsg);
}

}  // namespace qm
