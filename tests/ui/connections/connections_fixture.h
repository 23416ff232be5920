/*
 * Gives a connections tab test its surroundings: a real AppContainer in a temporary home, plus
 * in-memory fakes for the account, cloud and timeline layers. SetUp builds the persistence
 * service, then the container, then the device list services, each from the one before. services()
 * hands out a fresh bundle whose hooks write into the fixture's counters and strings, where a test
 * reads what the tab asked for. The bundle carries raw pointers into the fixture and its
 * container, so a widget built from it has to be gone before TearDown. The fakes are not part of
 * the bundle: a test creates the ones it needs and assigns their addresses.
 */
#pragma once

// A connections tab over a real container: settings store, device identity, nearby devices and
// probes in a temporary home. Subnet scans never run here: the scan is a recorded hook.
#include "app/app_container.h"
#include "core/account/user_state.h"
#include "core/cloud/conversations.h"
#include "core/foundation/derived_notifier.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/server_notifier.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "support/event_loop.h"
#include "support/temp_home.h"
#include "ui/connections/connections_services.h"
#include "ui/connections/lan_device_list_services.h"

#include <map>
#include <memory>

namespace qm::test {

// The signed-in state as the account layer would keep it.
class FakeUser : public UserStateNotifier {
public:
    // Only counts the call. The state stays as the test last set it, so a refresh by the tab
    // cannot sign anybody in or out.
    void refreshState() override { ++refreshes; }
    void signIn(const QString& nickname, qint64 userId) {
        UserState state;
        state.logined = true;
        state.token = Token{userId, QStringLiteral("access"), QStringLiteral("refresh"), 0};
        state.account = Account{nickname, QString(), QString(), 0};
        setState(state);
    }
    int refreshes = 0;
};

// The user's cloud devices and conversation previews as the cloud layer would keep them.
class FakeCloudDevices : public CloudDeviceList {
public:
    QStringList deviceIds() const override { return ids; }
    bool hasCloudDevice(const QString& did) const override { return ids.contains(did); }
    std::optional<Device> getParcelnetDevice(const QString& did) const override {
        const auto it = devices.find(did);
        return it == devices.end() ? std::nullopt : std::optional<Device>(it->second);
    }
    std::optional<QString> getFirstMsgInfo(const QString& key) const override {
        const auto it = previews.find(key);
        return it == previews.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void removeDevice(const QString& did) override { ids.removeAll(did); }
    // Calls done before returning, so a caller has the outcome within its own call. A test that
    // wants a failure sets fetchOutcome beforehand.
    void fetchUserDevices(std::function<void(Status)> done) override {
        ++fetches;
        done(fetchOutcome);
    }
    void refreshCloudMsgList(const QString& key, std::function<void(Status)> done) override {
        pulled << key;
        done({});
    }
    // The device must have a did, because it is dereferenced here. The id and the record are both
    // stored before changed() goes out, so a listener that reads back at once finds the two in
    // step.
    void add(const Device& device) {
        ids << *device.did;
        devices[*device.did] = device;
        emit changed();
    }

    QStringList ids;
    std::map<QString, Device> devices;
    std::map<QString, QString> previews;
    Status fetchOutcome;
    int fetches = 0;
    QStringList pulled;
};

// LAN conversations: the newest message per peer key.
class FakeTimelines : public LanTimelines {
public:
    std::optional<TimelineHead> newestMessage(const QString& key) const override {
        const auto it = heads.find(key);
        return it == heads.end() ? std::nullopt : std::optional<TimelineHead>(it->second);
    }
    // The last call for a key wins, even if its time is older than the one it replaces.
    void set(const QString& key, const QDateTime& time, const QString& text) {
        heads[key] = {time, text};
        emit changed();
    }
    std::map<QString, TimelineHead> heads;
};

class ConnectionsFixture : public TempHome {
protected:
    void SetUp() override {
        // Comes first because the secrets file below is placed under homePath().
        TempHome::SetUp();
        Result<std::unique_ptr<PersistenceService>> persistence = PersistenceService::initialize(test::fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
        ASSERT_TRUE(persistence.ok()) << persistence.error().message.toStdString();
        StartupOverrides overrides;
        overrides.persistence = std::shared_ptr<PersistenceService>(std::move(persistence).value());
        overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"),
                                                   QStringLiteral("Host")};
        container_ = std::make_unique<AppContainer>(std::move(overrides));
        // Checked once here because nearby() takes value() without looking.
        ASSERT_TRUE(container_->nearbyDevices().ok());
        LanDeviceListServices::Parts parts;
        parts.nearby = nearby();
        parts.multicast = container_->multicast().value();
        parts.self = container_->deviceFullInfo().value();
        parts.deviceSettings = &container_->deviceSettings();
        parts.settings = container_->settings().value();
        deviceList_ = std::make_unique<LanDeviceListServices>(std::move(parts));
    }

    void TearDown() override {
        // Reverse order of building: the list services hold pointers obtained from the container,
        // and the container works on files in the temporary home.
        deviceList_.reset();
        container_.reset();
        TempHome::TearDown();
    }

    NearbyDevicesNotifier* nearby() { return container_->nearbyDevices().value(); }

    // The services of a desktop tab: real LAN parts, recorded hooks.
    ConnectionsServices services() {
        ConnectionsServices s;
        s.self = container_->deviceFullInfo().value();
        s.server = container_->server().value();
        s.network = &container_->networkState();
        s.nearby = nearby();
        MulticastService* multicast = container_->multicast().value();
        // Captures the service pointer instead of the fixture, so the hook is valid only while the
        // container lives.
        s.isConnect = [multicast](const Device& device, std::function<void(bool)> done) {
            multicast->isConnect(device, true, std::move(done));
        };
        s.startSmartScan = [this] { ++scans; };
        s.setClipboardListener = [this] { ++clipboardListeners; };
        s.connect = connectThrough(*multicast, *s.self);
        s.deviceList = deviceList_.get();
        s.pcUIState = &pcUIState;
        s.setWindowTitle = [this](const QString& title) { windowTitle = title; };
        s.openUrl = [this](const QUrl& url) { opened << url.toString(); };
        s.webSite = QUrl(QStringLiteral("https://example.test"));
        s.pages.openLogin = [this] { opened << QStringLiteral("login"); };
        s.pages.openTroubleshoot = [this] { opened << QStringLiteral("troubleshoot"); };
        s.pages.openDriveEditor = [this] { opened << QStringLiteral("driveEditor"); };
        return s;
    }

    // The fingerprint comes from the alias, not from the did: "Phone" gives "fp-Phone". Two peers
    // with the same alias therefore share a fingerprint, and a renamed peer gets a new one.
    static Device peer(const QString& alias, const QString& did, int port = 53317) {
        Device device;
        device.did = did;
        device.alias = alias;
        device.fingerprint = QStringLiteral("fp-") + alias;
        device.ip = QStringLiteral("127.0.0.1");
        device.port = port;
        device.version = QStringLiteral("2.0");
        device.deviceModel = QStringLiteral("Linux");
        return device;
    }

    std::unique_ptr<AppContainer> container_;
    std::unique_ptr<LanDeviceListServices> deviceList_;
    PCUIStateNotifier pcUIState;
    int scans = 0;
    int clipboardListeners = 0;
    QString windowTitle;
    // URLs and the names of opened pages share this list, in the order of the calls.
    QStringList opened;
};

}  // namespace qm::test
