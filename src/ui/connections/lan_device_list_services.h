#pragma once

#include "core/account/user_state.h"
#include "core/cloud/conversations.h"
#include "core/foundation/notifier.h"
#include "core/settings/settings_state.h"
#include "ui/views/device_list_item.h"

#include <QSet>

#include <functional>

namespace qm {

class DeviceSettingNotifier;
class MulticastService;
class NearbyDevicesNotifier;

// The device list items' services over the LAN layer, with the account and cloud layers when
// they exist (absent: signed out, nothing to kick off or to clear).
class LanDeviceListServices : public DeviceListServices {
public:
    struct Parts {
        NearbyDevicesNotifier* nearby = nullptr;
        MulticastService* multicast = nullptr;
        const Notifier<Device>* self = nullptr;
        DeviceSettingNotifier* deviceSettings = nullptr;  // the per-device clipboard flags; none reads as off
        const Notifier<SettingsState>* settings = nullptr;  // this device's clipboard-sync switch; none reads as off
        const UserStateNotifier* user = nullptr;
        CloudDeviceList* cloudDevices = nullptr;
        std::function<void(const QString& did, std::function<void(KickOffAnswer)>)> kickOffDevice;
        std::function<void(const Device&, bool deleteFiles)> removeByChatDevice;
        std::function<std::optional<DeleteResult>(QWidget*, const QString&, bool)> confirmDelete;
    };

    explicit LanDeviceListServices(Parts parts) : parts_(std::move(parts)) {}

    std::optional<bool> clipboardSettingOf(const QString& did) const override;
    bool clipboardSyncSwitchedOn() const override;
    QMetaObject::Connection watchClipboardSettings(const QObject* context, std::function<void()> changed) override;
    void isDeviceDidClipboardEnabled(const QString& did, std::function<void(bool)> answer) override;
    QSet<QString> onlineFingerprints() const override;
    bool isMyDevice(const Device& device) const override;
    std::optional<Device> getParcelnetDevice(const QString& did) const override;
    void removeCloudDevice(const QString& did) override;
    Device thisDevice() const override;
    void enableClipboardSync(const Device& peer, const Device& self, bool enable, std::function<void(bool)> done) override;
    void removeNearbyDevice(const Device& device) override;
    void removeByChatDevice(const Device& device, bool deleteFiles) override;
    void kickOffDevice(const QString& did, std::function<void(KickOffAnswer)> done) override;
    std::optional<DeleteResult> showDeleteMsgAlertDialog(QWidget* parent, const QString& text, bool withCheckBox) override;

private:
    Parts parts_;
};

}  // namespace qm
