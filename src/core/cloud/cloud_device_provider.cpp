/*
 * Holds the user's other devices in memory and answers lookups by did from that list. Each change
 * builds a new vector and hands it to setDevices, the one place that replaces the list and
 * signals. A fetch replaces the list first and then pulls the conversations one at a time, and its
 * future settles after the last pull. The backend, the account, LAN discovery and the message
 * store are reached through the hooks in services_.
 */
#include "core/cloud/cloud_device_provider.h"

#include "core/account/user_provider.h"
#include "core/foundation/app_thread.h"
#include "core/foundation/peer_text.h"
#include "core/lan/conversation_key.h"

#include <algorithm>

namespace qm {

CloudDeviceProvider::CloudDeviceProvider(CloudDeviceServices services, QObject* parent)
    : CloudDeviceList(), services_(std::move(services)) {
    setParent(parent);
}

QString CloudDeviceProvider::ownDid() const { return services_.ownDid ? services_.ownDid() : QString(); }

void CloudDeviceProvider::setDevices(std::vector<CloudDevice> devices) {
    QM_ASSERT_APP_THREAD();
    // Vector equality also compares order, so the same devices in another order count as a change.
    // An event that alters nothing ends here without a signal.
    if (devices == devices_) return;
    // Replaced before the signal, so that a listener reading devices() sees the new list.
    devices_ = std::move(devices);
    emit changed();
}

Future<Status> CloudDeviceProvider::fetchUserDevicesNow() {
    auto [future, promise] = Future<Status>::make();
    if (!services_.getUserDevices) {
        promise.set(Error{QStringLiteral("the device list cannot reach the backend")});
        return future;
    }
    services_.getUserDevices().then(this, [this, promise](RespOf<std::vector<CloudDevice>> answer) {
        std::vector<CloudDevice> listed;
        if (answer.value) {
            const QString self = ownDid();
            // online is optional: none != false holds, so a device whose state the backend does
            // not tell stays in. Only an explicit false drops it.
            std::copy_if(answer.value->begin(), answer.value->end(), std::back_inserter(listed),
                         [&self](const CloudDevice& device) { return device.did != self && device.online != false; });
        }
        setDevices(std::move(listed));
        std::vector<QString> keys;
        // Read from devices_, since listed was moved away. The keys are fixed here, so events that
        // change the list during the pulls do not alter this run.
        for (const CloudDevice& device : devices_) keys.push_back(generateConversationKey(ownDid(), device.did));
        pullConversations(std::move(keys), 0, promise);
    });
    return future;
}

// One after the other, as the store pulls one conversation at a time.
void CloudDeviceProvider::pullConversations(std::vector<QString> keys, std::size_t index, Promise<Status> done) {
    // With three keys, indexes 0 to 2 are pulled and index 3 settles the promise; an empty list
    // settles it at once.
    if (index >= keys.size() || !services_.refreshCloudMsgList) return done.set(Status());
    // Copied out because keys itself moves into the continuation below.
    const QString key = keys[index];
    services_.refreshCloudMsgList(key, true).then(this, [this, keys = std::move(keys), index, done](const Status& pulled) {
        // A failed pull is only logged, so one device cannot keep the rest from being pulled.
        if (!pulled) log_.warning(QStringLiteral("cannot pull a device's conversation"), peerText(pulled.error().message));
        pullConversations(keys, index + 1, done);
    });
}

void CloudDeviceProvider::setDeviceOnline(const CloudDevice& device) {
    QM_ASSERT_APP_THREAD();
    log_.info(QStringLiteral("device online: ") + peerText(device.did));
    // A list of the user's other devices never holds this one.
    if (device.did == ownDid()) return;
    // The device goes to the front and its earlier entry is left out, so a did is not listed
    // twice: with A, B listed, B coming online gives B, A.
    std::vector<CloudDevice> next{device};
    std::copy_if(devices_.begin(), devices_.end(), std::back_inserter(next),
                 [&device](const CloudDevice& listed) { return listed.did != device.did; });
    setDevices(std::move(next));
}

void CloudDeviceProvider::setDeviceOffline(const QString& did) {
    QM_ASSERT_APP_THREAD();
    log_.info(QStringLiteral("device offline: ") + peerText(did));
    removeDevice(did);
}

Future<Status> CloudDeviceProvider::setDeviceKickOff(const QString& did) {
    log_.info(QStringLiteral("device kickOff: ") + peerText(did));
    if (did != ownDid()) {
        setDeviceOffline(did);
        return ready(Status());
    }
    log_.info(QStringLiteral("current device is kickoff"));
    if (!services_.logout) return ready(Status(Error{QStringLiteral("no account service signs out")}));
    auto [future, promise] = Future<Status>::make();
    // The alert appears whether or not the sign-out succeeded; the caller learns the outcome from
    // the future.
    services_.logout().then(this, [this, promise](const Status& signedOut) {
        if (services_.showKickOffAlert) services_.showKickOffAlert();
        promise.set(signedOut);
    });
    return future;
}

void CloudDeviceProvider::clear() { setDevices({}); }

std::optional<CloudDevice> CloudDeviceProvider::getCloudDevice(const std::optional<QString>& did) const {
    if (!did) return std::nullopt;
    const auto found = std::find_if(devices_.begin(), devices_.end(), [&did](const CloudDevice& d) { return d.did == *did; });
    if (found == devices_.end()) return std::nullopt;
    return *found;
}

QStringList CloudDeviceProvider::deviceIds() const {
    QStringList ids;
    for (const CloudDevice& device : devices_) ids << device.did;
    return ids;
}

bool CloudDeviceProvider::hasCloudDevice(const QString& did) const { return getCloudDevice(did).has_value(); }

std::optional<Device> CloudDeviceProvider::getParcelnetDevice(const QString& did) const {
    // The LAN record wins; the cloud list answers only for a device that discovery does not know.
    if (services_.lanDevice) {
        if (std::optional<Device> nearby = services_.lanDevice(did)) return nearby;
    }
    const std::optional<CloudDevice> cloud = getCloudDevice(did);
    if (!cloud) return std::nullopt;
    return cloud->toDevice();
}

std::optional<QString> CloudDeviceProvider::getFirstMsgInfo(const QString& conversationKey) const {
    return services_.getFirstMsgInfo ? services_.getFirstMsgInfo(conversationKey) : std::nullopt;
}

void CloudDeviceProvider::removeDevice(const QString& did) {
    QM_ASSERT_APP_THREAD();
    std::vector<CloudDevice> next;
    std::copy_if(devices_.begin(), devices_.end(), std::back_inserter(next),
                 [&did](const CloudDevice& listed) { return listed.did != did; });
    // For an unlisted did the copy equals the current list, so no signal goes out.
    setDevices(std::move(next));
}

void CloudDeviceProvider::fetchUserDevices(std::function<void(Status)> done) {
    fetchUserDevicesNow().then(this, [done = std::move(done)](const Status& fetched) {
        if (done) done(fetched);
    });
}

void CloudDeviceProvider::refreshCloudMsgList(const QString& conversationKey, std::function<void(Status)> done) {
    if (!services_.refreshCloudMsgList) {
        // Here done runs before this method returns, unlike the path below, which waits for the
        // pull.
        if (done) done(Status());
        return;
    }
    services_.refreshCloudMsgList(conversationKey, true).then(this, [done = std::move(done)](const Status& pulled) {
        if (done) done(pulled);
    });
}

Result<bool> CloudDeviceProvider::isMyDevice(const Device& device) const {
    // Signed out, or without a did, the answer is a plain false and not an error.
    if (!services_.user || !services_.user->isLogined() || !device.did) return false;
    return getCloudDevice(device.did).has_value();
}

std::optional<QString> CloudDeviceProvider::provenFingerprint(const QString& did) const {
    const std::optional<CloudDevice> cloud = getCloudDevice(did);
    // An empty fingerprint counts as none, so a caller gets either a usable text or nothing to
    // compare with.
    if (!cloud || cloud->fingerprint.isEmpty()) return std::nullopt;
    return cloud->fingerprint;
}

}  // namespace qm
