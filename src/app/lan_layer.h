#pragma once

#include "app/transfer_screen_slots.h"
#include "core/foundation/derived_notifier.h"
#include "core/foundation/device_info.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/lan/installed_apps.h"
#include "core/lan/pending_send_list.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/send_history_notifier.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class AccountLayer;
class CloudDevicesNotifier;
class DirectMessageSender;
class DiscoveryLogsNotifier;
class ImFileMsgProvider;
class ImMsgProvider;
class MessageRoutes;
class MulticastService;
class NearbyDevicesNotifier;
class NetworkLayer;
class ProgressNotifier;
class ScanFacade;
class SelectedSendingFilesNotifier;
class SendNotifier;
class ServerNotifier;
class SettingsLayer;
class StartValues;
struct DirectMessageEntry;

// The cloud's parts the LAN sessions hand their records to; none without an account.
struct LanCloudParts {
    const CloudDevicesNotifier* cloudDevices = nullptr;
    ImFileMsgProvider* fileMessages = nullptr;
    ImMsgProvider* messages = nullptr;
};

// What the LAN layer asks of the cloud layer above it; set by that layer while it lives.
struct LanCloudHooks {
    // Made on the first call; none when they cannot be made.
    std::function<LanCloudParts()> parts;
    std::function<ConversationTimelines*()> timelines;
    std::function<void(const SendHistoryEntry& entry, bool notify)> putSendEntry;
    // Stores a received text message and adds it to the sender's conversation.
    std::function<Future<Status>(const DirectMessageEntry& entry)> addDirectMessage;
};

// What the LAN layer asks of clipboard sync above it; set by that layer while it lives.
struct LanClipboardHooks {
    std::function<Future<bool>(const QString& text, bool keepWatching)> copyToClipboard;
    std::function<Future<Status>(const DirectMessageEntry& entry)> handleReceiveClipboardMessage;
    std::function<Future<bool>(const std::optional<QString>& did)> isDeviceDidClipboardEnabled;
    std::function<Future<Status>(const QString& did, bool allowed)> enableDeviceSyncClipboard;
    std::function<Future<bool>(const QString& title, const QString& text)> askPermission;
};

// The LAN layer: discovery, the server with its routes, the send sessions, their histories and
// the pending-send list. Each is made on first use.
class LanLayer : public QObject {
public:
    LanLayer(StartValues& start, SettingsLayer& settings, NetworkLayer& network, AccountLayer& account);
    ~LanLayer() override;

    DiscoveryLogsNotifier& discoveryLogs();
    // The file progress of the receive and send sessions.
    ProgressNotifier& progress();
    // Multicast discovery and the small client exchanges; fails as the device information and
    // the HTTP clients do.
    Result<MulticastService*> multicast();
    // The known LAN devices, stored in the device history; fails as `multicast` does.
    Result<NearbyDevicesNotifier*> nearbyDevices();
    // The LAN device registered under `did`, without making the list when it is not made yet.
    std::optional<Device> knownDevice(const QString& did) const;
    // The LAN server with its receive, message, clipboard and connection routes, not started;
    // fails as `nearbyDevices` and `receiveHistory` do.
    Result<ServerNotifier*> server();
    // The smart and subnet scans; fails as `nearbyDevices` does.
    Result<ScanFacade*> scan();
    // The send sessions; fails as `server` does.
    Result<SendNotifier*> send();
    // The send and receive histories, each starting with the list older versions stored; fail as
    // the settings do, or with the decoding error of a stored entry.
    Result<SendHistoryNotifier*> sendHistory();
    Result<ReceiveHistoryNotifier*> receiveHistory();
    // The pending-send list, kept in the database.
    SelectedSendingFilesNotifier& selectedSendingFiles();
    const std::shared_ptr<PendingSendList>& pendingSendList();
    // The app picker's search and filters with the system's app lists.
    ApkProvider& installedApps();
    // This device as the LAN announces it, rebuilt when the addresses or the device information
    // change. The TLS identity and the stored alias are read at each rebuild, not watched.
    Result<DerivedNotifier<Device>*> deviceFullInfo();
    // Direct messages over the LAN client; fails as `multicast` does.
    Result<DirectMessageSender*> directMessageSender();

    void installTransferScreens(ReceiveScreens* receive, SendScreens* send, WindowControl* window);
    // (Re)starts the server on the settings' port and protocol.
    Status restartServerFromSettings();
    // The same once the secrets have arrived; `done` hears the outcome.
    void restartServerFromSettings(std::function<void(Status)> done);
    // Starts listening for peers' announcements, once for the life of the process.
    Status startMulticastListener();

    void setCloudHooks(LanCloudHooks hooks) { cloud_ = std::move(hooks); }
    void setClipboardHooks(LanClipboardHooks hooks) { clipboard_ = std::move(hooks); }

private:
    Status registerNearbyDevice(const Device& device);
    void markNearbyDeviceGone(const Device& device);
    std::unique_ptr<MessageRoutes> makeMessageRoutes();
    LanCloudParts cloudParts();

    StartValues& start_;
    SettingsLayer& settings_;
    NetworkLayer& network_;
    AccountLayer& account_;
    LanCloudHooks cloud_;
    LanClipboardHooks clipboard_;
    // Stands for the conversations the histories feed, which the cloud layer above may end first.
    class TimelinesRelay : public ConversationTimelines {
    public:
        explicit TimelinesRelay(const LanCloudHooks& hooks) : hooks_(hooks) {}
        void putReceiveEntry(const ReceiveHistoryEntry& entry, bool publish) override;

    private:
        const LanCloudHooks& hooks_;
    } timelines_{cloud_};
    ReceiveScreensSlot receiveScreens_;
    SendScreensSlot sendScreens_;
    WindowControlSlot window_;
    std::unique_ptr<DiscoveryLogsNotifier> discoveryLogs_;
    std::unique_ptr<ProgressNotifier> progress_;
    std::unique_ptr<ReceiveHistoryNotifier> receiveHistory_;
    std::unique_ptr<SendHistoryNotifier> sendHistory_;
    std::unique_ptr<SelectedSendingFilesNotifier> selectedSendingFiles_;
    std::shared_ptr<PendingSendList> pendingSendList_;
    std::unique_ptr<ApkProvider> installedApps_;
    std::unique_ptr<MulticastService> multicast_;
    // Each after what it points to, so it is destroyed first.
    std::unique_ptr<NearbyDevicesNotifier> nearbyDevices_;
    std::unique_ptr<DirectMessageSender> directMessageSender_;
    std::unique_ptr<ScanFacade> scan_;
    std::unique_ptr<MessageRoutes> messageRoutes_;
    std::unique_ptr<ServerNotifier> server_;
    std::unique_ptr<SendNotifier> send_;
    // Declared after the notifiers it reads, so it is destroyed before them.
    std::unique_ptr<DerivedNotifier<Device>> deviceFullInfo_;
};

}  // namespace qm
