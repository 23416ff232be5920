#pragma once

#include "app/transfer_screen_slots.h"
#include "core/cloud/im_service.h"
#include "core/drive/drive_backend.h"
#include "core/foundation/derived_notifier.h"
#include "core/foundation/device_info.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/installed_apps.h"
#include "core/lan/multicast_sockets.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/pending_send_list.h"
#include "core/lan/send_history_notifier.h"

#include <QObject>
#include <QStringList>

#include <functional>

#include <memory>
#include <optional>

namespace qm {

class KvoApi;
class AccountNotifier;
class AppDatabase;
class AppUpdateProvider;
class CloudDeviceProvider;
class CloudFileStore;
class CloudMsgStore;
class ImMsgReceiveProvider;
class ImProviderNotifier;
class UserConfigProvider;

class ChatStateProvider;
class ClipboardHistoryNotifier;
class ClipboardNotifier;
class DeviceSettingNotifier;
class GuiClipboard;
class ConversationTimelines;
class DirectMessageNotifier;
class DirectMessageSender;
class UnifyMessageProvider;
class PersistenceService;
class SecurityNotifier;
class SettingsNotifier;
class DiscoveryLogsNotifier;
class FileManagerProviderNotifier;
class HttpLogsNotifier;
class DioProvider;
class MessageRoutes;
class MulticastService;
class NearbyDevicesNotifier;
class PanLoadingNotifier;
class PanSelectNotifier;
class PanStateNotifier;
class ProgressNotifier;
class ReceiveHistoryNotifier;
class ScanFacade;
class SelectedSendingFilesNotifier;
class SendNotifier;
class ServerNotifier;
struct DynamicColors;

// How the account and cloud layers speak to the user. Empty until the window installs them; an
// empty one is skipped.
struct AccountScreens {
    std::function<void(const QString& text)> showToast;
    // Each completes when the user closed it.
    std::function<Future<Status>()> showLoginExpiredAlert;
    std::function<void()> showKickOffAlert;
    std::function<Future<Status>()> openLoginPage;
    // Where the storage configuration is chosen, opened when the relay refuses a file for want of one.
    std::function<Future<Status>()> openFileHelperSettingsPage;
};

// How clipboard sync speaks to the user. Empty until the window installs them: a pairing request
// is then refused without asking, and no toast is shown.
struct ClipboardScreens {
    // Asks whether a peer may sync its clipboard with this device; true for allow.
    std::function<Future<bool>(const QString& title, const QString& text)> askPermission;
    std::function<void(const QString& text)> showToast;
};

// What `main` learns before the container exists and hands to it. A value left empty is "not
// given": reading it from the container then behaves as the container documents.
struct StartupOverrides {
    std::shared_ptr<PersistenceService> persistence;
    std::optional<DeviceInfoResult> deviceRawInfo;
    std::optional<QStringList> appArguments;
    std::optional<bool> tv;
    std::optional<std::shared_ptr<const DynamicColors>> dynamicColors;  // given, possibly as none (null)
    std::optional<bool> sleep;
    // Replaced in tests, which must neither read nor put datagrams on the machine's network.
    NetworkStateNotifier::Source networkInterfaces = readNetworkInterfaces;
    // The local database; the process's one when not given. Tests that run two devices in one
    // process give each its own.
    std::shared_ptr<AppDatabase> database;
    SocketFactory multicastSockets = getSockets;
    // The system's installed applications; tests give a list where this system has none.
    ApkProvider::Query installedApps = queryInstalledApps;
};

// The one object that owns every notifier and service of the running program. Made in `main`,
// it hands them out to screens and services; nothing else holds global state.
class AppContainer : public QObject {
    Q_OBJECT
public:
    explicit AppContainer(StartupOverrides overrides = {}, QObject* parent = nullptr);
    ~AppContainer() override;

    // The local database every access object of this container is made on.
    AppDatabase& database();
    // The settings store; "persistenceProvider not initialized" when start-up gave none.
    Result<PersistenceService*> persistence() const;
    // The settings record, built from the store and the raw device information on first use;
    // fails as those two do when start-up gave none.
    Result<SettingsNotifier*> settings();
    // This machine as the platform describes it; "deviceRawInfoProvider not initialized" without it.
    Result<DeviceInfoResult> deviceRawInfo() const;
    // The command-line arguments (without the program); empty when not given.
    QStringList appArguments() const;
    // Whether this device is a TV; "tvProvider not initialized" without it.
    Result<bool> tv() const;
    // The platform's dynamic colour schemes, possibly none (null); "not initialized" without them.
    Result<std::shared_ptr<const DynamicColors>> dynamicColors() const;
    // True while the window is minimised or hidden in the tray; false unless start-up says otherwise.
    Notifier<bool>& sleep() { return sleep_; }
    // Whether animations run: the setting enables them and the window is not sleeping.
    Result<DerivedNotifier<bool>*> animation();
    // The raw device information with the settings' device type and model applied.
    Result<DerivedNotifier<DeviceInfoResult>*> deviceInfo();
    // This device as the LAN announces it, rebuilt when the addresses or `deviceInfo` change. The
    // TLS identity and the stored alias are read at each rebuild, not watched.
    Result<DerivedNotifier<Device>*> deviceFullInfo();

