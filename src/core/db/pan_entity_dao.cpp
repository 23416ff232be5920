/*
 * Stores and looks up transfer records in pan_local_entity_tb, each method running as one database
 * job. Several rows may share a drive path, so the lookups either return them all or settle on the
 * first one read. The lookups that give a PanLocalEntity lose the row id, so a caller that wants
 * to delete by id has to take it from getByPanPath or getAll.
 */
#include "core/db/pan_entity_dao.h"

#include <QHash>

namespace qm {
namespace {

// Shared by the list and the single lookup, so both see the same rows in the same query order.
std::vector<PanLocalEntityTbData> selectByPanPath(SqliteConnection& connection, const QString& panPath) {
    static const std::string sql = selectSql(PanLocalEntityTbData::table(), {.where = {"pan_path"}});
    return selectRows<PanLocalEntityTbData>(connection, sql, {panPath});
}

}  // namespace

Future<Result<qint64>> PanEntityDao::addRecord(const PanLocalEntityTbCompanion& record) const {
    return database_.run([record](SqliteConnection& c) { return insertRow(c, record.toWriteSet()); });
}

Future<Result<std::vector<PanLocalEntityTbData>>> PanEntityDao::getByPanPath(const QString& panPath) const {
    return database_.run([panPath](SqliteConnection& c) { return selectByPanPath(c, panPath); });
}

Future<Result<std::optional<PanLocalEntity>>> PanEntityDao::getPanLocalEntity(const QString& panPath) const {
    return database_.run([panPath](SqliteConnection& c) -> std::optional<PanLocalEntity> {
        const auto rows = selectByPanPath(c, panPath);
        // No match is a normal, empty answer and not an error.
        if (rows.empty()) return std::nullopt;
        return PanLocalEntity::fromRow(rows.front());
    });
}

Future<Result<std::vector<std::optional<PanLocalEntity>>>> PanEntityDao::getPanLocalEntities(
    std::vector<QString> panPaths) const {
    return database_.run([panPaths = std::move(panPaths)](SqliteConnection& c) {
        QHash<QString, std::optional<PanLocalEntity>> first;
        first.reserve(static_cast<qsizetype>(panPaths.size()));
        // Seeding the map with empty values marks which paths are wanted; a path asked for twice
        // takes one entry.
        for (const QString& path : panPaths) first.insert(path, std::nullopt);
        // The rows come in the order a look-up by path meets them: the first one found is kept.
        static const std::string sql = selectSql(PanLocalEntityTbData::table(), {});
        for (const PanLocalEntityTbData& row : selectRows<PanLocalEntityTbData>(c, sql, {})) {
            const auto wanted = first.find(row.panPath);
            // Rows of other paths are skipped, and a filled entry is left alone, so a later row
            // with the same path cannot replace the first.
            if (wanted != first.end() && !*wanted) *wanted = PanLocalEntity::fromRow(row);
        }
        std::vector<std::optional<PanLocalEntity>> records;
        records.reserve(panPaths.size());
        // Goes through the request, not the map, to restore order and repeats: asking for /a, /b,
        // /a with only /a stored gives record, none, record.
        for (const QString& path : panPaths) records.push_back(first.value(path));
        return records;
    });
}

Future<Result<int>> PanEntityDao::deleteById(qint64 id) const {
    return database_.run([id](SqliteConnection& c) {
        static const std::string sql = deleteSql(PanLocalEntityTbData::table(), {"id"});
        return deleteRows(c, sql, {id});
    });
}

Future<Result<std::vector<PanLocalEntityTbData>>> PanEntityDao::getAll() const {
    return database_.run([](SqliteConnection& c) {
        static const std::string sql = selectSql(PanLocalEntityTbData::table(), {});
        return selectRows<PanLocalEntityTbData>(c, sql, {});
    });
}

}  // namespace qm
