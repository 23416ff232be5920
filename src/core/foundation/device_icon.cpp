/*
 * Picks the picture for a device from its model text, falling back on its type, and maps each
 * picture to an asset path. getDeviceIconCore leaves the result empty when nothing matches, and
 * getDeviceIcon turns that into the generic picture.
 */
#include "core/foundation/device_icon.h"

namespace qm {

QString deviceIconAsset(DeviceIcon icon) {
    switch (icon) {
    case DeviceIcon::windows: return QStringLiteral("assets/img/windows.png");
    case DeviceIcon::linux: return QStringLiteral("assets/img/linux.png");
    case DeviceIcon::mac: return QStringLiteral("assets/img/mac.png");
    case DeviceIcon::ios: return QStringLiteral("assets/img/ios.png");
    case DeviceIcon::ohos: return QStringLiteral("assets/img/ohos.png");
    case DeviceIcon::android: return QStringLiteral("assets/img/android.png");
    case DeviceIcon::unknown: return QStringLiteral("assets/img/unknown_device.png");
    }
    return QStringLiteral("assets/img/unknown_device.png");
}

std::optional<DeviceIcon> getDeviceIconCore(DeviceType type, const std::optional<QString>& model) {
    if (!model) return std::nullopt;
    if (*model == u"Windows") return DeviceIcon::windows;
    if (*model == u"Linux") return DeviceIcon::linux;
    if (*model == u"macOS") return DeviceIcon::mac;
    // "iPhone" needs its own test because its lower-case form does not contain "ios"; "iOS 17"
    // matches through the second one.
    if (*model == u"iPhone" || model->toLower().contains(u"ios")) return DeviceIcon::ios;
    if (*model == u"ohos") return DeviceIcon::ohos;
    // Tested last, so that a mobile device with a recognised model keeps that model's icon.
    if (type == DeviceType::mobile) return DeviceIcon::android;
    return std::nullopt;
}

DeviceIcon getDeviceIcon(const Device& device) {
    return getDeviceIconCore(device.deviceType, device.deviceModel).value_or(DeviceIcon::unknown);
}

}  // namespace qm
