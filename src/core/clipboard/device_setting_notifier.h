#pragma once

#include "core/db/clipboard_content.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"

#include <QString>

#include <map>
#include <optional>

namespace qm {

class AppDatabase;

// Per peer device id, whether clipboard sync with it is allowed; `loaded` once the stored
// agreements are in, after which an id missing from the map has none.
struct DeviceSettings {
    std::map<QString, DeviceSetting> devices;
    bool loaded = false;

    bool operator==(const DeviceSettings&) const = default;
};

// The clipboard-sync agreements with peer devices, a cache in front of device_setting_tb: every
// change goes to both; a lookup that misses the map reads the table. Application thread only.
class DeviceSettingNotifier : public Notifier<DeviceSettings> {
public:
    explicit DeviceSettingNotifier(AppDatabase& database, QObject* parent = nullptr);

    // Loads the stored agreements, the newest row of an id winning.
    Future<Status> initHistory();
    // False for an absent id and for an id without an agreement.
    Future<bool> isDeviceDidClipboardEnabled(const std::optional<QString>& did);
    // The agreement as the map holds it; none when the map cannot tell yet.
    std::optional<bool> cachedSetting(const QString& did) const;
    // Records the agreement; an absent or empty id is never stored.
    Future<Status> enableDeviceSyncClipboard(const std::optional<QString>& did, bool allowed);

private:
    AppDatabase& database_;
};

}  // namespace qm
