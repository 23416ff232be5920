#pragma once

#include "core/cloud/im_client.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/logger.h"
#include "core/net/websocket_client.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// The messaging client over the backend's relay: a WebSocket over TLS that is opened at login
// and closed at logout. A connection lost while logged in is opened again and logged in with the
// same credentials, after a delay that grows up to 30 s. Lives on the application thread; the
// socket runs on a thread of its own.
class RelayImClient : public QObject, public ImClient {
public:
    // `relay` names the relay and the certificate authorities its certificate must chain to.
    explicit RelayImClient(WebSocketClientConfig relay, QObject* parent = nullptr);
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
    void onClosed(const QString& reason);
    void scheduleReconnect();
    void reconnect();
    void dropSocket();
    void failPending(const ImResult& result);

    WebSocketClientConfig relay_;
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
    int reconnectDelayMs_ = 0;
    qint64 nextSeq_ = 1;
    std::map<qint64, std::function<void(ImResult)>> pending_;
    std::map<QString, QString> created_;  // message id -> data, until sent
    Logger log_{QStringLiteral("im-client")};
};

}  // namespace qm
