#include "standin/standin_server.h"

#include "core/db/db_error.h"

#include <QDateTime>

namespace qm::standin {

StandinServer::StandinServer(const StandinOptions& options, const BackendDeployment& deployment)
    : address_(options.address),
      store_(QDir(options.dataDir).filePath(QStringLiteral("backend.sqlite"))),
      service_(store_, deployment,
               ServiceSettings{QDir(options.dataDir), options.testRoutes, options.maxDevices, options.tokenLifetimeMs},
               [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

Result<std::unique_ptr<StandinServer>> StandinServer::start(const StandinOptions& options,
                                                            const BackendDeployment& deployment,
                                                            const TlsIdentityPem& identity, QObject* handlerContext) {
    if (!QDir().mkpath(options.dataDir)) return Error{QStringLiteral("the data folder %1 cannot be made").arg(options.dataDir)};
    std::unique_ptr<StandinServer> standin;
    try {
        standin.reset(new StandinServer(options, deployment));
    } catch (const DbError& error) {
        return Error{QStringLiteral("the store in %1 cannot be opened: %2").arg(options.dataDir, error.message())};
    }
    HttpServerConfig config;
    config.address = options.address;
    config.port = options.port;
    config.tls = identity;
    Result<std::unique_ptr<HttpServer>> server = HttpServer::start(config, standin->service_.router(), handlerContext);
    if (!server.ok()) return server.error();
    standin->server_ = std::move(server).value();
    standin->service_.setPublicUrl(standin->url());
    return standin;
}

QString StandinServer::url() const {
    return QStringLiteral("https://%1:%2").arg(address_).arg(server_ ? server_->port() : 0);
}

}  // namespace qm::standin
