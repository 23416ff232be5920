/*
 * Assembles this device's own record in steps: the platform's description, then the overrides from
 * the settings, then addresses, server facts, fingerprint and alias. The functions keep no state,
 * so a change of an input shows only after calling them again.
 */
#include "core/foundation/device_info.h"

#include <QSysInfo>

namespace qm {

DeviceInfoResult describeThisMachine(const QString& deviceId) {
    return DeviceInfoResult{deviceId, DeviceType::desktop, QStringLiteral("Linux"), QSysInfo::machineHostName()};
}

DeviceInfoResult applyDeviceSettings(const DeviceInfoResult& raw, const std::optional<DeviceType>& settingsType,
                                     const std::optional<QString>& settingsModel) {
    DeviceInfoResult info = raw;
    info.deviceType = settingsType.value_or(raw.deviceType);
    info.deviceModel = settingsModel.value_or(raw.deviceModel);
    return info;
}

Device buildOwnDevice(const DeviceInfoResult& info, const QStringList& localAddresses,
                      const std::optional<OwnServerFacts>& server, const QString& fingerprint,
                      const std::optional<QString>& storedAlias) {
    Device device;
    device.did = info.deviceId;
    // Without an address ip becomes "-", and without a server port becomes -1; either one makes
    // isValidDevice return false.
    device.ip = localAddresses.isEmpty() ? QStringLiteral("-") : localAddresses.first();
    device.version = QStringLiteral("2.0");
    device.port = server ? server->port : -1;
    device.https = server ? server->https : true;
    device.fingerprint = fingerprint;
    device.alias = storedAlias.value_or(info.defaultAlias);
    device.deviceModel = info.deviceModel;
    device.deviceType = info.deviceType;
    device.download = server && server->webShareOn;
    // Set even when the list is empty; showAllIPs then falls back to ip.
    device.allIps = localAddresses;
    return device;
}

}  // namespace qm
