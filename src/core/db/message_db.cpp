/*
 * Turns history entries into rows of message_entity_tb and stores them so that saving a known
 * message id replaces its row. A save first builds a companion, then hands it to a database job
 * that opens a transaction, deletes the row holding the id and inserts the new one. The batch save
 * repeats that step for each row under a savepoint, so one failed row is undone alone. Jobs own
 * copies of their arguments, because they may run after the calling function has returned.
 */
#include "core/db/message_db.h"

namespace qm {
namespace {

using Statements = MessageEntityDao::Statements;

void removeByMsgId(SqliteConnection& connection, const QString& msgId) {
    // The id only serves to find the row; the delete itself goes by entity_id. An unknown id does
    // nothing, while an id held by two rows makes the lookup fail before anything is deleted.
    if (const auto row = Statements::getByMsgId(connection, msgId)) Statements::deleteByEntityId(connection, row->entityId);
}

// Must run inside a transaction or savepoint: if the insert fails after the delete, only a
// rollback brings the old row back.
void replaceIn(SqliteConnection& connection, const MessageEntityTbCompanion& record) {
    // The id slot has to be filled, since an empty optional must not be dereferenced. Deleting
    // comes first; after the insert, the lookup would meet two rows with one id.
    removeByMsgId(connection, *record.id);
    Statements::addRecord(connection, record);
}

Future<Status> replaceRow(const MessageEntityDao& dao, MessageEntityTbCompanion record) {
    return dao.database().run([record = std::move(record)](SqliteConnection& c) {
        c.transaction([&] { replaceIn(c, record); });
    });
}

}  // namespace

// As in the other two conversions, entityId stays unset so that the insert assigns it. A message
// saved again therefore does not keep its old entity_id explicitly, which matters where rows of
// one second are ordered by it.
MessageEntityTbCompanion MessageDB::toCompanion(const DirectMessageRecord& entry) {
    return {.msgEntityType = QStringLiteral("txt"),
            .id = entry.id,
            .fileName = QString(),
            .fileType = QString(),
            .mediaId = QString(),
            .path = QString(),
            .savedToGallery = false,
            .fileSize = entry.data.length(),  // UTF-16 code units
            .data = entry.data,
            .status = entry.status,
            .messageType = entry.messageType,
            .base64Encoded = entry.base64Encoded,
            .senderAlias = entry.senderAlias,
            .senderDeviceId = entry.senderDeviceId,
            .receiverAlias = entry.receiverAlias,
            .receiverDeviceId = entry.receiverDeviceId,
            .timestamp = entry.timestamp};
}

// Only the sender side is filled; the receiver columns are blank. An absent sender device id
// becomes empty text, which makes getConversation match the row by sender alias instead.
MessageEntityTbCompanion MessageDB::toCompanion(const ReceivedFileRecord& entry) {
    return {.msgEntityType = QStringLiteral("fileReceive"),
            .id = entry.id,
            .fileName = entry.fileName,
            .fileType = entry.fileType,
            .mediaId = entry.mediaId.value_or(QString()),
            .path = entry.path.value_or(QString()),
            .savedToGallery = entry.savedToGallery,
            .fileSize = entry.fileSize,
            .data = QString(),
            .status = 0,
            .messageType = 0,
            .base64Encoded = false,
            .senderAlias = entry.senderAlias,
            .senderDeviceId = entry.senderDeviceId.value_or(QString()),
            .receiverAlias = QString(),
            .receiverDeviceId = QString(),
            .timestamp = entry.timestamp};
}

// The mirror of a received file: only the receiver side is filled, and the entry's own status is
// kept instead of a fixed 0.
MessageEntityTbCompanion MessageDB::toCompanion(const SentFileRecord& entry) {
    return {.msgEntityType = QStringLiteral("fileSend"),
            .id = entry.id,
            .fileName = entry.fileName,
            .fileType = entry.fileType,
            .mediaId = QString(),
            .path = entry.path.value_or(QString()),
            .savedToGallery = false,
            .fileSize = entry.fileSize,
            .data = QString(),
            .status = entry.status,
            .messageType = 0,
            .base64Encoded = false,
            .senderAlias = QString(),
            .senderDeviceId = QString(),
            .receiverAlias = entry.receiverAlias,
            .receiverDeviceId = entry.receiverDeviceId.value_or(QString()),
            .timestamp = entry.timestamp};
}

Future<Status> MessageDB::saveTxtMessage(const MessageEntityDao& dao, const DirectMessageRecord& entry) {
    return replaceRow(dao, toCompanion(entry));
}

Future<Status> MessageDB::saveFileReceiveMessage(const MessageEntityDao& dao, const ReceivedFileRecord& entry) {
    return replaceRow(dao, toCompanion(entry));
}

Future<Status> MessageDB::saveFileSendMessage(const MessageEntityDao& dao, const SentFileRecord& entry) {
    return replaceRow(dao, toCompanion(entry));
}

Future<Result<std::vector<Status>>> MessageDB::saveRows(const MessageEntityDao& dao,
                                                        std::vector<MessageEntityTbCompanion> rows) {
    return dao.database().run([rows = std::move(rows)](SqliteConnection& c) {
        return c.transaction([&] {
            std::vector<Status> outcomes;
            outcomes.reserve(rows.size());
            for (const MessageEntityTbCompanion& row : rows) {
                try {
                    // The savepoint covers both delete and insert, so when a row fails, the
                    // earlier row with its id survives. If two rows of the batch share an id, the
                    // later one replaces the earlier.
                    c.savepoint([&] { replaceIn(c, row); });
                    // A default Status stands for success. With three rows of which the second
                    // fails, the answer is success, error, success, so positions match the input.
                    outcomes.emplace_back();
                } catch (const DbError& error) {
                    // Some SQLite errors roll back the whole transaction. Successes already noted
                    // would then be untrue, so the error must end the batch instead of becoming
                    // one row's outcome.
                    if (!c.inTransaction()) throw;  // the failure took the whole transaction with it
                    outcomes.emplace_back(Error{error.message()});
                }
            }
            return outcomes;
        });
    });
}

Future<Status> MessageDB::removeMessageByMsgId(const MessageEntityDao& dao, const QString& msgId) {
    return dao.database().run([msgId](SqliteConnection& c) { c.transaction([&] { removeByMsgId(c, msgId); }); });
}

Future<Status> MessageDB::removeMessagesByMsgIds(const MessageEntityDao& dao, const QStringList& msgIds) {
    return dao.database().run([msgIds](SqliteConnection& c) {
        c.transaction([&] {
            // An id listed twice finds no row the second time and is skipped. A failure on one id
            // undoes the deletions before it.
            for (const QString& msgId : msgIds) removeByMsgId(c, msgId);
        });
    });
}

Future<Result<bool>> MessageDB::existFile(const MessageEntityDao& dao, const QString& path) {
    return dao.database().run([path](SqliteConnection& c) { return Statements::existsWithPath(c, path); });
}

}  // namespace qm
