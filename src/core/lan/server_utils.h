#pragma once

#include "core/foundation/json_fields.h"
#include "core/lan/server_state.h"
#include "core/net/http_exchange.h"

#include <QObject>

#include <functional>
#include <optional>

namespace qm {

class ServerNotifier;

// The routes' access to the server state and their answer helpers. Every read and change of the
// state happens on the application thread; `setState` applies its change to the state of that
// moment, so interleaved handlers lose no change.
class ServerUtils {
public:
    explicit ServerUtils(ServerNotifier& notifier) : notifier_(notifier) {}

    const std::optional<ServerState>& getStateOrNull() const;
    // Yields the new state.
    std::optional<ServerState> setState(const std::function<std::optional<ServerState>(std::optional<ServerState>)>& change);
    // Changes the receive session of that id in place when it is the running one, for the changes
    // of each upload: a copy of the whole state per change would cost more than the change.
    // `change` answers whether it changed anything; only then do watchers hear of it.
    void editSession(const QString& sessionId, const std::function<bool(ReceiveSessionState&)>& change);
    // Calls `onChange` after every change of the state, until `context` goes.
    void watch(const QObject* context, std::function<void()> onChange) const;

    // {"message": message} when given, else `body`, else {}; 204 goes without a body.
    static void responseJson(HttpExchange& exchange, int status, const std::optional<OrderedJson>& body = std::nullopt,
                             const std::optional<QString>& message = std::nullopt);
    // A JSON text already written as the body.
    static void responseJsonText(HttpExchange& exchange, int status, QByteArray body);
    static void responseMessage(HttpExchange& exchange, int status, const QString& message) {
        responseJson(exchange, status, std::nullopt, message);
    }
    // The whole text of a program asset (a path like "assets/web/index.html") as the body.
    static void responseAsset(HttpExchange& exchange, int status, const QString& assetPath,
                              const std::string& contentType = "text/html; charset=utf-8");

    // The browser and system the request's "user-agent" header names.
    static QString deviceInfo(const HttpRequest& request);

private:
    ServerNotifier& notifier_;
};

}  // namespace qm
