#include "standin/standin_server.h"

#include "core/db/db_error.h"
#include "standin/data_folder.h"

#include <QDateTime>

namespace qm::standin {
namespace {

// A messaging user id is "USERID-DID"; its signature is the one handed to that device at its
// registration, and only while the device is signed in.
bool signatureMatches(BackendStore& store, const QString& imUserId, const QString& userSig) {
    // Only the first dash splits the id, so "12-ab-cd" gives user 12 and device "ab-cd". A dash at
    // position 0 would leave no user number and is refused.
    const qsizetype dash = imUserId.indexOf(QLatin1Char('-'));
    if (dash <= 0 || userSig.isEmpty()) return false;
    bool isNumber = false;
    const qint64 userId = imUserId.left(dash).toLongLong(&isNumber);
    if (!isNumber) return false;
    const std::optional<DeviceRow> device = store.device(userId, imUserId.mid(dash + 1));
    return device && device->valid && device->imToken == userSig;
}

}  // namespace

// The service keeps working on store_, so store_ has to be declared, and thus built, before
// service_. Opening the store can throw DbError, which start() catches.
StandinServer::StandinServer(const StandinOptions& options, const BackendDeployment& deployment)
    : address_(options.address),
      store_(QDir(options.dataDir).filePath(QStringLiteral("backend.sqlite"))),
      service_(store_, deployment,
               ServiceSettings{QDir(options.dataDir), options.testRoutes, options.maxDevices, options.tokenLifetimeMs,
                               options.uploadLinkSeconds, options.downloadLinkSeconds},
               [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

Result<std::unique_ptr<StandinServer>> StandinServer::start(const StandinOptions& options,
                                                            const BackendDeployment& deployment,
                                                            const TlsIdentityPem& identity, QObject* handlerContext) {
    // The folder must be ready first, because the constructor opens backend.sqlite inside it.
    if (const Status folder = prepareDataFolder(options.dataDir); !folder) return folder.error();
    std::unique_ptr<StandinServer> standin;
    try {
        standin.reset(new StandinServer(options, deployment));
    } catch (const DbError& error) {
        return Error{QStringLiteral("the store in %1 cannot be opened: %2").arg(options.dataDir, error.message())};
    }
    // These references stay valid after the return: moving the unique_ptr does not move the object
    // it owns. relay_ is declared after both members, so it is destroyed before them.
    BackendStore& store = standin->store_;
    BackendService& service = standin->service_;
    RelayPresence presence{[&service](const QString& userId, bool online) { service.relayPresenceChanged(userId, online); },
                           options.relayOfflineGrace};
    Result<std::unique_ptr<RelayServer>> relay = RelayServer::start(
        options.address, options.relayPort, identity,
        [&store](const QString& userId, const QString& userSig) { return signatureMatches(store, userId, userSig); },
        handlerContext, std::move(presence));
    if (!relay.ok()) return relay.error();
    standin->relay_ = std::move(relay).value();
    // Both hooks use this raw pointer, so relay_ must not be replaced while service_ can still
    // call them.
    RelayServer* relayServer = standin->relay_.get();
    standin->service_.setNotify([relayServer](const QString& receiver, const QString& data) {
        relayServer->sendFromBackend(receiver, data);
    });
    standin->service_.setPresence([relayServer](const QString& imUserId) { return relayServer->isConnected(imUserId); });

    HttpServerConfig config;
    config.address = options.address;
    config.port = options.port;
    config.tls = identity;
    // Both hooks are set by now, so the first request already finds them in place.
    Result<std::unique_ptr<HttpServer>> server = HttpServer::start(config, standin->service_.router(), handlerContext);
    // Returning here destroys `standin`, and with it the relay that is already running.
    if (!server.ok()) return server.error();
    standin->server_ = std::move(server).value();
    // With port 0 the address is known only once the server runs, so the service learns it last.
    standin->service_.setPublicUrl(standin->url());
    return standin;
}

QString StandinServer::relayUrl() const {
    return QStringLiteral("wss://%1:%2").arg(address_).arg(relay_ ? relay_->port() : 0);
}

QString StandinServer::url() const {
    return QStringLiteral("https://%1:%2").arg(address_).arg(server_ ? server_->port() : 0);
}

}  // namespace qm::standin
