/*
 * Stores and pages cloud messages in local_msg_data_tb. Both save methods end in saveLocalMsg,
 * which inserts an unknown msg_id and otherwise touches only the status. The work runs in lambdas
 * passed to database_.run, with arguments captured by value because they may outlive the call. A
 * failed query surfaces differently by method: getList turns a DbError into an empty page, while
 * the others let it leave the lambda.
 */
#include "core/db/local_msg_dao.h"

#include "core/db/db_error.h"
#include "core/foundation/logger.h"

namespace qm {
namespace {

const Logger localMsgDaoLog(QStringLiteral("LocalMsgDao"));

// Offsets count rows, not pages: the third page starts at offset 20.
constexpr qint64 kPageSize = 10;

std::optional<LocalMsgDataTbData> selectByMsgId(SqliteConnection& connection, const QString& msgId) {
    static const std::string sql = selectSql(LocalMsgDataTbData::table(), {.where = {"msg_id"}});
    // msg_id is unique in the layout, so at most one row can match.
    return selectSingle<LocalMsgDataTbData>(connection, sql, {msgId});
}

}  // namespace

Future<Result<qint64>> LocalMsgDao::saveCloudMsg(qint64 userId, const CloudMsgData& message, qint64 status) const {
    return saveLocalMsg(message.toLocalMsg(userId, status));
}

Future<Result<qint64>> LocalMsgDao::saveLocalMsg(const LocalMsgDataTbCompanion& message) const {
    return database_.run([message](SqliteConnection& c) -> qint64 {
        if (!message.msgId) throw DbError(QStringLiteral("Saving a cloud message needs its msgId"));
        return c.transaction([&]() -> qint64 {
            // The lookup and the write share a transaction, so the choice between insert and
            // update still holds when the write happens.
            if (!selectByMsgId(c, *message.msgId)) return insertRow(c, message.toWriteSet());
            // Needed only for a stored message, as status is the one slot the update uses. Without
            // it the write set would have nothing to change.
            if (!message.status) throw DbError(QStringLiteral("Updating a stored cloud message needs its status"));
            // A message is written once; later saves change its status only.
            const LocalMsgDataTbCompanion statusOnly{.status = message.status};
            // Returns the rows changed, 1, where the insert above returns a row id; callers cannot
            // tell the two apart by the number.
            return updateRows(c, statusOnly.toWriteSet(), {"msg_id"}, {*message.msgId});
        });
    });
}

Future<Result<std::optional<LocalMsgDataTbData>>> LocalMsgDao::getByMsgId(const QString& msgId) const {
    return database_.run([msgId](SqliteConnection& c) { return selectByMsgId(c, msgId); });
}

Future<Result<std::vector<LocalMsgDataTbData>>> LocalMsgDao::getList(const QString& chatSearchKey, qint64 offset,
                                                                     qint64 userId) const {
    return database_.run([chatSearchKey, offset, userId](SqliteConnection& c) {
        // Times are stored to the second: among messages of one second the later-written row is the newer.
        static const std::string sql = selectSql(LocalMsgDataTbData::table(), {.where = {"user_id", "chat_search_key"},
                                                           .orderBy = "timestamp",
                                                           .thenBy = "id",
                                                           .descending = true,
                                                           .paged = true});
        try {
            // The values bind in the order of the SQL: the two conditions as listed in where, then
            // the page's limit and offset. Reordering where without this list would compare userId
            // with the key.
            return selectRows<LocalMsgDataTbData>(c, sql, {userId, chatSearchKey, kPageSize, offset});
        } catch (const DbError& error) {
            localMsgDaoLog.info(QStringLiteral("getList error"), error.message());
            // The caller sees a successful empty result, so a failure looks the same as the end of
            // the conversation.
            return std::vector<LocalMsgDataTbData>{};
        }
    });
}

Future<Result<int>> LocalMsgDao::deleteByMsgId(const QString& msgId) const {
    return database_.run([msgId](SqliteConnection& c) {
        static const std::string sql = deleteSql(LocalMsgDataTbData::table(), {"msg_id"});
        return deleteRows(c, sql, {msgId});
    });
}

Future<Result<std::vector<LocalMsgDataTbData>>> LocalMsgDao::getAll() const {
    return database_.run([](SqliteConnection& c) {
        // Not filtered by user: rows of all user ids come back, and without paging.
        static const std::string sql = selectSql(LocalMsgDataTbData::table(), {});
        return selectRows<LocalMsgDataTbData>(c, sql, {});
    });
}

}  // namespace qm
