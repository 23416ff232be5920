#include "app/app_container.h"

#include "core/account/account_notifier.h"
#include "core/account/app_update_provider.h"
#include "core/account/user_config_provider.h"
#include "core/backend/backend_client_setup.h"
#include "core/backend/kvo_api.h"
#include "core/backend/kvo_drive_backend.h"
#include "core/clipboard/clipboard_history_notifier.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/clipboard/clipboard_receive.h"
#include "core/clipboard/device_setting_notifier.h"
#include "core/cloud/chat_state.h"
#include "core/cloud/cloud_device_provider.h"
#include "core/cloud/cloud_file_paths.h"
#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/cloud/im_msg_receive_provider.h"
#include "core/cloud/im_provider.h"
#include "core/cloud/direct_message_entry.h"
#include "core/cloud/direct_message_notifier.h"
#include "core/cloud/unify_message_provider.h"
#include "core/lan/direct_message_sender.h"
#include "core/filemanager/file_manager_notifier.h"
#include "core/db/app_database.h"
#include "core/db/message_db.h"
#include "core/db/message_entity_dao.h"
#include "core/drive/pan_loading_notifier.h"
#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/foundation/path_folder.h"
#include "core/foundation/app_paths.h"
#include "core/foundation/build_number.h"
#include "core/foundation/device_info.h"
#include "core/foundation/file_paths.h"
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"
#include "core/lan/cancel_notice.h"
#include "core/lan/lan_logs.h"
#include "core/lan/message_routes.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/pending_send_list_adapter.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/random_alias.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/scan_facade.h"
#include "core/lan/security_notifier.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/lan/send_history_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/net/dio_collection.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "ui/window/gui_clipboard.h"

