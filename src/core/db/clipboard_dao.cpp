/*
 * Hands each operation on the clipboard history to the database thread and returns a future at
 * once, so a failed statement arrives as an Error in the result and is not thrown at the caller.
 */
#include "core/db/clipboard_dao.h"

namespace qm {
namespace {

constexpr qint64 kMostClipboardEntriesListed = 10'000;

}  // namespace

Future<Result<qint64>> ClipboardDao::addRecord(const ClipboardContentTbCompanion& record) const {
    // The record is captured by copy because the task may run after the caller's reference is
    // gone.
    return database_.run([record](SqliteConnection& c) { return insertRow(c, record.toWriteSet()); });
}

Future<Result<std::vector<ClipboardContentTbData>>> ClipboardDao::getList() const {
    return database_.run([](SqliteConnection& c) {
        static const std::string sql = selectSql(ClipboardContentTbData::table(), {.orderBy = "id", .descending = true, .paged = true});
        // Binds the page: at most 10,000 rows, skipping 0.
        return selectRows<ClipboardContentTbData>(c, sql, {kMostClipboardEntriesListed, qint64{0}});
    });
}

Future<Result<int>> ClipboardDao::deleteById(qint64 id) const {
    return database_.run([id](SqliteConnection& c) {
        static const std::string sql = deleteSql(ClipboardContentTbData::table(), {"id"});
        return deleteRows(c, sql, {id});
    });
}

Future<Result<int>> ClipboardDao::clear() const {
    return database_.run([](SqliteConnection& c) {
        // No key columns are named, so every row goes.
        static const std::string sql = deleteSql(ClipboardContentTbData::table(), {});
        return deleteRows(c, sql, {});
    });
}

}  // namespace qm
