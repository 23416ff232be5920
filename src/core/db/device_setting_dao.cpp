/*
 * Reads and writes the per-device settings on the database thread, finding a row by its did.
 * Errors thrown inside the tasks come back through the future as an Error. The two helpers take an
 * open connection, so they can run alone or as steps of a larger transaction.
 */
#include "core/db/device_setting_dao.h"

#include "core/db/db_error.h"

namespace qm {
namespace {

constexpr qint64 kMostDeviceSettingsListed = 10'000;

std::optional<DeviceSettingTbData> selectByDid(SqliteConnection& connection, const QString& did) {
    static const std::string sql = selectSql(DeviceSettingTbData::table(), {.where = {"did"}});
    return selectSingle<DeviceSettingTbData>(connection, sql, {did});
}

int updateByDid(SqliteConnection& connection, const DeviceSettingTbCompanion& record) {
    // Checked before the optional is read below, where an empty one would be undefined behaviour.
    if (!record.did) throw DbError(QStringLiteral("Updating a device setting needs its did"));
    return updateRows(connection, record.toWriteSet(), {"did"}, {*record.did});
}

}  // namespace

Future<Result<std::optional<DeviceSettingTbData>>> DeviceSettingDao::getByDid(const QString& did) const {
    return database_.run([did](SqliteConnection& c) { return selectByDid(c, did); });
}

Future<Result<qint64>> DeviceSettingDao::enableDeviceClipboard(const QString& did, bool allowed) const {
    return database_.run([did, allowed](SqliteConnection& c) {
        // The lookup and the write share one transaction, so they take effect together. The stated
        // return type lets the insert's qint64 and the update's int leave through one lambda.
        return c.transaction([&]() -> qint64 {
            const DeviceSettingTbCompanion record{.did = did, .enableClipboardSync = allowed};
            // With no row for this did yet, one is inserted; a later call for the same did updates
            // it.
            if (!selectByDid(c, did)) return insertRow(c, record.toWriteSet());
            return updateByDid(c, record);
        });
    });
}

Future<Result<qint64>> DeviceSettingDao::addRecord(const DeviceSettingTbCompanion& record) const {
    return database_.run([record](SqliteConnection& c) { return insertRow(c, record.toWriteSet()); });
}

Future<Result<int>> DeviceSettingDao::updateRecord(const DeviceSettingTbCompanion& record) const {
    return database_.run([record](SqliteConnection& c) { return updateByDid(c, record); });
}

Future<Result<std::vector<DeviceSettingTbData>>> DeviceSettingDao::getList() const {
    return database_.run([](SqliteConnection& c) {
        static const std::string sql = selectSql(DeviceSettingTbData::table(), {.orderBy = "id", .descending = true, .paged = true});
        return selectRows<DeviceSettingTbData>(c, sql, {kMostDeviceSettingsListed, qint64{0}});
    });
}

}  // namespace qm