namespace qm {
namespace {

// Records of this logger stay out of the log file; they trace the container itself.
const Logger& containerLog() {
    static const Logger logger(stateContainerLoggerName());
    return logger;
}

Error notInitialized(const QString& provider) {
    const QString message = provider.isEmpty() ? QStringLiteral("not initialized")
                                               : provider + QStringLiteral(" not initialized");
    containerLog().warning(message);
    return Error{message};
}

// What this device's own record takes from the running server, when one runs.
std::optional<OwnServerFacts> runningServerFacts(const ServerNotifier& server) {
    const std::optional<ServerState>& running = server.state();
    if (!running) return std::nullopt;
    return OwnServerFacts{running->port, running->https, running->webSendState.has_value()};
}

// A part of the account layer, which is made with the backend operations (or fails as they do).
template <typename Part>
Result<Part*> madeWith(const Result<KvoApi*>& api, const std::unique_ptr<Part>& part) {
    if (!api) return api.error();
    return part.get();
}

}  // namespace

AppContainer::AppContainer(StartupOverrides overrides, QObject* parent)
    : QObject(parent), overrides_(std::move(overrides)), sleep_(overrides_.sleep.value_or(false)) {
    containerLog().fine(QStringLiteral("container created"));
}

AppContainer::~AppContainer() {
    // The settings store may outlive the container; it must not start a watcher that is gone.
    if (systemClipboard_ && overrides_.persistence) overrides_.persistence->setClipboardWatcher(nullptr);
}

AppDatabase& AppContainer::database() { return overrides_.database ? *overrides_.database : DatabaseHolder::get(); }

Result<PersistenceService*> AppContainer::persistence() const {
    if (!overrides_.persistence) return notInitialized(QStringLiteral("persistenceProvider"));
    return overrides_.persistence.get();
}

Result<SettingsNotifier*> AppContainer::settings() {
    if (!settings_) {
        const Result<PersistenceService*> store = persistence();
        if (!store) return store.error();
        const Result<DeviceInfoResult> info = deviceRawInfo();
        if (!info) return info.error();
        settings_ = std::make_unique<SettingsNotifier>(*store.value(), info.value().defaultAlias);
    }
    return settings_.get();
}

DiscoveryLogsNotifier& AppContainer::discoveryLogs() {
    if (!discoveryLogs_) discoveryLogs_ = std::make_unique<DiscoveryLogsNotifier>();
    return *discoveryLogs_;
}

HttpLogsNotifier& AppContainer::httpLogs() {
    if (!httpLogs_) httpLogs_ = std::make_unique<HttpLogsNotifier>();
    return *httpLogs_;
}

NetworkStateNotifier& AppContainer::networkState() {
    if (!networkState_) {
        networkState_ = std::make_unique<NetworkStateNotifier>(overrides_.networkInterfaces);
        networkState_->fetchLocalIp();
    }
    return *networkState_;
}

Result<DerivedNotifier<bool>*> AppContainer::animation() {
    if (!animation_) {
        const Result<SettingsNotifier*> settingsNotifier = settings();
        if (!settingsNotifier) return settingsNotifier.error();
        const SettingsNotifier* s = settingsNotifier.value();
        const std::initializer_list<const NotifierSignals*> inputs{s, &sleep_};
        animation_ = std::make_unique<DerivedNotifier<bool>>(
            [s, this] { return s->state().enableAnimations && !sleep_.state(); }, inputs);
    }
    return animation_.get();
}

Result<DerivedNotifier<DeviceInfoResult>*> AppContainer::deviceInfo() {
    if (!deviceInfo_) {
        const Result<DeviceInfoResult> raw = deviceRawInfo();
        if (!raw) return raw.error();
        const Result<SettingsNotifier*> settingsNotifier = settings();
        if (!settingsNotifier) return settingsNotifier.error();
        const SettingsNotifier* s = settingsNotifier.value();
        const std::initializer_list<const NotifierSignals*> inputs{s};
        deviceInfo_ = std::make_unique<DerivedNotifier<DeviceInfoResult>>(
            [s, raw = raw.value()] { return applyDeviceSettings(raw, s->state().deviceType, s->state().deviceModel); },
            inputs);
    }
    return deviceInfo_.get();
}

Result<DerivedNotifier<Device>*> AppContainer::deviceFullInfo() {
    if (!deviceFullInfo_) {
        const Result<DerivedNotifier<DeviceInfoResult>*> info = deviceInfo();
        if (!info) return info.error();
        const Result<SecurityNotifier*> identity = security();
        if (!identity) return identity.error();
        const Result<ServerNotifier*> running = server();
        if (!running) return running.error();
        const NetworkStateNotifier* network = &networkState();
        const PersistenceService* store = persistence().value();  // deviceInfo needs it, so it is there
        const DerivedNotifier<DeviceInfoResult>* infoNotifier = info.value();
        const SecurityNotifier* security = identity.value();
        const ServerNotifier* serverNotifier = running.value();
        // The alias and the fingerprint are part of the record: a rename or a new TLS identity
        // rebuilds it like the addresses do.
        const Result<SettingsNotifier*> settingsNotifier = settings();
        if (!settingsNotifier) return settingsNotifier.error();
        const std::initializer_list<const NotifierSignals*> inputs{network, infoNotifier, serverNotifier, security,
                                                                   settingsNotifier.value()};
        deviceFullInfo_ = std::make_unique<DerivedNotifier<Device>>(
            [network, infoNotifier, security, store, serverNotifier] {
                return buildOwnDevice(infoNotifier->state(), network->state().localIps,
                                      runningServerFacts(*serverNotifier), security->state().certificateHash,
                                      store->getAlias());
            },
            inputs);
    }
    return deviceFullInfo_.get();
}

Result<SecurityNotifier*> AppContainer::security() {
    if (!security_) {
        const Result<PersistenceService*> store = persistence();
        if (!store) return store.error();
        PersistenceService* persistence = store.value();
        security_ = std::make_unique<SecurityNotifier>(
            persistence->getSecurityContext(),
            [persistence](const StoredSecurityContext& identity) { return persistence->setSecurityContext(identity); });
        // A keyring still locked at start hands the stored identity over later.
        if (!persistence->secretsLoaded()) {
            persistence->whenSecretsLoaded(security_.get(), [identity = security_.get(), persistence] {
                identity->setState(persistence->getSecurityContext());
            });
        }
    }
    return security_.get();
}

Result<DioProvider*> AppContainer::dio() {
    if (!dio_) {
        const Result<SecurityNotifier*> identity = security();
        if (!identity) return identity.error();
        HttpLogsNotifier& log = httpLogs();
        // The bearer token is the account state's: none until the first account check or sign-in.
        BackendClientSetup backend = backendClientSetup(BackendDeployment::read(), buildNumber(), [this] {
            const std::optional<Token> token = account_ ? account_->getToken() : std::nullopt;
            return token ? std::optional<QString>(token->accessToken) : std::nullopt;
        });
        dio_ = std::make_unique<DioProvider>(*identity.value(), [&log](const QStringList& lines) { log.addLogs(lines); },
                                             std::move(backend));
    }
    return dio_.get();
}

ProgressNotifier& AppContainer::progress() {
    if (!progress_) progress_ = std::make_unique<ProgressNotifier>();
    return *progress_;
}

Result<MulticastService*> AppContainer::multicast() {
    if (!multicast_) {
        const Result<DerivedNotifier<DeviceInfoResult>*> info = deviceInfo();
        if (!info) return info.error();
        const Result<DioProvider*> clients = dio();
        if (!clients) return clients.error();
        SettingsNotifier* settingsNotifier = settings().value();  // deviceInfo needs it, so it is there
        const DioProvider* dioProvider = clients.value();
        SecurityNotifier* identity = security().value();  // dio needs it, so it is there
        PersistenceService* store = persistence().value();  // deviceInfo needs it, so it is there
        DiscoveryLogsNotifier& log = discoveryLogs();
        MulticastEnvironment environment;
        environment.settings = [settingsNotifier] { return settingsNotifier->state(); };
        environment.alias = [this] {
            const Result<DerivedNotifier<Device>*> self = deviceFullInfo();
            return self ? self.value()->state().alias : QString();
        };
        environment.fingerprint = [identity] { return identity->state().certificateHash; };
        environment.runningServer = [this]() -> std::optional<OwnServerFacts> {
            return server_ ? runningServerFacts(*server_) : std::nullopt;
        };
        environment.localIps = [this] { return networkState().state().localIps; };
        environment.clients = [dioProvider]() -> const DioCollection& { return dioProvider->collection(); };
        // security() waits for the secrets first, so the identity and the clients that present it
        // are in place when these run.
        environment.whenIdentityReady = [store](QObject* receiver, std::function<void()> fn) {
            store->whenSecretsLoaded(receiver, std::move(fn));
        };
        environment.discoveryLog = [&log](const QString& line) { log.addLog(line); };
        environment.registerDevice = [this](const Device& device) { return registerNearbyDevice(device); };
        environment.knownDevice = [this](const Device& device) { return nearbyDevices_ && nearbyDevices_->knows(device); };
        environment.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
            return enableDeviceSyncClipboard(did, allowed);
        };
        environment.sockets = overrides_.multicastSockets;
        const DerivedNotifier<DeviceInfoResult>* infoNotifier = info.value();
        multicast_ = std::make_unique<MulticastService>(std::move(environment), infoNotifier->state());
        MulticastService* service = multicast_.get();
        // The one service stands for the one a change of the device information would build anew,
        // so the listener it runs is bound once for the process.
        infoNotifier->watch(service, [service](const DeviceInfoResult& changed) { service->setDeviceInfo(changed); });
        // A change of this device's addresses is announced at once; before the TLS identity is
        // there nothing is announced (its fingerprint names this device), and the listener
        // announces once it starts.
        connect(&networkState(), &NetworkStateNotifier::announcementNeeded, service, [service, store] {
            if (store->secretsLoaded()) service->sendAnnouncement();
        });
    }
    return multicast_.get();
}

