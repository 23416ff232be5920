/*
 * Gives the program one front door to its start values and eight layers. The accessors only
 * forward to the layer that owns the object, so the container adds no state of its own. An
 * accessor that returns a Result can fail and must be checked before its value is used, while
 * those that return a reference have no such error path. The install methods work the other way
 * round: they pass screens or services down into a layer after the container exists.
 */
#pragma once

#include "app/account_layer.h"
#include "app/clipboard_layer.h"
#include "app/cloud_layer.h"
#include "app/drive_layer.h"
#include "app/file_manager_layer.h"
#include "app/lan_layer.h"
#include "app/network_layer.h"
#include "app/settings_layer.h"
#include "app/start_values.h"

#include <QObject>

namespace qm {

// The one object that owns every notifier and service of the running program, through the setup
// of each layer. Made in `main`, it hands them out to screens and services; nothing else holds
// global state. Each accessor is its layer's, as that setup documents it.
class AppContainer : public QObject {
    Q_OBJECT
public:
    // With a parent given, that parent deletes the container when it is destroyed, as with any
    // QObject.
    explicit AppContainer(StartupOverrides overrides = {}, QObject* parent = nullptr);
    ~AppContainer() override;

    AppDatabase& database() { return start_.database(); }
    // The pointer inside the Result is borrowed: callers use it but do not delete it.
    Result<PersistenceService*> persistence() const { return start_.persistence(); }
    Result<DeviceInfoResult> deviceRawInfo() const { return start_.deviceRawInfo(); }
    QStringList appArguments() const { return start_.appArguments(); }
    // Testing the Result itself tells whether an answer exists, not what it is. A successful
    // Result holding false still tests as true, so read value() for the answer.
    Result<bool> tv() const { return start_.tv(); }
    Result<std::shared_ptr<const DynamicColors>> dynamicColors() const { return start_.dynamicColors(); }
    Notifier<bool>& sleep() { return start_.sleep(); }

    Result<SettingsNotifier*> settings() { return settingsLayer_.settings(); }
    Result<DerivedNotifier<bool>*> animation() { return settingsLayer_.animation(); }
    Result<DerivedNotifier<DeviceInfoResult>*> deviceInfo() { return settingsLayer_.deviceInfo(); }

    HttpLogsNotifier& httpLogs() { return network_.httpLogs(); }
    NetworkStateNotifier& networkState() { return network_.networkState(); }
    Result<SecurityNotifier*> security() { return network_.security(); }
    Result<DioProvider*> dio() { return network_.dio(); }

    Result<KvoApi*> kvoApi() { return account_.kvoApi(); }
    Result<AccountApi*> accountApi() { return account_.accountApi(); }
    Result<AccountNotifier*> account() { return account_.account(); }
    Result<UserConfigProvider*> userConfig() { return account_.userConfig(); }
    AppUpdateProvider& appUpdate() { return account_.appUpdate(); }
    // AccountSetup::screens() makes such a set. Its callbacks refer to that AccountSetup and its
    // window, so both must live as long as the account layer may call them.
    void installAccountScreens(AccountScreens screens) { account_.installScreens(std::move(screens)); }
    Future<Status> openLoginPage() { return account_.openLoginPage(); }

