/*
 * Passes inserts, deletes and reads of the select-file table to the database object's run and
 * hands back futures of their results. The lambdas copy their arguments, so the work does not
 * depend on the caller's references staying alive. The fixed delete and select texts are built
 * once and also serve as keys of the connection's statement cache.
 */
#include "core/db/select_file_dao.h"

namespace qm {
namespace {

constexpr qint64 kMostSelectedFilesListed = 1'000'000;

}  // namespace

Future<Result<qint64>> SelectFileDao::addRecord(const SelectFileTbCompanion& record) const {
    return database_.run([record](SqliteConnection& c) { return insertRow(c, record.toWriteSet()); });
}

Future<Status> SelectFileDao::batchAddRecords(const std::vector<SelectFileTbCompanion>& records) const {
    return database_.run([records](SqliteConnection& c) {
        std::vector<WriteSet> writeSets;
        writeSets.reserve(records.size());
        for (const auto& record : records) {
            writeSets.push_back(record.toWriteSet());
            // A record that fails the check throws here, before the transaction has begun.
            checkIntegrity(writeSets.back(), WriteKind::Insert);
        }
        if (writeSets.empty()) return;
        c.transaction([&] {
            for (const auto& writeSet : writeSets) insertRow(c, writeSet);
        });
    });
}

Future<Result<int>> SelectFileDao::deleteByFilePath(const QString& filePath) const {
    return database_.run([filePath](SqliteConnection& c) {
        static const std::string sql = deleteSql(SelectFileTbData::table(), {"file_path"});
        return deleteRows(c, sql, {filePath});
    });
}

Future<Result<int>> SelectFileDao::clear() const {
    return database_.run([](SqliteConnection& c) {
        // An empty condition list yields a DELETE without WHERE, which removes all rows.
        static const std::string sql = deleteSql(SelectFileTbData::table(), {});
        return deleteRows(c, sql, {});
    });
}

Future<Result<std::vector<SelectFileTbData>>> SelectFileDao::getList() const {
    return database_.run([](SqliteConnection& c) {
        static const std::string sql = selectSql(SelectFileTbData::table(), {.orderBy = "id", .descending = true, .paged = true});
        // These bind to LIMIT and OFFSET, in that order.
        return selectRows<SelectFileTbData>(c, sql, {kMostSelectedFilesListed, qint64{0}});
    });
}

}  // namespace qm
