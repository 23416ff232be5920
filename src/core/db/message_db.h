#pragma once

#include "core/db/history_records.h"
#include "core/db/message_entity_dao.h"

#include <QStringList>

#include <vector>

namespace qm {

// Writes the LAN history: each entry becomes one row of message_entity_tb, replacing any row
// with the same message id (lookup, delete and insert in one transaction, so one id never
// ends up with two rows). Holds no state.
class MessageDB {
public:
    static Future<Status> saveTxtMessage(const MessageEntityDao& dao, const DirectMessageRecord& entry);
    static Future<Status> saveFileReceiveMessage(const MessageEntityDao& dao, const ReceivedFileRecord& entry);
    static Future<Status> saveFileSendMessage(const MessageEntityDao& dao, const SentFileRecord& entry);
    // Saves every row in one transaction, each replacing any row with its id, and answers each
    // row's own outcome in order: a row that cannot be written is left out and the others are
    // kept. The whole batch fails when the transaction cannot be had or kept.
    static Future<Result<std::vector<Status>>> saveRows(const MessageEntityDao& dao,
                                                        std::vector<MessageEntityTbCompanion> rows);
    // Deletes the row with that id, if there is one.
    static Future<Status> removeMessageByMsgId(const MessageEntityDao& dao, const QString& msgId);
    // Deletes the rows of all those ids in one transaction.
    static Future<Status> removeMessagesByMsgIds(const MessageEntityDao& dao, const QStringList& msgIds);
    // True when at least one row's path equals `path` byte for byte.
    static Future<Result<bool>> existFile(const MessageEntityDao& dao, const QString& path);

    // The rows the three kinds of entry are stored as.
    static MessageEntityTbCompanion toCompanion(const DirectMessageRecord& entry);
    static MessageEntityTbCompanion toCompanion(const ReceivedFileRecord& entry);
    static MessageEntityTbCompanion toCompanion(const SentFileRecord& entry);
};

}  // namespace qm
