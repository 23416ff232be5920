#pragma once

#include "core/foundation/device.h"
#include "core/foundation/wire_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// This machine as the platform describes it.
struct DeviceInfoResult {
    QString deviceId;
    DeviceType deviceType = DeviceType::desktop;
    QString deviceModel;
    QString defaultAlias;

    bool operator==(const DeviceInfoResult&) const = default;
};

// This Linux machine: a desktop, model "Linux", the host name as its default alias.
DeviceInfoResult describeThisMachine(const QString& deviceId);

// The raw description with the device type and model of the settings applied where they are set.
DeviceInfoResult applyDeviceSettings(const DeviceInfoResult& raw, const std::optional<DeviceType>& settingsType,
                                     const std::optional<QString>& settingsModel);

// What this device's own record needs of the running server; none while no server runs.
struct OwnServerFacts {
    int port = 0;
    bool https = true;
    bool webShareOn = false;
};

// This device as the LAN protocol announces it and the cloud layer registers it.
// `localAddresses` are ranked, best first; `storedAlias` is the alias setting, when stored.
Device buildOwnDevice(const DeviceInfoResult& info, const QStringList& localAddresses,
                      const std::optional<OwnServerFacts>& server, const QString& fingerprint,
                      const std::optional<QString>& storedAlias);

}  // namespace qm