Result<NearbyDevicesNotifier*> AppContainer::nearbyDevices() {
    if (!nearbyDevices_) {
        const Result<MulticastService*> service = multicast();
        if (!service) return service.error();
        DiscoveryLogsNotifier& log = discoveryLogs();
        NearbyDiscovery discovery;
        discovery.discoveryClient = [clients = dio().value()] { return clients->collection().discoveryClient; };  // multicast needs dio
        discovery.fingerprint = [identity = security().value()] { return identity->state().certificateHash; };
        discovery.multicast = service.value();
        discovery.discoveryLog = [&log](const QString& line) { log.addLog(line); };
        nearbyDevices_ = std::make_unique<NearbyDevicesNotifier>(*persistence().value(), std::move(discovery));
    }
    return nearbyDevices_.get();
}

Result<ServerNotifier*> AppContainer::server() {
    if (!server_) {
        const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
        if (!nearby) return nearby.error();
        SettingsNotifier* settingsNotifier = settings().value();  // nearbyDevices needs these
        const DerivedNotifier<DeviceInfoResult>* info = deviceInfo().value();
        SecurityNotifier* identity = security().value();
        DiscoveryLogsNotifier& log = discoveryLogs();
        const Result<ReceiveHistoryNotifier*> history = receiveHistory();
        if (!history) return history.error();
        ReceiveServices services;
        services.settings = [settingsNotifier] { return settingsNotifier->state(); };
        services.deviceInfo = [info] { return info->state(); };
        services.localIps = [this] { return networkState().state().localIps; };
        services.securityContext = [identity] { return identity->state(); };
        services.randomAlias = [] { return generateRandomAlias(); };
        services.discoveryLog = [&log](const QString& line) { log.addLog(line); };
        services.notifySenderCancel = [this](const Device& sender, const QString& sessionId) {
            notifySenderCancel(sender, sessionId);
        };
        // No send session exists before the first send: then there is none to cancel.
        services.cancelSendSessionByReceiver = [this](const QString& remoteSessionId, const QString& peerAddress) {
            return send_ && send_->cancelSessionByRemote(remoteSessionId, peerAddress);
        };
        services.progress = &progress();
        services.receiveHistory = history.value();
        services.nearbyDevices = nearby.value();
        services.screens = &receiveScreens_;
        services.window = &window_;
        messageRoutes_ = makeMessageRoutes();
        services.messageRoutes = messageRoutes_.get();
        if (const Result<AccountNotifier*> user = account(); user) services.user = user.value();
        if (const Result<CloudDeviceProvider*> devices = cloudDevices(); devices) services.cloudDevices = devices.value();
        if (const Result<CloudFileStore*> files = cloudFiles(); files) services.fileMessages = files.value();
        if (const Result<CloudMsgStore*> store = cloudMessages(); store) services.messages = store.value();
        server_ = std::make_unique<ServerNotifier>(std::move(services));
    }
    return server_.get();
}

