/*
 * Maps rows of message_entity_tb to and from their C++ forms. One layout names the columns, and
 * the conversions rely on its order: fromCells reads cells by position, while toCells and
 * toWriteSet pass the members in the same sequence. A column that is added, removed or moved has
 * to change in the layout, the enum, both argument lists and the structs together.
 */
#include "core/db/message_entity_tb.h"

namespace qm {
// The layout is built on the first call and shared afterwards, so the returned reference stays
// valid while the program runs.
const TableLayout& MessageEntityTbData::table() {
    // Each entry pairs the SQL column name with the member name and the kind of value stored. Only
    // entity_id is marked as the auto-increment key, so it is the one value an insert can leave to
    // the database.
    static const TableLayout layout{
        "message_entity_tb",
        "MessageEntityTbData",
        "MessageEntityTbCompanion",
        {
            {.name = "entity_id", .field = "entityId", .kind = ColumnKind::Integer, .autoIncrementKey = true},
            {.name = "msg_entity_type", .field = "msgEntityType", .kind = ColumnKind::Text},
            {.name = "id", .field = "id", .kind = ColumnKind::Text},
            {.name = "file_name", .field = "fileName", .kind = ColumnKind::Text},
            {.name = "file_type", .field = "fileType", .kind = ColumnKind::Text},
            {.name = "media_id", .field = "mediaId", .kind = ColumnKind::Text},
            {.name = "path", .field = "path", .kind = ColumnKind::Text},
            {.name = "saved_to_gallery", .field = "savedToGallery", .kind = ColumnKind::Boolean},
            {.name = "file_size", .field = "fileSize", .kind = ColumnKind::Integer},
            {.name = "data", .field = "data", .kind = ColumnKind::Text},
            {.name = "status", .field = "status", .kind = ColumnKind::Integer},
            {.name = "message_type", .field = "messageType", .kind = ColumnKind::Integer},
            {.name = "base64_encoded", .field = "base64Encoded", .kind = ColumnKind::Boolean},
            {.name = "sender_alias", .field = "senderAlias", .kind = ColumnKind::Text},
            {.name = "sender_device_id", .field = "senderDeviceId", .kind = ColumnKind::Text},
            {.name = "receiver_alias", .field = "receiverAlias", .kind = ColumnKind::Text},
            {.name = "receiver_device_id", .field = "receiverDeviceId", .kind = ColumnKind::Text},
            {.name = "timestamp", .field = "timestamp", .kind = ColumnKind::DateTime},
        }};
    return layout;
}

MessageEntityTbData MessageEntityTbData::fromCells(const Cells& cells) {
    // Positions of the columns in a selected row, in the order of the layout above.
    enum Column { kEntityId, kMsgEntityType, kId, kFileName, kFileType, kMediaId, kPath, kSavedToGallery, kFileSize,
                  kData, kStatus, kMessageType, kBase64Encoded, kSenderAlias, kSenderDeviceId, kReceiverAlias,
                  kReceiverDeviceId, kTimestamp };
    // The braces fill the struct in the order its members are declared. Many neighbours are
    // QString, so two swapped entries would still compile and silently exchange, for example,
    // sender and receiver. Positions run from kEntityId at 0 to kTimestamp at 17, so a row needs
    // 18 cells.
    return {cellInteger(cells, kEntityId),     cellText(cells, kMsgEntityType),  cellText(cells, kId),
            cellText(cells, kFileName),        cellText(cells, kFileType),       cellText(cells, kMediaId),
            cellText(cells, kPath),            cellBool(cells, kSavedToGallery), cellInteger(cells, kFileSize),
            cellText(cells, kData),            cellInteger(cells, kStatus),      cellInteger(cells, kMessageType),
            cellBool(cells, kBase64Encoded),   cellText(cells, kSenderAlias),    cellText(cells, kSenderDeviceId),
            cellText(cells, kReceiverAlias),   cellText(cells, kReceiverDeviceId), cellDateTime(cells, kTimestamp)};
}

// The reverse of fromCells: the members go out in column order, entity_id first.
Cells MessageEntityTbData::toCells() const { return makeCells(entityId, msgEntityType, id, fileName, fileType, mediaId, path, savedToGallery, fileSize, data, status, messageType, base64Encoded, senderAlias, senderDeviceId, receiverAlias, receiverDeviceId, timestamp); }

WriteSet MessageEntityTbCompanion::toWriteSet() const {
    // Passes the optional slots themselves rather than their values, so that an unset column can
    // be told apart from one set to 0 or empty text.
    return makeWriteSet(MessageEntityTbData::table(), entityId, msgEntityType, id, fileName, fileType, mediaId, path, savedToGallery, fileSize, data, status, messageType, base64Encoded, senderAlias, senderDeviceId, receiverAlias, receiverDeviceId, timestamp);
}

}  // namespace qm
