#pragma once

#include "core/foundation/device.h"
#include "core/foundation/wire_enums.h"

#include <QString>

#include <optional>

namespace qm {

// The picture a device is shown with.
enum class DeviceIcon { windows, linux, mac, ios, ohos, android, unknown };

// The image asset of an icon ("assets/img/linux.png"); `unknown` is the generic device picture.
QString deviceIconAsset(DeviceIcon icon);

// The icon a device's model names: "Windows", "Linux", "macOS", "iPhone" or any model containing
// "ios" in any case, "ohos"; else the Android picture for a mobile device. None without a model.
std::optional<DeviceIcon> getDeviceIconCore(DeviceType type, const std::optional<QString>& model);

// The device's icon, or the generic one when its model names none.
DeviceIcon getDeviceIcon(const Device& device);

}  // namespace qm
