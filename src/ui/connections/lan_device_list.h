#pragma once

#include "core/foundation/device.h"
#include "core/lan/nearby_devices_notifier.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// What decides the LAN section besides the nearby devices.
struct LanListContext {
    // True for a device id of one of the signed-in user's cloud devices (listed with the own
    // devices instead); empty while signed out.
    std::function<bool(const QString& did)> isOwnCloudDevice;
    // The time of the newest message exchanged with the device, none without messages.
    std::function<std::optional<QDateTime>(const Device&)> newestMessageTime;
};

// The LAN section's devices: every nearby device that is not an own cloud device, marked online
// (state 1) when its fingerprint was seen online, else offline (-1); online first, then the newest
// conversation first, devices with messages before those without, discovery order otherwise; and
// one entry per device, the first that sorts.
std::vector<Device> buildLanDeviceList(const NearbyDevicesState& nearby, const LanListContext& context);

}  // namespace qm
