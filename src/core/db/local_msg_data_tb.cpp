/*
 * Describes local_msg_data_tb and converts its rows between struct, cells and write set. The
 * layout fixes the column order, and the other three functions repeat it by hand, so they must
 * change together with it.
 */
#include "core/db/local_msg_data_tb.h"

namespace qm {
const TableLayout& LocalMsgDataTbData::table() {
    // The default literals are SQL text, hence the inner quotes in "'all'". They apply when an
    // insert leaves the slot out; a fresh Data struct instead holds empty texts for
    // receiverDeviceId and chatSearchKey.
    static const TableLayout layout{
        "local_msg_data_tb",
        "LocalMsgDataTbData",
        "LocalMsgDataTbCompanion",
        {
            {.name = "id", .field = "id", .kind = ColumnKind::Integer, .autoIncrementKey = true},
            {.name = "msg_id", .field = "msgId", .kind = ColumnKind::Text, .unique = true, .valueCheck = checkIdLength},
            {.name = "msg_type", .field = "msgType", .kind = ColumnKind::Integer},
            {.name = "source_type", .field = "sourceType", .kind = ColumnKind::Integer, .defaultLiteral = "0"},
            {.name = "msg_data", .field = "msgData", .kind = ColumnKind::Text},
            {.name = "sender_device_id", .field = "senderDeviceId", .kind = ColumnKind::Text, .defaultLiteral = "''"},
            {.name = "receiver_device_id", .field = "receiverDeviceId", .kind = ColumnKind::Text, .defaultLiteral = "'all'"},
            {.name = "chat_search_key", .field = "chatSearchKey", .kind = ColumnKind::Text, .defaultLiteral = "'all'"},
            {.name = "timestamp", .field = "timestamp", .kind = ColumnKind::DateTime},
            {.name = "user_id", .field = "userId", .kind = ColumnKind::Integer},
            {.name = "status", .field = "status", .kind = ColumnKind::Integer},
        }};
    return layout;
}

LocalMsgDataTbData LocalMsgDataTbData::fromCells(const Cells& cells) {
    // Positions of the columns in a selected row, in the order of the layout above.
    enum Column { kId, kMsgId, kMsgType, kSourceType, kMsgData, kSenderDeviceId, kReceiverDeviceId, kChatSearchKey,
                  // Counted from 0, kStatus is 10, so a row needs eleven cells.
                  kTimestamp, kUserId, kStatus };
    // Filled by position in member order. The sender and receiver ids are both texts, so
    // exchanging them would compile and silently swap the two devices.
    return {cellInteger(cells, kId),          cellText(cells, kMsgId),
            cellInteger(cells, kMsgType),     cellInteger(cells, kSourceType),
            cellText(cells, kMsgData),        cellText(cells, kSenderDeviceId),
            cellText(cells, kReceiverDeviceId), cellText(cells, kChatSearchKey),
            cellDateTime(cells, kTimestamp),  cellInteger(cells, kUserId),
            cellInteger(cells, kStatus)};
}

// Must list the members in the order fromCells reads them, or a row would not survive the round
// trip.
Cells LocalMsgDataTbData::toCells() const { return makeCells(id, msgId, msgType, sourceType, msgData, senderDeviceId, receiverDeviceId, chatSearchKey, timestamp, userId, status); }

// Empty slots are passed along as well and stay out of the write, so a companion with just status
// set updates that column alone.
WriteSet LocalMsgDataTbCompanion::toWriteSet() const {
    return makeWriteSet(LocalMsgDataTbData::table(), id, msgId, msgType, sourceType, msgData, senderDeviceId, receiverDeviceId, chatSearchKey, timestamp, userId, status);
}

}  // namespace qm
