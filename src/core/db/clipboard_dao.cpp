#include "core/db/clipboard_dao.h"

namespace qm {
namespace {

constexpr qint64 kListCap = 10'000;

const TableLayout& table() { return ClipboardContentTbData::table(); }

}  // namespace

Future<Result<qint64>> ClipboardDao::addRecord(const ClipboardContentTbCompanion& record) const {
    return database_.run([record](SqliteConnection& c) { return insertRow(c, record.toWriteSet()); });
}

Future<Result<std::vector<ClipboardContentTbData>>> ClipboardDao::getList() const {
    return database_.run([](SqliteConnection& c) {
        static const std::string sql = selectSql(table(), {.orderBy = "id", .descending = true, .paged = true});
        return selectRows<ClipboardContentTbData>(c, sql, {kListCap, qint64{0}});
    });
}

Future<Result<int>> ClipboardDao::deleteById(qint64 id) const {
    return database_.run([id](SqliteConnection& c) {
        static const std::string sql = deleteSql(table(), {"id"});
        return deleteRows(c, sql, {id});
    });
}

Future<Result<int>> ClipboardDao::clear() const {
    return database_.run([](SqliteConnection& c) {
        static const std::string sql = deleteSql(table(), {});
        return deleteRows(c, sql, {});
    });
}

}  // namespace qm
