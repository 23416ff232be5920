/*
 * Fixes how a device gets its icon. getDeviceIconCore goes by the model text first and falls back
 * to the type for mobile devices, and it may answer nothing. getDeviceIcon passes on a Device
 * record's values and turns a missing answer into DeviceIcon::unknown.
 */
#include "core/foundation/device_icon.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(DeviceIcon, ChosenByModelThenByType) {
    // "BIOS box" gets the ios icon even as a desktop, because "ios" counts anywhere in the text.
    // "windows" misses the exact name "Windows", and a desktop has no fallback.
    const struct {
        DeviceType type;
        std::optional<const char*> model;
        std::optional<DeviceIcon> icon;
    } cases[] = {
        {DeviceType::desktop, "Windows", DeviceIcon::windows},
        {DeviceType::desktop, "Linux", DeviceIcon::linux},
        {DeviceType::desktop, "macOS", DeviceIcon::mac},
        {DeviceType::mobile, "iPhone", DeviceIcon::ios},
        {DeviceType::mobile, "iOS 17", DeviceIcon::ios},  // "ios" in any case
        {DeviceType::desktop, "BIOS box", DeviceIcon::ios},
        {DeviceType::mobile, "ohos", DeviceIcon::ohos},
        {DeviceType::mobile, "Pixel 7", DeviceIcon::android},
        {DeviceType::mobile, "linux", DeviceIcon::android},  // exact model names only
        {DeviceType::desktop, "windows", std::nullopt},
        {DeviceType::web, "Firefox", std::nullopt},
        {DeviceType::mobile, std::nullopt, std::nullopt},  // no model, not even for a mobile device
    };
    for (const auto& c : cases) {
        // A missing model has to stay missing: for a mobile device an unmatched text gives
        // android, but no model gives nothing.
        const std::optional<QString> model = c.model ? std::optional(QString::fromUtf8(*c.model)) : std::nullopt;
        EXPECT_EQ(getDeviceIconCore(c.type, model), c.icon) << c.model.value_or("(none)");
    }
}

TEST(DeviceIcon, DeviceFallsBackToTheGenericPicture) {
    Device device;
    device.deviceType = DeviceType::mobile;
    EXPECT_EQ(getDeviceIcon(device), DeviceIcon::unknown);
    device.deviceModel = QStringLiteral("macOS");
    EXPECT_EQ(getDeviceIcon(device), DeviceIcon::mac);
    EXPECT_EQ(deviceIconAsset(DeviceIcon::mac), QStringLiteral("assets/img/mac.png"));
    EXPECT_EQ(deviceIconAsset(DeviceIcon::android), QStringLiteral("assets/img/android.png"));
}

}  // namespace
}  // namespace qm
