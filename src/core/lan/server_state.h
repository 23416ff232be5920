#pragma once

#include "core/lan/receive_session.h"
#include "core/lan/web_send_state.h"
#include "core/net/http_server.h"

#include <QString>

#include <memory>
#include <optional>

namespace qm {

// The running server: what the start set, the one receive session and web share. Replaced whole on change.
struct ServerState {
    std::shared_ptr<HttpServer> httpServer;  // compared by identity
    QString alias;
    int port = 0;
    bool https = false;
    std::optional<ReceiveSessionState> session;
    std::optional<WebSendState> webSendState;  // absent while web share is off

    bool operator==(const ServerState&) const = default;
    QString toString() const;
};

}  // namespace qm
