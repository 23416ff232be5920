#pragma once

#include "core/db/app_database.h"
#include "core/db/device_setting_tb.h"

#include <optional>
#include <vector>

namespace qm {

// Access object of device_setting_tb, the per-device clipboard-sync flags.
class DeviceSettingDao {
public:
    explicit DeviceSettingDao(AppDatabase& database) : database_(database) {}

    Future<Result<std::optional<DeviceSettingTbData>>> getByDid(const QString& did) const;
    // Inserts the device with the flag (the new key) or sets the stored row's flag (rows
    // changed, 1). One transaction.
    Future<Result<qint64>> enableDeviceClipboard(const QString& did, bool allowed) const;
    Future<Result<qint64>> addRecord(const DeviceSettingTbCompanion& record) const;
    // Writes the present slots into the row whose did equals the write set's did.
    Future<Result<int>> updateRecord(const DeviceSettingTbCompanion& record) const;
    // Highest key first, at most 10,000.
    Future<Result<std::vector<DeviceSettingTbData>>> getList() const;

private:
    AppDatabase& database_;
};

}  // namespace qm
