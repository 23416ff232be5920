#pragma once

#include "core/cloud/im_client.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/logger.h"
#include "core/foundation/retry_backoff.h"
#include "core/net/websocket_client.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// How long the client waits on the relay, and how it tries again.
struct RelayTiming {
    // A request (a login too) the relay has not answered this long after it was made fails, and the
    // connection is taken as broken; it covers opening the connection first.
    std::chrono::milliseconds answerTimeout{std::chrono::seconds(20)};
    RetryBackoff reconnect;
};

// The messaging client over the backend's relay: a WebSocket over TLS that is opened at login
// and closed at logout. A connection lost, broken or never opened while logging in or logged in is
// opened again and logged in with the same credentials, after a back-off. Lives on the application
// thread; the socket runs on a thread of its own.
class RelayImClient : public QObject, public ImClient {
public:
    // `relay` names the relay, the certificate authorities its certificate must chain to and the
    // connection's bounds.
    explicit RelayImClient(WebSocketClientConfig relay, RelayTiming timing = {}, QObject* parent = nullptr);
    ~RelayImClient() override;

    ImResult initSDK(const QString& appId, ImConnectionListener listener) override;
    void addAdvancedMsgListener(std::function<void(const ImMessage&)> onRecvNewMessage) override;
    void login(const QString& userId, const QString& userSig, std::function<void(ImResult)> done) override;
    void logout(std::function<void(ImResult)> done) override;
    ImResult createCustomMessage(const QString& data, QString& messageId) override;
    void sendMessage(const QString& messageId, const QString& receiver, std::function<void(ImResult)> done) override;

    // Codes of the failures this client finds by itself.
    static constexpr int kNotInitialised = 6013;
    static constexpr int kNotLoggedIn = 6014;
    static constexpr int kNoSuchMessage = 6010;
    static constexpr int kConnectionFailed = 9501;

private:
    // Sends a request with the next sequence number; `done` hears the relay's result.
    void request(OrderedJson request, std::function<void(ImResult)> done);
    void connectSocket();
    void onText(const QString& text);
    // The connection ended or is no use: what waits on it fails, and a login is tried again later.
    void connectionLost(const QString& reason);
    void expireRequests();
    void scheduleReconnect();
    void reconnect();
    void dropSocket();
    void failPending(const ImResult& result);

    WebSocketClientConfig relay_;
    const RelayTiming timing_;
    bool initialised_ = false;
    ImConnectionListener listener_;
    std::vector<std::function<void(const ImMessage&)>> messageListeners_;
    std::unique_ptr<WebSocketClient> socket_;
    quint64 generation_ = 0;  // events of an earlier socket are stale
    bool loggedIn_ = false;
    struct Credentials {
        QString userId;
        QString userSig;
    };
    std::optional<Credentials> credentials_;  // while logged in, or trying to log in again
    QTimer reconnectTimer_;
    int failedReconnects_ = 0;
    qint64 nextSeq_ = 1;
    struct Pending {
        std::function<void(ImResult)> done;
        std::chrono::steady_clock::time_point deadline;
    };
    std::map<qint64, Pending> pending_;
    QTimer answerTimer_;  // due at the earliest deadline of pending_
    std::map<QString, QString> created_;  // message id -> data, until sent
    Logger log_{QStringLiteral("im-client")};
};

}  // namespace qm
