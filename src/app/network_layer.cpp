/*
 * Creates the device's network objects on first request and hands out the same ones afterwards.
 * The HTTP clients need the TLS identity, which in turn needs the settings store, so an error
 * there travels up through security to dio. A failed call stores nothing, so the next one tries
 * again.
 */
#include "app/network_layer.h"

#include "app/start_values.h"
#include "core/backend/backend_client_setup.h"
#include "core/foundation/build_number.h"
#include "core/lan/lan_logs.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/security_notifier.h"
#include "core/net/dio_collection.h"
#include "core/settings/persistence_service.h"

namespace qm {

NetworkLayer::NetworkLayer(StartValues& start) : start_(start) {}

NetworkLayer::~NetworkLayer() = default;

HttpLogsNotifier& NetworkLayer::httpLogs() {
    if (!httpLogs_) httpLogs_ = std::make_unique<HttpLogsNotifier>();
    return *httpLogs_;
}

NetworkStateNotifier& NetworkLayer::networkState() {
    if (!networkState_) {
        networkState_ = std::make_unique<NetworkStateNotifier>(start_.networkInterfaces());
        networkState_->fetchLocalIp();
    }
    return *networkState_;
}

Result<SecurityNotifier*> NetworkLayer::security() {
    if (!security_) {
        const Result<PersistenceService*> store = start_.persistence();
        if (!store) return store.error();
        PersistenceService* persistence = store.value();
        // New identities are written back through this callback, so the store must outlive the
        // notifier.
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

Result<DioProvider*> NetworkLayer::dio() {
    if (!dio_) {
        const Result<SecurityNotifier*> identity = security();
        if (!identity) return identity.error();
        HttpLogsNotifier& log = httpLogs();
        // The token is looked up at each call, so setBearerToken also takes effect after the
        // clients exist. With no function set, the lambda gives no token.
        BackendClientSetup backend = backendClientSetup(BackendDeployment::read(), buildNumber(), [this] {
            return bearerToken_ ? bearerToken_() : std::nullopt;
        });
        dio_ = std::make_unique<DioProvider>(*identity.value(), [&log](const QStringList& lines) { log.addLogs(lines); },
                                             std::move(backend));
    }
    return dio_.get();
}

}  // namespace qm