Status AppContainer::registerNearbyDevice(const Device& device) {
    const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
    if (!nearby) return nearby.error();
    return nearby.value()->registerDevice(device);
}

void AppContainer::notifySenderCancel(const Device& sender, const QString& sessionId) {
    const Result<DioProvider*> clients = dio();
    if (!clients) return;  // the server cannot run without them
    sendCancelNotice(clients.value()->collection(), this, sender, sessionId);
}

Future<Status> AppContainer::enableDeviceSyncClipboard(const QString& did, bool allowed) {
    return deviceSettings().enableDeviceSyncClipboard(did, allowed);
}

DeviceSettingNotifier& AppContainer::deviceSettings() {
    if (!deviceSettings_) deviceSettings_ = std::make_unique<DeviceSettingNotifier>(database());
    return *deviceSettings_;
}

ClipboardHistoryNotifier& AppContainer::clipboardHistory() {
    if (!clipboardHistory_) clipboardHistory_ = std::make_unique<ClipboardHistoryNotifier>(database());
    return *clipboardHistory_;
}

std::unique_ptr<MessageRoutes> AppContainer::makeMessageRoutes() {
    MessageRouteServices services;
    services.copyToClipboard = [this](const QString& text, bool keepWatching) {
        return ready(clipboard().copy(text, keepWatching));
    };
    services.handleReceiveClipboardMessage = [this](const DirectMessageEntry& entry) {
        return handleReceiveClipboardMessage(clipboard(), clipboardHistory(), entry);
    };
    services.addDirectMessage = [this](const DirectMessageEntry& entry) {
        const Result<DirectMessageNotifier*> messages = directMessages();
        if (!messages) return ready(Status(messages.error()));
        return messages.value()->addEntry(entry);
    };
    services.isDeviceDidClipboardEnabled = [this](const std::optional<QString>& did) {
        return deviceSettings().isDeviceDidClipboardEnabled(did);
    };
    services.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
        return enableDeviceSyncClipboard(did, allowed);
    };
    services.autoSyncClipboard = [this] {
        const Result<SettingsNotifier*> s = settings();
        return s && s.value()->state().autoSyncClipboard;
    };
    services.registerDevice = [this](const Device& device) { return registerNearbyDevice(device); };
    services.ownDevice = [this] {
        const Result<DerivedNotifier<Device>*> self = deviceFullInfo();
        return self ? self.value()->state() : Device();
    };
    services.nearbyDevice = [this](const QString& did) {
        return nearbyDevices_ ? nearbyDevices_->getByDid(did) : std::nullopt;
    };
    services.serverHttps = [this] { return server_ && server_->state() && server_->state()->https; };
    services.askPermission = [this](const QString& title, const QString& text) {
        if (!clipboardScreens_.askPermission) return ready(false);
        return clipboardScreens_.askPermission(title, text);
    };
    if (const Result<AccountNotifier*> user = account(); user) services.user = user.value();
    if (const Result<CloudMsgStore*> store = cloudMessages(); store) services.messages = store.value();
    return std::make_unique<MessageRoutes>(std::move(services));
}

Result<ScanFacade*> AppContainer::scan() {
    if (!scan_) {
        const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
        if (!nearby) return nearby.error();
        SettingsNotifier* settingsNotifier = settings().value();  // nearbyDevices needs it
        scan_ = std::make_unique<ScanFacade>(
            *nearby.value(), [settingsNotifier] { return settingsNotifier->state(); },
            [this] { return networkState().state().localIps; });
    }
    return scan_.get();
}

Result<SendHistoryNotifier*> AppContainer::sendHistory() {
    if (!sendHistory_) {
        const Result<SettingsNotifier*> settingsNotifier = settings();
        if (!settingsNotifier) return settingsNotifier.error();
        SettingsNotifier* s = settingsNotifier.value();
        Result<std::vector<SendHistoryEntry>> stored = readSendHistory(persistence().value()->getSendHistory());
        if (!stored) return stored.error();
        sendHistory_ = std::make_unique<SendHistoryNotifier>([s] { return s->state().saveToHistory; },
                                                             MessageEntityDao(database()),
                                                             putSendEntry(), std::move(stored).value());
    }
    return sendHistory_.get();
}

Result<ReceiveHistoryNotifier*> AppContainer::receiveHistory() {
    if (!receiveHistory_) {
        const Result<SettingsNotifier*> settingsNotifier = settings();
        if (!settingsNotifier) return settingsNotifier.error();
        SettingsNotifier* s = settingsNotifier.value();
        Result<std::vector<ReceiveHistoryEntry>> stored = readReceiveHistory(persistence().value()->getReceiveHistory());
        if (!stored) return stored.error();
        receiveHistory_ = std::make_unique<ReceiveHistoryNotifier>([s] { return s->state().saveToHistory; },
                                                                   MessageEntityDao(database()),
                                                                   conversationsOrNone(), std::move(stored).value());
    }
    return receiveHistory_.get();
}

