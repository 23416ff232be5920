#pragma once

#include "core/db/app_database.h"
#include "core/db/history_records.h"
#include "core/db/message_entity_tb.h"

#include <optional>
#include <vector>

namespace qm {

// Access object of the LAN history table message_entity_tb.
class MessageEntityDao {
public:
    explicit MessageEntityDao(AppDatabase& database) : database_(database) {}

    // INSERT of the present slots; the entity_id of the new row.
    Future<Result<qint64>> addRecord(const MessageEntityTbCompanion& record) const;
    // The row with that message id, or none; fails when more than one row has it.
    Future<Result<std::optional<MessageEntityTbData>>> getByMsgId(const QString& msgId) const;
    // The row with that path, or none; fails when more than one row has it.
    Future<Result<std::optional<MessageEntityTbData>>> getByPath(const QString& path) const;
    Future<Result<int>> deleteByEntityId(qint64 entityId) const;
    // Deletes every row with that message id.
    Future<Result<int>> deleteById(const QString& msgId) const;
    // Every row ordered by message id descending, at most 100,000.
    Future<Result<std::vector<MessageEntityTbData>>> getList() const;

    // The rows of one device conversation: files sent to the peer and files received from it
    // (keyed by its device id, or by its alias when a row has none), and the texts of type
    // `textType` between it and this device.
    struct ConversationQuery {
        QString peerKey;
        QString ownDeviceId;
        qint64 textType = 0;
        std::optional<QDateTime> atOrBefore;  // only rows of that second or older
        qint64 limit = -1;                    // none when negative
    };
    // Newest first by time, rows of one second by insertion, newest first.
    Future<Result<std::vector<MessageEntityTbData>>> getConversation(const ConversationQuery& query) const;

    // A "fileReceive" row as a received-file entry; fails when file_type names no file kind.
    static Result<ReceivedFileRecord> toReceiveHistoryEntry(const MessageEntityTbData& row);

    AppDatabase& database() const { return database_; }

    // The same statements for work already running on the database thread.
    struct Statements {
        static qint64 addRecord(SqliteConnection& connection, const MessageEntityTbCompanion& record);
        static std::optional<MessageEntityTbData> getByMsgId(SqliteConnection& connection, const QString& msgId);
        static int deleteByEntityId(SqliteConnection& connection, qint64 entityId);
        static bool existsWithPath(SqliteConnection& connection, const QString& path);
    };

private:
    AppDatabase& database_;
};

}  // namespace qm
