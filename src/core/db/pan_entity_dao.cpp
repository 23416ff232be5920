#include "core/db/pan_entity_dao.h"

namespace qm {
namespace {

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
        if (rows.empty()) return std::nullopt;
        return PanLocalEntity::fromRow(rows.front());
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