SelectedSendingFilesNotifier& AppContainer::selectedSendingFiles() {
    if (!selectedSendingFiles_)
        selectedSendingFiles_ = std::make_unique<SelectedSendingFilesNotifier>(database(), appSupportDir());
    return *selectedSendingFiles_;
}

const std::shared_ptr<PendingSendList>& AppContainer::pendingSendList() {
    if (!pendingSendList_) pendingSendList_ = std::make_shared<PendingSendListAdapter>(selectedSendingFiles());
    return pendingSendList_;
}

ApkProvider& AppContainer::installedApps() {
    if (!installedApps_) installedApps_ = std::make_unique<ApkProvider>(overrides_.installedApps);
    return *installedApps_;
}

FileManagerProviderNotifier& AppContainer::fileManager() {
    if (!fileManager_) {
        // Drive downloads still on their way keep their records; no drive list, no downloads.
        fileManager_ = std::make_unique<FileManagerProviderNotifier>(
            std::make_unique<DatabaseFileManagerStore>(database()),
            [this] { return panState_ ? panState_->activeDownloadIds() : QSet<qint64>(); });
    }
    return *fileManager_;
}

Result<SendNotifier*> AppContainer::send() {
    if (!send_) {
        const Result<DerivedNotifier<Device>*> self = deviceFullInfo();
        if (!self) return self.error();
        const Result<SendHistoryNotifier*> history = sendHistory();
        if (!history) return history.error();
        const DerivedNotifier<Device>* own = self.value();
        const DioProvider* clients = dio().value();  // deviceFullInfo needs the server, which needs them
        const SettingsNotifier* settingsNotifier = settings().value();
        SendServices services;
        services.ownDevice = [own] { return own->state(); };
        services.clients = [clients] { return clients->collection(); };
        services.sendMode = [settingsNotifier] { return settingsNotifier->state().sendMode; };
        services.progress = &progress();
        services.history = history.value();
        services.selection = &selectedSendingFiles();
        services.screens = &sendScreens_;
        if (const Result<AccountNotifier*> user = account(); user) services.user = user.value();
        if (const Result<CloudDeviceProvider*> devices = cloudDevices(); devices) services.cloudDevices = devices.value();
        if (const Result<CloudFileStore*> files = cloudFiles(); files) services.fileMessages = files.value();
        if (const Result<CloudMsgStore*> store = cloudMessages(); store) services.messages = store.value();
        send_ = std::make_unique<SendNotifier>(std::move(services));
    }
    return send_.get();
}

void AppContainer::installTransferScreens(ReceiveScreens* receive, SendScreens* send, WindowControl* window) {
    receiveScreens_.install(receive);
    sendScreens_.install(send);
    window_.install(window);
}

Status AppContainer::restartServerFromSettings() {
    const Result<ServerNotifier*> running = server();
    if (!running) return running.error();
    const Result<std::optional<ServerState>> restarted = running.value()->restartServerFromSettings();
    if (!restarted) return restarted.error();
    return {};
}

void AppContainer::restartServerFromSettings(std::function<void(Status)> done) {
    const Result<PersistenceService*> store = persistence();
    if (!store) return done(store.error());
    // The identity takes over the keyring's stored one before the server reads it: its own wait
    // is set up first, so it is answered first.
    if (const Result<SecurityNotifier*> identity = security(); !identity) return done(identity.error());
    store.value()->whenSecretsLoaded(this, [this, done = std::move(done)] { done(restartServerFromSettings()); });
}

Status AppContainer::startMulticastListener() {
    const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
    if (!nearby) return nearby.error();
    nearby.value()->startMulticastListener();
    return {};
}

Result<DeviceInfoResult> AppContainer::deviceRawInfo() const {
    if (!overrides_.deviceRawInfo) return notInitialized(QStringLiteral("deviceRawInfoProvider"));
    return *overrides_.deviceRawInfo;
}

QStringList AppContainer::appArguments() const { return overrides_.appArguments.value_or(QStringList()); }

Result<bool> AppContainer::tv() const {
    if (!overrides_.tv) return notInitialized(QStringLiteral("tvProvider"));
    return *overrides_.tv;
}

Result<std::shared_ptr<const DynamicColors>> AppContainer::dynamicColors() const {
    if (!overrides_.dynamicColors) return notInitialized(QString());
    return *overrides_.dynamicColors;
}

