#pragma once

#include "core/backend/backend_deployment.h"
#include "core/foundation/result.h"
#include "core/net/http_server.h"
#include "standin/backend_service.h"
#include "standin/backend_store.h"
#include "standin/relay_server.h"
#include "standin/standin_options.h"

#include <QObject>

#include <memory>

namespace qm::standin {

// The running stand-in: its store in the data folder, its routes, the HTTPS server and the
// messaging relay.
class StandinServer {
public:
    // Opens (or creates) the data folder and its store, and starts serving. Requests are handled
    // on the thread of `handlerContext`.
    static Result<std::unique_ptr<StandinServer>> start(const StandinOptions& options, const BackendDeployment& deployment,
                                                        const TlsIdentityPem& identity, QObject* handlerContext);

    // "https://ADDRESS:PORT"
    QString url() const;
    // "wss://ADDRESS:PORT", the messaging relay's.
    QString relayUrl() const;

private:
    StandinServer(const StandinOptions& options, const BackendDeployment& deployment);

    QString address_;
    BackendStore store_;
    BackendService service_;
    std::unique_ptr<RelayServer> relay_;
    std::unique_ptr<HttpServer> server_;
};

}  // namespace qm::standin