    // The LAN layer's two short logs.
    DiscoveryLogsNotifier& discoveryLogs();
    HttpLogsNotifier& httpLogs();
    // This device's addresses and connection kind; the first read starts watching them.
    NetworkStateNotifier& networkState();
    // The TLS identity of the settings store; fails as `persistence` does.
    Result<SecurityNotifier*> security();
    // The five HTTP clients, rebuilt when the TLS identity changes; fails as `security` does.
    Result<DioProvider*> dio();
    // The file progress of the receive and send sessions.
    ProgressNotifier& progress();
    // Multicast discovery and the small client exchanges; fails as `deviceInfo` and `dio` do.
    Result<MulticastService*> multicast();
    // The known LAN devices, stored in the device history; fails as `multicast` does.
    Result<NearbyDevicesNotifier*> nearbyDevices();
    // The LAN server with its receive, message, clipboard and connection routes, not started;
    // fails as `nearbyDevices` and `receiveHistory` do.
    Result<ServerNotifier*> server();
    // The smart and subnet scans; fails as `nearbyDevices` does.
    Result<ScanFacade*> scan();
    // The send sessions; fails as `server` does.
    Result<SendNotifier*> send();
    // The send and receive histories, each starting with the list older versions stored; fail as
    // `settings` does, or with the decoding error of a stored entry.
    Result<SendHistoryNotifier*> sendHistory();
    Result<ReceiveHistoryNotifier*> receiveHistory();
    // The pending-send list, kept in the database; restored from it by `initDataFromLocal`.
    SelectedSendingFilesNotifier& selectedSendingFiles();
    // The pending-send list as the shell, the pickers and the clipboard add to it.
    const std::shared_ptr<PendingSendList>& pendingSendList();
    // Every transferred file that still exists, from the database; made on first use, empty until
    // its first refresh.
    FileManagerProviderNotifier& fileManager();
    // The app picker's search and filters with the system's app lists, kept for the process's life.
    ApkProvider& installedApps();

    // The screens and the window that the receive and send sessions drive. Until they are
    // installed the sessions show nothing; install them before the first offer can arrive.
    void installTransferScreens(ReceiveScreens* receive, SendScreens* send, WindowControl* window);
    // (Re)starts the server on the settings' port and protocol.
    Status restartServerFromSettings();
    // The same once the secrets have arrived (the server needs the TLS identity); the caller does
    // not wait, `done` hears the outcome.
    void restartServerFromSettings(std::function<void(Status)> done);
    // Starts listening for peers' announcements, once for the life of the process.
    Status startMulticastListener();

    // The device conversations; fail as `deviceInfo` does.
    Result<UnifyMessageProvider*> conversations();
    Result<DirectMessageNotifier*> directMessages();
    // The transfer mode of each conversation.
    ChatStateProvider& chatState();
    // Direct messages over the LAN client; fails as `multicast` does.
    Result<DirectMessageSender*> directMessageSender();

    // The instant-messaging channel; a build without the messaging SDK until one is installed.
    ImService& im() { return *im_; }
    void installImService(std::unique_ptr<ImService> service) { im_ = std::move(service); }

    // The clipboard watcher's listener, its copy and its files on their way into the pending-send
    // list; made on first use, which starts the watcher when clipboard sync is on.
    ClipboardNotifier& clipboard();
    // The clipboard-sync agreements with peer devices.
    DeviceSettingNotifier& deviceSettings();
    // The received clipboard texts; empty until its `initHistory`.
    ClipboardHistoryNotifier& clipboardHistory();
    // Stores whether the device `did` may sync its clipboard with this one.
    Future<Status> enableDeviceSyncClipboard(const QString& did, bool allowed);
    void installClipboardScreens(ClipboardScreens screens) { clipboardScreens_ = std::move(screens); }

    // The user's cloud drives, made on first use; fails as `persistence` does.
    Result<PanStateNotifier*> panState();
    // What each drive shows, and the folder-loading bar.
    PanSelectNotifier& panSelect();
    PanLoadingNotifier& panLoading();
    // The backend operations over the backend client, made on first use; fails as `dio` does.
    Result<KvoApi*> kvoApi();