Result<UnifyMessageProvider*> AppContainer::conversations() {
    if (!conversations_) {
        const Result<DerivedNotifier<DeviceInfoResult>*> info = deviceInfo();
        if (!info) return info.error();
        const DeviceInfoResult& device = info.value()->state();
        const ChatUser me{device.deviceId, persistence().value()->getAlias().value_or(device.defaultAlias)};
        UnifyMessageProvider::Owners owners;
        owners.removeSendEntry = [this](const QString& id) {
            const Result<SendHistoryNotifier*> history = sendHistory();
            return history ? history.value()->removeEntry(id) : ready(Status(history.error()));
        };
        owners.removeReceiveEntry = [this](const QString& id) {
            const Result<ReceiveHistoryNotifier*> history = receiveHistory();
            return history ? history.value()->removeEntry(id) : ready(Status(history.error()));
        };
        owners.removeDirectMessage = [this](const QString& id) {
            const Result<DirectMessageNotifier*> messages = directMessages();
            return messages ? messages.value()->removeEntry(id) : ready(Status(messages.error()));
        };
        conversations_ = std::make_unique<UnifyMessageProvider>(MessageEntityDao(database()), me,
                                                                std::move(owners));
    }
    return conversations_.get();
}

ConversationTimelines* AppContainer::conversationsOrNone() {
    const Result<UnifyMessageProvider*> timelines = conversations();
    return timelines ? timelines.value() : nullptr;
}

SendHistoryNotifier::PutSendEntry AppContainer::putSendEntry() {
    const Result<UnifyMessageProvider*> timelines = conversations();
    if (!timelines) return {};
    return [provider = timelines.value()](const SendHistoryEntry& entry, bool notify) {
        provider->putSendEntry(entry, notify);
    };
}

Result<DirectMessageNotifier*> AppContainer::directMessages() {
    if (!directMessages_) {
        const Result<UnifyMessageProvider*> timelines = conversations();
        if (!timelines) return timelines.error();
        directMessages_ = std::make_unique<DirectMessageNotifier>(MessageEntityDao(database()),
                                                                  *timelines.value(),
                                                                  persistence().value()->getDirectMessageHistory());
    }
    return directMessages_.get();
}

ChatStateProvider& AppContainer::chatState() {
    if (!chatState_) chatState_ = std::make_unique<ChatStateProvider>();
    return *chatState_;
}

Result<DirectMessageSender*> AppContainer::directMessageSender() {
    if (!directMessageSender_) {
        const Result<MulticastService*> service = multicast();
        if (!service) return service.error();
        directMessageSender_ = std::make_unique<MulticastDirectMessageSender>(*service.value());
    }
    return directMessageSender_.get();
}

ClipboardNotifier& AppContainer::clipboard() {
    if (!clipboard_) {
        systemClipboard_ = std::make_unique<GuiClipboard>();
        ClipboardSyncServices sync;
        sync.watcher = systemClipboard_.get();
        sync.system = systemClipboard_.get();
        sync.autoSyncClipboard = [this] {
            const Result<SettingsNotifier*> s = settings();
            return s && s.value()->state().autoSyncClipboard;
        };
        sync.ownDevice = [this]() -> std::optional<Device> {
            const Result<DerivedNotifier<Device>*> self = deviceFullInfo();
            if (!self) return std::nullopt;
            return self.value()->state();
        };
        sync.devices = [this] {
            const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
            return nearby ? nearby.value()->getDevices() : std::vector<Device>();
        };
        sync.isDeviceDidClipboardEnabled = [this](const std::optional<QString>& did) {
            return deviceSettings().isDeviceDidClipboardEnabled(did);
        };
        sync.syncClipboard = [this](const Device& peer, const DirectMessageEntry& message,
                                    std::function<void(Result<ClientResponse>)> done) {
            const Result<MulticastService*> service = multicast();
            if (!service) return done(service.error());
            service.value()->syncClipboard(peer, message, std::move(done));
        };
        sync.showToast = [this](const QString& text) {
            if (clipboardScreens_.showToast) clipboardScreens_.showToast(text);
        };
        clipboard_ = std::make_unique<ClipboardNotifier>([this]() -> PendingSendList& { return *pendingSendList(); },
                                                         std::move(sync));
        if (const Result<PersistenceService*> store = persistence(); store) {
            store.value()->setClipboardWatcher(systemClipboard_.get());
        }
        clipboard_->init();
    }
    return *clipboard_;
}

