/*
 * Runs the queries on message_entity_tb. The public methods wrap their work in a database job and
 * return a future, while the functions in Statements take an open connection, so that MessageDB
 * can combine several of them in one transaction. SQL built from the table layout is kept in
 * function-local statics, made once and reused by later calls. Values reach the statements as
 * bound parameters, in the order of the placeholders.
 */
#include "core/db/message_entity_dao.h"

#include <array>
#include <limits>

namespace qm {
namespace {

// Upper bound on the rows getList loads into memory in one call.
constexpr qint64 kMostMessageEntitiesListed = 100'000;

// The names of the file kinds a history row may carry.
bool isFileTypeName(const QString& name) {
    static const std::array<QString, 7> names{QStringLiteral("image"), QStringLiteral("video"),
                                              QStringLiteral("pdf"),   QStringLiteral("text"),
                                              QStringLiteral("apk"),   QStringLiteral("other"),
                                              QStringLiteral("direct")};
    // The comparison is case-sensitive: "pdf" is accepted, "PDF" and the empty text are not.
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

qint64 MessageEntityDao::Statements::addRecord(SqliteConnection& connection, const MessageEntityTbCompanion& record) {
    // Slots left empty in the record are not part of the INSERT, so entity_id can be left to the
    // database.
    return insertRow(connection, record.toWriteSet());
}

std::optional<MessageEntityTbData> MessageEntityDao::Statements::getByMsgId(SqliteConnection& connection,
                                                                            const QString& msgId) {
    static const std::string sql = selectSql(MessageEntityTbData::table(), {.where = {"id"}});
    return selectSingle<MessageEntityTbData>(connection, sql, {msgId});
}

int MessageEntityDao::Statements::deleteByEntityId(SqliteConnection& connection, qint64 entityId) {
    static const std::string sql = deleteSql(MessageEntityTbData::table(), {"entity_id"});
    return deleteRows(connection, sql, {entityId});
}

bool MessageEntityDao::Statements::existsWithPath(SqliteConnection& connection, const QString& path) {
    // SELECT EXISTS yields exactly one row holding 0 or 1, even for an empty table, so one step is
    // enough and its result needs no check for a missing row. Parameters count from 1, result
    // columns from 0.
    StatementUse statement(connection, "SELECT EXISTS (SELECT 1 FROM \"message_entity_tb\" WHERE \"path\" = ?)");
    statement->bind(1, path);
    statement->step();
    return statement->integer(0) != 0;
}

Future<Result<qint64>> MessageEntityDao::addRecord(const MessageEntityTbCompanion& record) const {
    return database_.run([record](SqliteConnection& c) { return Statements::addRecord(c, record); });
}

Future<Result<std::optional<MessageEntityTbData>>> MessageEntityDao::getByMsgId(const QString& msgId) const {
    return database_.run([msgId](SqliteConnection& c) { return Statements::getByMsgId(c, msgId); });
}

Future<Result<std::optional<MessageEntityTbData>>> MessageEntityDao::getByPath(const QString& path) const {
    return database_.run([path](SqliteConnection& c) {
        // MessageDB keeps ids unique but not paths: two files saved under different ids with the
        // same path make this lookup fail.
        static const std::string sql = selectSql(MessageEntityTbData::table(), {.where = {"path"}});
        return selectSingle<MessageEntityTbData>(c, sql, {path});
    });
}

Future<Result<int>> MessageEntityDao::deleteByEntityId(qint64 entityId) const {
    return database_.run([entityId](SqliteConnection& c) { return Statements::deleteByEntityId(c, entityId); });
}

Future<Result<int>> MessageEntityDao::deleteById(const QString& msgId) const {
    return database_.run([msgId](SqliteConnection& c) {
        // Deletes directly by message id without a lookup first, so it also works when several
        // rows share the id.
        static const std::string sql = deleteSql(MessageEntityTbData::table(), {"id"});
        return deleteRows(c, sql, {msgId});
    });
}

Future<Result<std::vector<MessageEntityTbData>>> MessageEntityDao::getList() const {
    return database_.run([](SqliteConnection& c) {
        // The id column is text, so the order is that of strings: descending, "9" comes before
        // "10".
        static const std::string sql = selectSql(MessageEntityTbData::table(), {.orderBy = "id", .descending = true, .paged = true});
        // The two values fill the page's limit and then its offset.
        return selectRows<MessageEntityTbData>(c, sql, {kMostMessageEntitiesListed, qint64{0}});
    });
}

// A file row matches by the other side's device id, or by its alias when that id is null or empty.
// Texts match by device ids alone: with own id A and peer B, a text from A to B passes the first
// text branch, one from B to A the second, and one from C to A neither. Numbered placeholders let
// ?1 and ?2 recur while each is bound once.
Future<Result<std::vector<MessageEntityTbData>>> MessageEntityDao::getConversation(const ConversationQuery& query) const {
    // ?1 the peer's key, ?2 this device's id, ?3 the text type, ?4 the latest second, ?5 the limit.
    // The time index then starts a page at its second instead of going through every newer row.
    static const std::string sql =
        selectSql(MessageEntityTbData::table(), {}) +
        " WHERE \"timestamp\" <= ?4 AND ("
        "(\"msg_entity_type\" = 'fileSend' AND (CASE WHEN COALESCE(\"receiver_device_id\", '') = ''"
        " THEN \"receiver_alias\" ELSE \"receiver_device_id\" END) = ?1)"
        " OR (\"msg_entity_type\" = 'fileReceive' AND (CASE WHEN COALESCE(\"sender_device_id\", '') = ''"
        " THEN \"sender_alias\" ELSE \"sender_device_id\" END) = ?1)"
        " OR (\"msg_entity_type\" = 'txt' AND \"message_type\" = ?3 AND ("
        "(\"sender_device_id\" = ?2 AND \"receiver_device_id\" = ?1)"
        " OR (\"sender_device_id\" IS NOT ?2 AND \"receiver_device_id\" = ?2 AND \"sender_device_id\" = ?1))))"
        " ORDER BY \"timestamp\" DESC, \"entity_id\" DESC LIMIT ?5";
    // Without a time bound the largest integer lets every stored second pass. With one, the
    // fraction is dropped: a bound of 12.9 seconds becomes 12, and rows stamped with second 12 are
    // still included.
    const qint64 latest = query.atOrBefore ? query.atOrBefore->toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    return database_.run([query, latest](SqliteConnection& c) {
        // The values must stay in the order ?1 to ?5. The static SQL text needs no capture and
        // outlives the job.
        return selectRows<MessageEntityTbData>(c, sql, {query.peerKey, query.ownDeviceId, query.textType, latest, query.limit});
    });
}

Result<ReceivedFileRecord> MessageEntityDao::toReceiveHistoryEntry(const MessageEntityTbData& row) {
    // Checks the file kind only, not msg_entity_type, so choosing a "fileReceive" row is up to the
    // caller. Text rows saved by MessageDB are refused here, as their file type is empty.
    if (!isFileTypeName(row.fileType)) {
        return Error{QStringLiteral("No file type is named \"%1\"").arg(row.fileType)};
    }
    // The fields are filled by position. A media id, path or sender device id that was absent when
    // saved comes back as a present but empty value.
    return ReceivedFileRecord{row.id,          row.fileName, row.fileType,    row.mediaId,
                              row.path,        row.savedToGallery, row.fileSize, row.senderAlias,
                              row.senderDeviceId, row.timestamp};
}

}  // namespace qm