    Result<DerivedNotifier<Device>*> deviceFullInfo() { return lan_.deviceFullInfo(); }
    DiscoveryLogsNotifier& discoveryLogs() { return lan_.discoveryLogs(); }
    ProgressNotifier& progress() { return lan_.progress(); }
    Result<MulticastService*> multicast() { return lan_.multicast(); }
    Result<NearbyDevicesNotifier*> nearbyDevices() { return lan_.nearbyDevices(); }
    Result<ServerNotifier*> server() { return lan_.server(); }
    Result<ScanFacade*> scan() { return lan_.scan(); }
    Result<SendNotifier*> send() { return lan_.send(); }
    Result<SendHistoryNotifier*> sendHistory() { return lan_.sendHistory(); }
    Result<ReceiveHistoryNotifier*> receiveHistory() { return lan_.receiveHistory(); }
    SelectedSendingFilesNotifier& selectedSendingFiles() { return lan_.selectedSendingFiles(); }
    // A reference to the shared pointer itself: copy it to share ownership, or take get() to
    // borrow the list, as the chat services do.
    const std::shared_ptr<PendingSendList>& pendingSendList() { return lan_.pendingSendList(); }
    ApkProvider& installedApps() { return lan_.installedApps(); }
    Result<DirectMessageSender*> directMessageSender() { return lan_.directMessageSender(); }
    void installTransferScreens(ReceiveScreens* receive, SendScreens* send, WindowControl* window) {
        lan_.installTransferScreens(receive, send, window);
    }
    // This form returns its Status to the caller; the overload below delivers it through `done`
    // instead.
    Status restartServerFromSettings() { return lan_.restartServerFromSettings(); }
    void restartServerFromSettings(std::function<void(Status)> done) { lan_.restartServerFromSettings(std::move(done)); }
    Status startMulticastListener() { return lan_.startMulticastListener(); }

    Result<ImProviderNotifier*> imProvider() { return cloud_.imProvider(); }
    Result<CloudDeviceProvider*> cloudDevices() { return cloud_.cloudDevices(); }
    Result<CloudMsgStore*> cloudMessages() { return cloud_.cloudMessages(); }
    Result<CloudFileStore*> cloudFiles() { return cloud_.cloudFiles(); }
    Result<ImMsgReceiveProvider*> imMsgReceive() { return cloud_.imMsgReceive(); }
    Result<UnifyMessageProvider*> conversations() { return cloud_.conversations(); }
    Result<DirectMessageNotifier*> directMessages() { return cloud_.directMessages(); }
    ChatStateProvider& chatState() { return cloud_.chatState(); }
    ImService& im() { return cloud_.im(); }
    // Ownership moves to the cloud layer, and the caller's pointer is empty afterwards.
    void installImService(std::unique_ptr<ImService> service) { cloud_.installImService(std::move(service)); }

    Result<PanStateNotifier*> panState() { return drive_.panState(); }
    PanSelectNotifier& panSelect() { return drive_.panSelect(); }
    PanLoadingNotifier& panLoading() { return drive_.panLoading(); }

    // Not a plain getter: the first call builds the notifier, registers the auto-sync callback
    // with the settings store when there is one, and runs init(). Later calls return the same
    // object.
    ClipboardNotifier& clipboard() { return clipboard_.clipboard(); }
    DeviceSettingNotifier& deviceSettings() { return clipboard_.deviceSettings(); }
    ClipboardHistoryNotifier& clipboardHistory() { return clipboard_.clipboardHistory(); }
    // Replaces the whole set, so a callback left empty here clears one installed earlier.
    void installClipboardScreens(ClipboardScreens screens) { clipboard_.installScreens(std::move(screens)); }

    FileManagerProviderNotifier& fileManager() { return fileManager_.fileManager(); }

private:
    // The setups in the order of the layers. Each takes those it stands on, so it cannot be made
    // before them, and is ended before them.
    StartValues start_;
    // C++ initializes members in the order they are declared here, whatever the order of the
    // constructor's initializer list, and destroys them in reverse. Moving a line can therefore
    // hand a layer a reference to one that is not built yet.
    SettingsLayer settingsLayer_;
    NetworkLayer network_;
    AccountLayer account_;
    LanLayer lan_;
    CloudLayer cloud_;
    DriveLayer drive_;
    // Must stay below lan_: its constructor sets the clipboard hooks on the LAN layer, and its
    // destructor clears them, so lan_ has to be alive at both moments.
    ClipboardLayer clipboard_;
    FileManagerLayer fileManager_;
};

}  // namespace qm