Result<KvoApi*> AppContainer::kvoApi() {
    if (!kvoApi_) {
        const Result<DioProvider*> clients = dio();
        if (!clients) return clients.error();
        PersistenceService* store = persistence().value();  // the clients need it, so it is there
        KvoApiServices services;
        services.client = [provider = clients.value()] { return provider->collection().backendClient; };
        // The account, made right after this, asks first: it holds the stored token by the time
        // a request waiting here goes.
        services.whenTokenKnown = [store](QObject* receiver, std::function<void()> send) {
            store->whenSecretsLoaded(receiver, std::move(send));
        };
        // The account is made right after this and lives as long: the hooks reach it then.
        services.token = [this] { return account_->getToken(); };
        services.saveToken = [this](const Token& token) { return account_->saveToken(token); };
        services.removeToken = [this] { return account_->removeToken(); };
        services.setLogined = [this](const Account& account) { return account_->setLogined(account); };
        services.logout = [this] { return account_->logout(); };
        services.saveUserInfo = [this](const std::optional<QString>& avatarUrl, const std::optional<QString>& nickName) {
            account_->saveUserInfo(avatarUrl, nickName);
        };
        services.fetchUserConfig = [this] { userConfig_->fetchUserConfig(); };
        services.fetchUserDevices = [this] { return cloudDevices_->fetchUserDevicesNow(); };
        services.openLoginPage = [this] { return openLoginPage(); };
        services.openFileHelperSettingsPage = [this] {
            return accountScreens_.openFileHelperSettingsPage ? accountScreens_.openFileHelperSettingsPage()
                                                              : ready(Status());
        };
        services.showToast = [this](const QString& text) {
            if (accountScreens_.showToast) accountScreens_.showToast(text);
        };
        services.setEncryptPanPass = [store](const QString& uuid, const QString& encryptedPassword) {
            return ready(store->setEncryptPanPass(uuid, encryptedPassword));
        };
        // The store is made with the account layer, right after this.
        services.pureExistMsg = [this](const QString& msgId) { return cloudMessages_->pureExistMsg(msgId); };
        services.handleReceiveMsg = [this](const CloudMsgData& message, bool autoDownload, bool atHead, qint64 userId) {
            return cloudMessages_->handleReceiveMsg(message, autoDownload, atHead, userId);
        };
        services.loadLocalMsgList = [this](const QString& chatSearchKey, bool refresh, qint64 userId) {
            auto [future, promise] = Future<Status>::make();
            cloudMessages_->loadLocalMsgList(chatSearchKey, refresh, userId).then(this, [promise](int) { promise.set(Status()); });
            return future;
        };
        kvoApi_ = std::make_unique<KvoApi>(std::move(services));
        makeAccountLayer(*kvoApi_, *store);
    }
    return kvoApi_.get();
}

QString AppContainer::ownDid() const {
    const Result<DeviceInfoResult> info = deviceRawInfo();
    return info ? info.value().deviceId : QString();
}

void AppContainer::makeAccountLayer(KvoApi& api, PersistenceService& store) {
    AccountServices account;
    account.ownDid = [this] { return ownDid(); };
    account.loginToIM = [this] { return imProvider_->loginToIM(); };
    account.loginExitIM = [this] { imProvider_->loginExitIM(); };
    account.clearCloudDevices = [this] { cloudDevices_->clear(); };
    account.setDeviceKickOff = [this](const QString& did) { cloudDevices_->setDeviceKickOff(did); };
    account.fetchPanList = [this] {
        if (const Result<PanStateNotifier*> drives = panState(); drives) drives.value()->fetchPanList();
    };
    account.clearPans = [this] {
        if (panState_) panState_->clear();
    };
    account.showToast = [this](const QString& text) {
        if (accountScreens_.showToast) accountScreens_.showToast(text);
    };
    account.showLoginExpiredAlert = [this] {
        return accountScreens_.showLoginExpiredAlert ? accountScreens_.showLoginExpiredAlert() : ready(Status());
    };
    account_ = std::make_unique<AccountNotifier>(store, api, std::move(account));
    // The stored token of a keyring still locked at start signs in once it arrives.
    if (!store.secretsLoaded()) store.whenSecretsLoaded(account_.get(), [user = account_.get()] { user->refreshState(); });

    ImProviderServices im;
    im.ownDevice = [this] {
        const Result<DerivedNotifier<Device>*> self = deviceFullInfo();
        return self ? self.value()->state() : Device();
    };
    im.user = account_.get();
    im.showToast = account.showToast;
    imProvider_ = std::make_unique<ImProviderNotifier>(api, [this] { return im_->client(); }, std::move(im));

    CloudDeviceServices devices;
    devices.getUserDevices = [&api] { return api.getUserDevices(); };
    devices.ownDid = [this] { return ownDid(); };
    devices.user = account_.get();
    devices.lanDevice = [this](const QString& did) -> std::optional<Device> {
        return nearbyDevices_ ? nearbyDevices_->getByDid(did) : std::nullopt;
    };
    devices.logout = [this] { return account_->logout(); };
    devices.showKickOffAlert = [this] {
        if (accountScreens_.showKickOffAlert) accountScreens_.showKickOffAlert();
    };
    devices.refreshCloudMsgList = [this](const QString& conversationKey, bool autoDownload) {
        return cloudMessages_->pullConversation(conversationKey, autoDownload);
    };
    devices.getFirstMsgInfo = [this](const QString& conversationKey) { return cloudMessages_->getFirstMsgInfo(conversationKey); };
    cloudDevices_ = std::make_unique<CloudDeviceProvider>(std::move(devices));

    userConfig_ = std::make_unique<UserConfigProvider>(api, [this](const QString& text) {
        if (accountScreens_.showToast) accountScreens_.showToast(text);
    });
    makeCloudStore(api);
}

