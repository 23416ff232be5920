#pragma once

#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_device.h"
#include "core/cloud/conversations.h"
#include "core/foundation/future.h"
#include "core/foundation/logger.h"
#include "core/lan/cloud_devices_notifier.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

class UserProvider;

// What the device list reaches outside itself. An empty hook is skipped.
struct CloudDeviceServices {
    std::function<Future<RespOf<std::vector<CloudDevice>>>()> getUserDevices;
    // This device's id: it never lists itself.
    std::function<QString()> ownDid;
    const UserProvider* user = nullptr;  // none reads as signed out
    // The record LAN discovery keeps for the id.
    std::function<std::optional<Device>(const QString& did)> lanDevice;
    // Signs out without the expiry alert, then shows the kicked-off alert.
    std::function<Future<Status>()> logout;
    std::function<void()> showKickOffAlert;
    // The cloud message store's pull of one conversation and its newest message; until the
    // store exists a pull does nothing and no conversation has a message.
    std::function<Future<Status>(const QString& conversationKey, bool autoDownload)> refreshCloudMsgList;
    std::function<std::optional<QString>(const QString& conversationKey)> getFirstMsgInfo;
};

// The signed-in user's other devices as the backend lists them, kept current by the device
// events of the messaging channel and emptied at sign-out. Application thread only.
class CloudDeviceProvider : public CloudDeviceList, public CloudDevicesNotifier {
public:
    explicit CloudDeviceProvider(CloudDeviceServices services, QObject* parent = nullptr);

    const std::vector<CloudDevice>& devices() const { return devices_; }

    // Replaces the list with the backend's (empty on a failure), less this device and the devices
    // the backend says are offline, then pulls each device's
    // conversation with this device in turn.
    Future<Status> fetchUserDevicesNow();
    void setDeviceOnline(const CloudDevice& device);
    void setDeviceOffline(const QString& did);
    // This device: sign-out and the kicked-off alert; another device: as if it went offline.
    Future<Status> setDeviceKickOff(const QString& did);
    void clear();
    std::optional<CloudDevice> getCloudDevice(const std::optional<QString>& did) const;

    // CloudDeviceList
    QStringList deviceIds() const override;
    bool hasCloudDevice(const QString& did) const override;
    std::optional<Device> getParcelnetDevice(const QString& did) const override;
    std::optional<QString> getFirstMsgInfo(const QString& conversationKey) const override;
    void removeDevice(const QString& did) override;
    void fetchUserDevices(std::function<void(Status)> done) override;
    void refreshCloudMsgList(const QString& conversationKey, std::function<void(Status)> done) override;

    // CloudDevicesNotifier
    Result<bool> isMyDevice(const Device& device) const override;
    std::optional<QString> provenFingerprint(const QString& did) const override;

private:
    QString ownDid() const;
    void setDevices(std::vector<CloudDevice> devices);
    void pullConversations(std::vector<QString> keys, std::size_t index, Promise<Status> done);

    CloudDeviceServices services_;
    std::vector<CloudDevice> devices_;
    Logger log_{QStringLiteral("cloudDeviceProvider")};
};

}  // namespace qm
