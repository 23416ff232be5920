/*
 * Answers whether clipboard sync with a device id is allowed, from a map held as notifier state
 * with a table behind it. enableDeviceSyncClipboard changes the map first and then the table, so
 * lookups see a new choice at once. isDeviceDidClipboardEnabled falls back to the table on a miss,
 * while cachedSetting answers from the map alone and depends on initHistory having set `loaded`.
 */
#include "core/clipboard/device_setting_notifier.h"

#include "core/db/device_setting_dao.h"
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"

namespace qm {
namespace {

const Logger deviceSettingNotifierLog(QStringLiteral("DeviceSettingNotifier"));

}  // namespace

DeviceSettingNotifier::DeviceSettingNotifier(AppDatabase& database, QObject* parent)
    : Notifier(DeviceSettings{}, parent), database_(database) {}

Future<Status> DeviceSettingNotifier::initHistory() {
    auto [future, promise] = Future<Status>::make();
    DeviceSettingDao(database_).getList().then(this, [this, promise](const Result<std::vector<DeviceSettingTbData>>& rows) {
        if (!rows) return promise.set(rows.error());
        update([&](DeviceSettings settings) {
            // Set for an empty table too, since "no rows" is a full answer; after a read error it
            // stays false.
            settings.loaded = true;
            if (rows->empty()) return settings;
            std::map<QString, DeviceSetting> loaded;
            // try_emplace keeps the first row of an id, so the newest wins only if getList returns
            // newest first: rows (A, true), (A, false) give true.
            for (const DeviceSettingTbData& row : *rows) loaded.try_emplace(row.did, DeviceSetting{row.enableClipboardSync});
            // Agreements recorded while the rows were read are newer than the rows.
            for (const auto& [did, setting] : settings.devices) loaded.insert_or_assign(did, setting);
            settings.devices = std::move(loaded);
            return settings;
        });
        promise.set({});
    });
    return future;
}

std::optional<bool> DeviceSettingNotifier::cachedSetting(const QString& did) const {
    if (const auto known = state().devices.find(did); known != state().devices.end()) return known->second.allowed;
    // After loading, a miss means no agreement; before it, the table may still hold one.
    if (state().loaded) return false;
    return std::nullopt;
}

Future<bool> DeviceSettingNotifier::isDeviceDidClipboardEnabled(const std::optional<QString>& did) {
    if (!did || did->isEmpty()) return ready(false);
    if (const auto known = state().devices.find(*did); known != state().devices.end()) return ready(known->second.allowed);
    auto [future, promise] = Future<bool>::make();
    DeviceSettingDao(database_).getByDid(*did).then(this, [promise, did = *did](const Result<std::optional<DeviceSettingTbData>>& row) {
        if (!row) deviceSettingNotifierLog.warning(QStringLiteral("cannot read the clipboard setting of ") + peerText(did), row.error().message);
        // True needs a successful read, an existing row and its flag set. A failed read therefore
        // counts as not allowed, and the caller gets false instead of an error.
        promise.set(row && row.value() && row.value()->enableClipboardSync);
    });
    return future;
}

Future<Status> DeviceSettingNotifier::enableDeviceSyncClipboard(const std::optional<QString>& did, bool allowed) {
    // Nothing to record counts as success, not as an error.
    if (!did || did->isEmpty()) return ready(Status());
    update([&](DeviceSettings settings) {
        settings.devices.insert_or_assign(*did, DeviceSetting{allowed});
        return settings;
    });
    auto [future, promise] = Future<Status>::make();
    DeviceSettingDao(database_).enableDeviceClipboard(*did, allowed).then(this, [promise](const Result<qint64>& stored) {
        promise.set(stored ? Status() : Status(stored.error()));
    });
    return future;
}

}  // namespace qm
