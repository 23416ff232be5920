#pragma once

#include "core/lan/receive_session.h"
#include "core/net/http_server.h"

#include <QString>

#include <memory>
#include <optional>

namespace qm {

// The running server: what the start set and the one receive session. Replaced whole on change.
struct ServerState {
    std::shared_ptr<HttpServer> httpServer;  // compared by identity
    QString alias;
    int port = 0;
    bool https = false;
    std::optional<ReceiveSessionState> session;

    bool operator==(const ServerState&) const = default;
    QString toString() const;
};

}  // namespace qm
