#include "app/app_container.h"

#include "core/clipboard/clipboard_notifier.h"
#include "core/foundation/device_info.h"
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"
#include "core/lan/lan_logs.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/security_notifier.h"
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
        const NetworkStateNotifier* network = &networkState();
        const PersistenceService* store = persistence().value();  // deviceInfo needs it, so it is there
        const DerivedNotifier<DeviceInfoResult>* infoNotifier = info.value();
        const SecurityNotifier* security = identity.value();
        const std::initializer_list<const NotifierSignals*> inputs{network, infoNotifier};
        deviceFullInfo_ = std::make_unique<DerivedNotifier<Device>>(
            [network, infoNotifier, security, store] {
                // The running server's port, protocol and web share join here once the container holds it.
                return buildOwnDevice(infoNotifier->state(), network->state().localIps, std::nullopt,
                                      security->state().certificateHash, store->getAlias());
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