    // The one account of this device, its other devices, their messaging login and the user's
    // cloud settings; each fails as `kvoApi` does.
    Result<AccountNotifier*> account();
    Result<CloudDeviceProvider*> cloudDevices();
    Result<ImProviderNotifier*> imProvider();
    Result<UserConfigProvider*> userConfig();
    // The cloud messages of each conversation, the rows of their files with the transfer
    // workers, and the address-detection replies; each fails as `kvoApi` does.
    Result<CloudMsgStore*> cloudMessages();
    Result<CloudFileStore*> cloudFiles();
    Result<ImMsgReceiveProvider*> imMsgReceive();
    // The newer version the update check found.
    AppUpdateProvider& appUpdate();
    void installAccountScreens(AccountScreens screens) { accountScreens_ = std::move(screens); }
    // The sign-in screen the window installed; completes when it is closed (at once without one).
    Future<Status> openLoginPage() {
        return accountScreens_.openLoginPage ? accountScreens_.openLoginPage() : ready(Status());
    }

private:
    // Tells the sender of a receive session that this side cancelled it; nobody waits for it.
    void notifySenderCancel(const Device& sender, const QString& sessionId);
    Status registerNearbyDevice(const Device& device);
    std::unique_ptr<MessageRoutes> makeMessageRoutes();
    // The conversations as the histories feed them; none when they cannot be made.
    ConversationTimelines* conversationsOrNone();
    SendHistoryNotifier::PutSendEntry putSendEntry();
    QString ownDid() const;
    // The account, its messaging login, its devices and its settings, over the backend operations.
    void makeAccountLayer(KvoApi& api, PersistenceService& store);
    // The cloud messages and files of the account layer.
    void makeCloudStore(KvoApi& api);
    // The folder received files go to: the settings' destination, else the default one.
    Result<QString> userFileSaveDir();

    StartupOverrides overrides_;
    ReceiveScreensSlot receiveScreens_;
    SendScreensSlot sendScreens_;
    WindowControlSlot window_;
    Notifier<bool> sleep_;
    std::unique_ptr<SettingsNotifier> settings_;
    std::unique_ptr<DerivedNotifier<bool>> animation_;
    std::unique_ptr<DerivedNotifier<DeviceInfoResult>> deviceInfo_;
    std::unique_ptr<DiscoveryLogsNotifier> discoveryLogs_;
    std::unique_ptr<HttpLogsNotifier> httpLogs_;
    std::unique_ptr<NetworkStateNotifier> networkState_;
    std::unique_ptr<SecurityNotifier> security_;
    std::unique_ptr<DioProvider> dio_;
    std::unique_ptr<ProgressNotifier> progress_;
    // Before the histories and routes that feed it, so it outlives them.
    std::unique_ptr<UnifyMessageProvider> conversations_;
    std::unique_ptr<DirectMessageNotifier> directMessages_;
    std::unique_ptr<ChatStateProvider> chatState_;
    std::unique_ptr<ReceiveHistoryNotifier> receiveHistory_;
    std::unique_ptr<SendHistoryNotifier> sendHistory_;
    std::unique_ptr<SelectedSendingFilesNotifier> selectedSendingFiles_;
    std::shared_ptr<PendingSendList> pendingSendList_;
    std::unique_ptr<FileManagerProviderNotifier> fileManager_;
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
    std::unique_ptr<ImService> im_ = std::make_unique<UnavailableImService>();
    // The system clipboard before its listener, so the listener goes first.
    std::unique_ptr<GuiClipboard> systemClipboard_;
    std::unique_ptr<DeviceSettingNotifier> deviceSettings_;
    std::unique_ptr<ClipboardHistoryNotifier> clipboardHistory_;
    std::unique_ptr<ClipboardNotifier> clipboard_;
    ClipboardScreens clipboardScreens_;
    std::unique_ptr<KvoApi> kvoApi_;
    std::unique_ptr<DriveBackend> driveBackend_;
    std::unique_ptr<PanLoadingNotifier> panLoading_;
    std::unique_ptr<PanSelectNotifier> panSelect_;
    std::unique_ptr<PanStateNotifier> panState_;
    AccountScreens accountScreens_;
    // After the backend operations and the drives they call, so they go first.
    std::unique_ptr<AccountNotifier> account_;
    std::unique_ptr<ImProviderNotifier> imProvider_;
    std::unique_ptr<CloudDeviceProvider> cloudDevices_;
    std::unique_ptr<UserConfigProvider> userConfig_;
    // After the device list and the account, which call them, so they go first.
    std::unique_ptr<CloudFileStore> cloudFiles_;
    std::unique_ptr<CloudMsgStore> cloudMessages_;
    std::unique_ptr<ImMsgReceiveProvider> imMsgReceive_;
    std::unique_ptr<AppUpdateProvider> appUpdate_;
};

}  // namespace qm
