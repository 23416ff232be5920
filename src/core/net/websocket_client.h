#pragma once

#include "core/foundation/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace qm {

struct WebSocketClientConfig {
    QString url;  // wss://host:port/path
    // Certificate authorities to trust instead of the system's; empty: the system's. The server's
    // name is checked against its certificate either way.
    QByteArray trustedCaPem;
    // From the start to an open WebSocket: name lookup, connecting, TLS and the upgrade.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    // Once open, a ping goes out this often; a server that sends nothing, not even the answer to a
    // ping, before the next one is due is taken as gone (a half-open connection) and closed.
    std::chrono::milliseconds pingInterval{std::chrono::seconds(20)};
    // A larger frame from the server closes the connection.
    std::size_t largestFrame = 4 * 1024 * 1024;
};

// A WebSocket over TLS to one server, on a thread of its own. Text frames go out in the order
// they were given; each frame received, the opening and the end of the connection are handed to
// the thread of `receiver` (and dropped once it is gone).
class WebSocketClient {
public:
    struct Handlers {
        std::function<void(Status)> onOpen;  // connected and upgraded, or why not (at the latest after connectTimeout)
        std::function<void(QString)> onText;
        std::function<void(QString reason)> onClosed;  // after a successful open only
    };

    static std::unique_ptr<WebSocketClient> connect(const WebSocketClientConfig& config, QObject* receiver,
                                                    Handlers handlers);
    // Closes the connection without waiting: the close goes on on the connection's thread for a
    // moment at most, and no handler is called after this.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Queued until the connection is open; dropped once it is closed.
    void send(const QString& text);
    void close();

    struct Impl;

private:
    explicit WebSocketClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
