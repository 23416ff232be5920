/*
 * Stores chat messages with the storage objects they refer to, pages through a chat by time, and
 * logs storage reports. Callers name a message by user id and msg_id, while its objects hang on
 * the internal row id, so reading them needs a join. Messages and their objects are written
 * together, and reports go to a table of their own that is only appended to and counted here.
 */
#include "standin/backend_store.h"

namespace qm::standin {
namespace {

constexpr const char* kMessageColumns =
    "SELECT msg_id, msg_type, msg_data, create_time, sender_device_id, receiver_device_id, chat_search_key "
    "FROM messages ";

MessageRow readMessage(Statement& s) {
    return MessageRow{s.text(0), s.integer(1), s.text(2), s.integer(3), s.text(4), s.text(5), s.text(6)};
}

}  // namespace

// Only the presence of a row counts; the selected 1 is never looked at.
bool BackendStore::messageExists(qint64 userId, const QString& msgId) {
    return !rows<qint64>("SELECT 1 FROM messages WHERE user_id = ? AND msg_id = ?", {userId, msgId},
                         [](Statement& s) { return s.integer(0); })
                .empty();
}

void BackendStore::addMessage(qint64 userId, const MessageRow& m, const std::vector<StoredObject>& objects) {
    // One transaction covers the message and its objects, so a failing object insert leaves no
    // message with half its objects.
    db_.transaction([&] {
        run("INSERT INTO messages (user_id, msg_id, msg_type, msg_data, create_time, sender_device_id, "
            "receiver_device_id, chat_search_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {userId, m.msgId, m.msgType, m.msgData, m.createTime, m.senderDeviceId, m.receiverDeviceId,
             m.chatSearchKey});
        // Must be read before the loop, as each object insert may change the last row id.
        const qint64 messageId = db_.lastInsertRowId();
        for (const StoredObject& object : objects) {
            // There is no column list, so the eight values must follow the column order of the
            // table.
            run("INSERT INTO message_objects VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {messageId, object.fileId, object.objectKey, object.storageConfigId, object.serverUrl, object.bucket,
                 object.region, toSql(object.pathStyle)});
        }
    });
}

// Both bounds are strict, and id breaks ties between equal times. With messages at 10, 20, 30 and
// 40, newer than 20 with a page of 1 gives 30; older than 40 with a page of 2 gives 30, then 20.
// Older pages thus arrive newest first, and a caller that wants them in time order has to reverse
// them.
std::vector<MessageRow> BackendStore::messagePage(qint64 userId, const QString& chatSearchKey, qint64 syncTimestamp,
                                                  bool newer, int pageSize) {
    const std::string where = newer ? "WHERE user_id = ? AND chat_search_key = ? AND create_time > ? "
                                      "ORDER BY create_time, id LIMIT ?"
                                    : "WHERE user_id = ? AND chat_search_key = ? AND create_time < ? "
                                      "ORDER BY create_time DESC, id DESC LIMIT ?";
    return rows<MessageRow>(std::string(kMessageColumns) + where,
                            {userId, chatSearchKey, syncTimestamp, qint64{pageSize}}, readMessage);
}

// The result is empty both for an unknown message and for one without objects, and its order is
// not fixed.
std::vector<StoredObject> BackendStore::storedObjects(qint64 userId, const QString& msgId) {
    return rows<StoredObject>(
        "SELECT o.file_id, o.object_key, o.storage_config_id, o.server_url, o.bucket_name, o.region, o.path_style "
        "FROM message_objects o JOIN messages m ON m.id = o.message_id WHERE m.user_id = ? AND m.msg_id = ?",
        {userId, msgId}, [](Statement& s) {
            return StoredObject{s.text(0), s.text(1), s.integer(2), s.text(3), s.text(4), s.text(5), s.integer(6) != 0};
        });
}

bool BackendStore::deleteMessage(qint64 userId, const QString& msgId) {
    return run("DELETE FROM messages WHERE user_id = ? AND msg_id = ?", {userId, msgId}) == 1;
}

void BackendStore::addStorageReport(qint64 userId, const QString& msgId, const QString& fileId, qint64 byteSize,
                                    bool success, const QString& message) {
    run("INSERT INTO storage_reports (user_id, msg_id, file_id, byte_size, success, message) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {userId, msgId, fileId, byteSize, toSql(success), message});
}

qint64 BackendStore::storageReportCount(qint64 userId) {
    return rows<qint64>("SELECT count(*) FROM storage_reports WHERE user_id = ?", {userId},
                        [](Statement& s) { return s.integer(0); })
        .front();
}

}  // namespace qm::standin
