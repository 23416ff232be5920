/*
 * Runs the queries of local_file_msg_tb through database_.run, which gives each method its Future.
 * The lambdas capture their arguments by value because they may run after the caller's references
 * have ended. Each SQL text is built on first use and kept in a static.
 */
#include "core/db/local_file_msg_dao.h"

#include "core/db/db_error.h"

namespace qm {
namespace {

std::optional<LocalFileMsgTbData> selectByFileId(SqliteConnection& connection, const QString& fileId) {
    static const std::string sql = selectSql(LocalFileMsgTbData::table(), {.where = {"file_id"}});
    return selectSingle<LocalFileMsgTbData>(connection, sql, {fileId});
}

}  // namespace

Future<Result<qint64>> LocalFileMsgDao::saveLocalFileMsg(const LocalFileMsgTbCompanion& file) const {
    return database_.run([file](SqliteConnection& c) -> qint64 {
        // Checked before the transaction opens, because the lookup, and the update's condition,
        // dereference fileId.
        if (!file.fileId) throw DbError(QStringLiteral("Saving a cloud file needs its fileId"));
        return c.transaction([&]() -> qint64 {
            // The result's meaning depends on the branch: a first save may return 42, the new
            // row's id, while a second save of the same file returns 1, the rows changed. Sharing
            // a transaction keeps the lookup valid until the write.
            if (!selectByFileId(c, *file.fileId)) return insertRow(c, file.toWriteSet());
            return updateRows(c, file.toWriteSet(), {"file_id"}, {*file.fileId});
        });
    });
}

Future<Result<std::optional<LocalFileMsgTbData>>> LocalFileMsgDao::getByFileId(const QString& fileId) const {
    return database_.run([fileId](SqliteConnection& c) { return selectByFileId(c, fileId); });
}

Future<Result<std::vector<LocalFileMsgTbData>>> LocalFileMsgDao::getList(const QString& msgId) const {
    return database_.run([msgId](SqliteConnection& c) {
        static const std::string sql = selectSql(LocalFileMsgTbData::table(), {.where = {"msg_id"}});
        return selectRows<LocalFileMsgTbData>(c, sql, {msgId});
    });
}

// One message may own several files, so the count can exceed 1; it is 0 when none match.
Future<Result<int>> LocalFileMsgDao::deleteAllByMsgId(const QString& msgId) const {
    return database_.run([msgId](SqliteConnection& c) {
        static const std::string sql = deleteSql(LocalFileMsgTbData::table(), {"msg_id"});
        return deleteRows(c, sql, {msgId});
    });
}

Future<Result<int>> LocalFileMsgDao::deleteById(qint64 id) const {
    return database_.run([id](SqliteConnection& c) {
        static const std::string sql = deleteSql(LocalFileMsgTbData::table(), {"id"});
        return deleteRows(c, sql, {id});
    });
}

Future<Result<std::vector<LocalFileMsgTbData>>> LocalFileMsgDao::getAll() const {
    return database_.run([](SqliteConnection& c) {
        // No condition and no paging, so the whole table is loaded into memory.
        static const std::string sql = selectSql(LocalFileMsgTbData::table(), {});
        return selectRows<LocalFileMsgTbData>(c, sql, {});
    });
}

}  // namespace qm
