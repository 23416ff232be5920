#include "app/app_container.h"

#include "core/clipboard/clipboard_notifier.h"
#include "core/db/app_database.h"
#include "core/db/device_setting_dao.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/device_info.h"
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"
#include "core/lan/lan_logs.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/random_alias.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/security_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/net/dio_collection.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"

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

}  // namespace

AppContainer::AppContainer(StartupOverrides overrides, QObject* parent)
    : QObject(parent), overrides_(std::move(overrides)), sleep_(overrides_.sleep.value_or(false)) {
    containerLog().fine(QStringLiteral("container created"));
}

AppContainer::~AppContainer() = default;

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
        networkState_ = std::make_unique<NetworkStateNotifier>();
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
        const std::initializer_list<const NotifierSignals*> inputs{network, infoNotifier, serverNotifier};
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
    }
    return security_.get();
}

Result<DioProvider*> AppContainer::dio() {
    if (!dio_) {
        const Result<SecurityNotifier*> identity = security();
        if (!identity) return identity.error();
        HttpLogsNotifier& log = httpLogs();
        // The backend's address and interceptor arrive with the account layer.
        dio_ = std::make_unique<DioProvider>(*identity.value(), [&log](const QString& line) { log.addLog(line); },
                                             BackendClientSetup{});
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
        environment.discoveryLog = [&log](const QString& line) { log.addLog(line); };
        environment.registerDevice = [this](const Device& device) -> Status {
            const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
            if (!nearby) return nearby.error();
            return nearby.value()->registerDevice(device);
        };
        environment.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
            auto [future, promise] = Future<Status>::make();
            DeviceSettingDao(DatabaseHolder::get())
                .enableDeviceClipboard(did, allowed)
                .then(this, [promise](const Result<qint64>& stored) {
                    promise.set(stored ? Status() : Status(stored.error()));
                });
            return future;
        };
        multicast_ = std::make_unique<MulticastService>(std::move(environment), info.value()->state());
    }
    return multicast_.get();
}

Result<NearbyDevicesNotifier*> AppContainer::nearbyDevices() {
    if (!nearbyDevices_) {
        const Result<MulticastService*> service = multicast();
        if (!service) return service.error();
        DiscoveryLogsNotifier& log = discoveryLogs();
        NearbyDiscovery discovery;
        discovery.discoveryClient = dio().value()->collection().discoveryClient;  // multicast needs dio
        discovery.fingerprint = security().value()->state().certificateHash;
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
        if (!receiveHistory_) {
            receiveHistory_ = std::make_unique<ReceiveHistoryNotifier>(
                [settingsNotifier] { return settingsNotifier->state().saveToHistory; },
                MessageEntityDao(DatabaseHolder::get()));
        }
        ReceiveServices services;
        services.settings = [settingsNotifier] { return settingsNotifier->state(); };
        services.deviceInfo = [info] { return info->state(); };
        services.localIps = [this] { return networkState().state().localIps; };
        services.securityContext = [identity] { return identity->state(); };
        services.randomAlias = [] { return generateRandomAlias(); };
        services.discoveryLog = [&log](const QString& line) { log.addLog(line); };
        // This build holds no send sessions yet: there is no sender to tell and none to cancel.
        services.notifySenderCancel = [](const Device&, const QString&) {};
        services.cancelSendSessionByReceiver = [](const QString&, const QString&) { return false; };
        services.progress = &progress();
        services.receiveHistory = receiveHistory_.get();
        services.nearbyDevices = nearby.value();
        server_ = std::make_unique<ServerNotifier>(std::move(services));
    }
    return server_.get();
}

Status AppContainer::restartServerFromSettings() {
    const Result<ServerNotifier*> running = server();
    if (!running) return running.error();
    const Result<std::optional<ServerState>> restarted = running.value()->restartServerFromSettings();
    if (!restarted) return restarted.error();
    return {};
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

ClipboardNotifier& AppContainer::clipboard() {
    if (!clipboard_) {
        clipboard_ = std::make_unique<ClipboardNotifier>([this]() -> PendingSendList& { return *pendingSendList_; });
    }
    return *clipboard_;
}

}  // namespace qm
