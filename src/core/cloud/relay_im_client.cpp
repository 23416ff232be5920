#include "core/cloud/relay_im_client.h"

#include <QUuid>

#include <algorithm>

namespace qm {
namespace {

ImResult resultOf(const OrderedJson& frame) {
    JsonFields f(frame, QStringLiteral("relay result"));
    ImResult result{static_cast<int>(f.requiredInt("code")), f.optionalText("desc").value_or(QString())};
    if (f.failed()) return {RelayImClient::kConnectionFailed, f.error().message};
    return result;
}

// A lost connection is opened again after 1 s, then after twice as long each time, up to this.
constexpr int kFirstReconnectDelayMs = 1000;
constexpr int kLongestReconnectDelayMs = 30000;

}  // namespace

RelayImClient::RelayImClient(WebSocketClientConfig relay, QObject* parent) : QObject(parent), relay_(std::move(relay)) {
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &RelayImClient::reconnect);
}

RelayImClient::~RelayImClient() = default;

ImResult RelayImClient::initSDK(const QString& appId, ImConnectionListener listener) {
    if (appId.isEmpty()) return {kNotInitialised, QStringLiteral("no application id")};
    if (relay_.url.isEmpty()) return {kNotInitialised, QStringLiteral("no relay address")};
    listener_ = std::move(listener);
    initialised_ = true;
    return {};
}

void RelayImClient::addAdvancedMsgListener(std::function<void(const ImMessage&)> onRecvNewMessage) {
    messageListeners_.push_back(std::move(onRecvNewMessage));
}

void RelayImClient::connectSocket() {
    const quint64 generation = ++generation_;
    if (listener_.onConnecting) listener_.onConnecting();
    WebSocketClient::Handlers handlers;
    handlers.onOpen = [this, generation](const Status& opened) {
        if (generation != generation_) return;
        if (opened) {
            if (listener_.onConnectSuccess) listener_.onConnectSuccess();
            return;
        }
        if (listener_.onConnectFailed) listener_.onConnectFailed(kConnectionFailed, opened.error().message);
        failPending({kConnectionFailed, opened.error().message});
        dropSocket();
    };
    handlers.onText = [this, generation](const QString& text) {
        if (generation == generation_) onText(text);
    };
    handlers.onClosed = [this, generation](const QString& reason) {
        if (generation == generation_) onClosed(reason);
    };
    socket_ = WebSocketClient::connect(relay_, this, std::move(handlers));
}

void RelayImClient::login(const QString& userId, const QString& userSig, std::function<void(ImResult)> done) {
    if (!initialised_) return done({kNotInitialised, QStringLiteral("the client is not initialised")});
    reconnectTimer_.stop();
    if (!socket_) connectSocket();
    request({{"op", "login"}, {"userId", toJsonText(userId)}, {"userSig", toJsonText(userSig)}},
            [this, userId, userSig, done = std::move(done)](const ImResult& result) {
                loggedIn_ = result.ok();
                // Kept to log in again by itself when the connection is lost.
                credentials_ = loggedIn_ ? std::optional<Credentials>(Credentials{userId, userSig}) : std::nullopt;
                reconnectDelayMs_ = kFirstReconnectDelayMs;
                done(result);
            });
}

void RelayImClient::logout(std::function<void(ImResult)> done) {
    credentials_.reset();
    reconnectTimer_.stop();
    if (!socket_) return done({});
    request({{"op", "logout"}}, [this, done = std::move(done)](const ImResult& result) {
        loggedIn_ = false;
        credentials_.reset();  // also when a login still under way answered meanwhile
        dropSocket();
        done(result);
    });
}

ImResult RelayImClient::createCustomMessage(const QString& data, QString& messageId) {
    if (!initialised_) return {kNotInitialised, QStringLiteral("the client is not initialised")};
    messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    created_[messageId] = data;
    return {};
}

void RelayImClient::sendMessage(const QString& messageId, const QString& receiver, std::function<void(ImResult)> done) {
    const auto created = created_.find(messageId);
    if (created == created_.end()) return done({kNoSuchMessage, QStringLiteral("no message ") + messageId});
    const QString data = created->second;
    created_.erase(created);
    if (!loggedIn_) return done({kNotLoggedIn, QStringLiteral("not logged in")});
    request({{"op", "send"}, {"receiver", toJsonText(receiver)}, {"data", toJsonText(data)}}, std::move(done));
}

void RelayImClient::request(OrderedJson request, std::function<void(ImResult)> done) {
    const qint64 seq = nextSeq_++;
    request["seq"] = seq;
    pending_[seq] = std::move(done);
    socket_->send(QString::fromStdString(request.dump()));
}

void RelayImClient::onText(const QString& text) {
    const Result<OrderedJson> frame = parseJsonObject(text.toUtf8());
    if (!frame.ok()) {
        log_.warning(QStringLiteral("the relay sent no JSON object"), frame.error().message);
        return;
    }
    JsonFields f(*frame, QStringLiteral("relay frame"));
    const QString op = f.requiredText("op");
    if (op == QStringLiteral("result")) {
        const qint64 seq = f.requiredInt("seq");
        const auto waiting = pending_.find(seq);
        if (f.failed() || waiting == pending_.end()) return;
        std::function<void(ImResult)> done = std::move(waiting->second);
        pending_.erase(waiting);
        done(resultOf(*frame));
        return;
    }
    if (op == QStringLiteral("message")) {
        const ImMessage message{static_cast<int>(f.requiredInt("elemType")), f.optionalText("data"), f.requiredText("sender")};
        if (f.failed()) {
            log_.warning(QStringLiteral("the relay sent a malformed message"), f.error().message);
            return;
        }
        for (const auto& listener : messageListeners_) listener(message);
    }
}

void RelayImClient::onClosed(const QString& reason) {
    loggedIn_ = false;
    failPending({kConnectionFailed, QStringLiteral("the relay connection closed: ") + reason});
    dropSocket();
    scheduleReconnect();
}

void RelayImClient::scheduleReconnect() {
    if (!credentials_ || reconnectTimer_.isActive()) return;
    reconnectTimer_.start(reconnectDelayMs_);
    reconnectDelayMs_ = std::min(reconnectDelayMs_ * 2, kLongestReconnectDelayMs);
}

void RelayImClient::reconnect() {
    if (!credentials_) return;
    log_.info(QStringLiteral("logging in to the relay again"));
    const Credentials credentials = *credentials_;
    const int nextDelayMs = reconnectDelayMs_;
    login(credentials.userId, credentials.userSig, [this, nextDelayMs, credentials](const ImResult& result) {
        if (result.ok()) return;
        log_.warning(QStringLiteral("could not log in to the relay again"), result.desc);
        // Refused or unreachable: the same credentials are tried again later, until a logout.
        credentials_ = credentials;
        reconnectDelayMs_ = nextDelayMs;
        dropSocket();
        scheduleReconnect();
    });
}

void RelayImClient::failPending(const ImResult& result) {
    std::map<qint64, std::function<void(ImResult)>> waiting;
    waiting.swap(pending_);
    for (auto& [seq, done] : waiting) done(result);
}

void RelayImClient::dropSocket() {
    ++generation_;
    socket_.reset();
}

}  // namespace qm