void AppContainer::makeCloudStore(KvoApi& api) {
    CloudFileServices files;
    files.maxAutoDownloadSize = [this] { return networkState().getMaxAutoDownloadSize(userConfig_->state().enableAutoDownload); };
    files.reportStorageUsage = [&api](const QString& msgId, const QString& fileId, qint64 byteSize, bool success,
                                      const QString& message) {
        return api.reportStorageUsage(msgId, fileId, byteSize, success, message);
    };
    files.signedIn = [this] { return account_->isLogined(); };
    files.cacheFilePath = [](const QString& fileName) { return generateCacheFileHelperDir(fileName); };
    const auto saveDir = [this] {
        const Result<QString> folder = userFileSaveDir();
        return folder ? folder.value() : QString();
    };
    files.saveDir = saveDir;
    cloudFiles_ = std::make_unique<CloudFileStore>(database(), std::move(files));

    CloudMsgStoreServices messages;
    messages.user = account_.get();
    messages.ownDid = [this] { return ownDid(); };
    messages.saveDir = saveDir;
    messages.showToast = [this](const QString& text) {
        if (accountScreens_.showToast) accountScreens_.showToast(text);
    };
    cloudMessages_ = std::make_unique<CloudMsgStore>(database(), api, *cloudFiles_, std::move(messages));
    imMsgReceive_ = std::make_unique<ImMsgReceiveProvider>();
    // The connections list's lines show each conversation's newest message.
    connect(cloudMessages_.get(), &NotifierSignals::changed, cloudDevices_.get(), &NotifierSignals::changed);
    // The next user must neither inherit the transfers nor see the messages of this one.
    account_->setEndCloudSession([this] {
        cloudFiles_->cancelAll();
        cloudMessages_->clear();
        // The outbox may hold this user's cloud files; the next one starts with an empty one.
        selectedSendingFiles().reset().then(this, [](const Status& emptied) {
            if (!emptied) containerLog().warning(QStringLiteral("the outbox was not emptied at sign-out"), emptied.error().message);
        });
    });
}

Result<QString> AppContainer::userFileSaveDir() {
    const Result<SettingsNotifier*> settingsNotifier = settings();
    if (settingsNotifier && settingsNotifier.value()->state().destination) return *settingsNotifier.value()->state().destination;
    return getDefaultDestinationDirectory();
}

Result<AccountNotifier*> AppContainer::account() { return madeWith(kvoApi(), account_); }

Result<CloudDeviceProvider*> AppContainer::cloudDevices() { return madeWith(kvoApi(), cloudDevices_); }

Result<ImProviderNotifier*> AppContainer::imProvider() { return madeWith(kvoApi(), imProvider_); }

Result<UserConfigProvider*> AppContainer::userConfig() { return madeWith(kvoApi(), userConfig_); }

Result<CloudMsgStore*> AppContainer::cloudMessages() { return madeWith(kvoApi(), cloudMessages_); }

Result<CloudFileStore*> AppContainer::cloudFiles() { return madeWith(kvoApi(), cloudFiles_); }

Result<ImMsgReceiveProvider*> AppContainer::imMsgReceive() { return madeWith(kvoApi(), imMsgReceive_); }

AppUpdateProvider& AppContainer::appUpdate() {
    if (!appUpdate_) appUpdate_ = std::make_unique<AppUpdateProvider>();
    return *appUpdate_;
}

Result<PanStateNotifier*> AppContainer::panState() {
    if (!panState_) {
        const Result<PersistenceService*> store = persistence();
        if (!store) return store.error();
        if (!driveBackend_) {
            if (const Result<KvoApi*> api = kvoApi(); api) {
                driveBackend_ = std::make_unique<KvoDriveBackend>(*api.value());
            } else {
                containerLog().warning(QStringLiteral("drives cannot reach the backend: ") + api.error().message);
                driveBackend_ = std::make_unique<UnavailableDriveBackend>();
            }
        }
        panState_ = std::make_unique<PanStateNotifier>(*driveBackend_, *store.value(), database());
        panState_->setSaveDir([this] { return userFileSaveDir(); });
        // A finished transfer lists its remote folder again when its drive shows that folder.
        panState_->setTransferDone([this](const PanIsolateData& task) {
            const WebDavClient client({task.clientId, task.url, task.user, task.password},
                                      panState_->connections().engine, panState_->connections().schemes);
            panSelect().selectCurrent(client, PathFolder::extractParentDir(task.entity.panPath.value_or(QString())));
        });
    }
    return panState_.get();
}

PanLoadingNotifier& AppContainer::panLoading() {
    if (!panLoading_) panLoading_ = std::make_unique<PanLoadingNotifier>();
    return *panLoading_;
}

PanSelectNotifier& AppContainer::panSelect() {
    if (!panSelect_) panSelect_ = std::make_unique<PanSelectNotifier>(database(), panLoading());
    return *panSelect_;
}

}  // namespace qm
