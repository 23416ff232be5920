/*
 * Runs the messaging client over one WebSocket connection to a relay. Requests carry a rising
 * number and wait in pending_ until the answer with that number, a timeout or the loss of the
 * connection ends them. The connection is opened by a login, after initSDK has succeeded, and the
 * kept credentials drive later logins when it is lost. Callbacks may call back into the client, so
 * state is settled before they run.
 */
#include "core/cloud/relay_im_client.h"

#include "core/cloud/relay_frame.h"
#include "core/foundation/duration_text.h"
#include "core/foundation/peer_text.h"

#include <QUuid>

#include <algorithm>

namespace qm {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

}  // namespace

RelayImClient::RelayImClient(WebSocketClientConfig relay, RelayTiming timing, QObject* parent)
    : QObject(parent), relay_(std::move(relay)), timing_(timing) {
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &RelayImClient::reconnect);
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, &RelayImClient::expireRequests);
}

RelayImClient::~RelayImClient() = default;

// Only checks and stores the settings; no connection is made before the first login.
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
    // The handlers remember this number. Both a new connection and dropSocket raise generation_,
    // so a late event of an earlier socket no longer matches and is ignored.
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
        connectionLost(opened.error().message);
    };
    handlers.onText = [this, generation](const QString& text) {
        if (generation == generation_) onText(text);
    };
    handlers.onClosed = [this, generation](const QString& reason) {
        if (generation == generation_) connectionLost(QStringLiteral("the relay connection closed: ") + reason);
    };
    socket_ = WebSocketClient::connect(relay_, this, std::move(handlers));
}

void RelayImClient::login(const QString& userId, const QString& userSig, std::function<void(ImResult)> done) {
    if (!initialised_) return done({kNotInitialised, QStringLiteral("the client is not initialised")});
    // This login takes the place of a waiting retry, which would otherwise send a second one.
    reconnectTimer_.stop();
    // Kept to log in again by itself while the relay cannot be reached, until a logout.
    credentials_ = Credentials{userId, userSig};
    if (!socket_) connectSocket();
    request({{"op", "login"}, {"userId", toJsonText(userId)}, {"userSig", toJsonText(userSig)}},
            [this, done = std::move(done)](const ImResult& result) {
                // A connection failure keeps the credentials for the retry, and the count of
                // failed tries restarts only after a login has succeeded.
                loggedIn_ = result.ok();
                if (result.ok()) failedReconnects_ = 0;
                else if (result.code != kConnectionFailed) credentials_.reset();  // refused: not tried again
                done(result);
            });
}

void RelayImClient::logout(std::function<void(ImResult)> done) {
    // Cleared before the request goes out, so losing the connection while the answer is awaited
    // schedules no new login.
    credentials_.reset();
    reconnectTimer_.stop();
    failedReconnects_ = 0;
    if (!socket_) return done({});
    request({{"op", "logout"}}, [this, done = std::move(done)](const ImResult& result) {
        loggedIn_ = false;
        if (credentials_) return done(result);  // a login came since: the connection is kept for it
        // The socket goes before the waiting callers are told, as one of them may log in again and
        // open a new connection that must stay.
        dropSocket();
        failPending({kConnectionFailed, QStringLiteral("the relay connection closed at the logout")});
        done(result);
    });
}

ImResult RelayImClient::createCustomMessage(const QString& data, QString& messageId) {
    if (!initialised_) return {kNotInitialised, QStringLiteral("the client is not initialised")};
    messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Nothing is sent yet; the text waits under its id until sendMessage takes it.
    created_[messageId] = data;
    return {};
}

void RelayImClient::sendMessage(const QString& messageId, const QString& receiver, std::function<void(ImResult)> done) {
    const auto created = created_.find(messageId);
    if (created == created_.end()) return done({kNoSuchMessage, QStringLiteral("no message ") + messageId});
    const QString data = created->second;
    // An id works once, even when the send is then refused for lack of a login; another try needs
    // a newly created message.
    created_.erase(created);
    if (!loggedIn_) return done({kNotLoggedIn, QStringLiteral("not logged in")});
    request({{"op", "send"}, {"receiver", toJsonText(receiver)}, {"data", toJsonText(data)}}, std::move(done));
}

// Needs a socket: login opens one, logout checks for it, and sendMessage relies on loggedIn_,
// which is set to false wherever the socket is dropped.
void RelayImClient::request(OrderedJson request, std::function<void(ImResult)> done) {
    const qint64 seq = nextSeq_++;
    request["seq"] = seq;
    // Recorded before the send, so that an outcome arriving during it finds its request.
    pending_[seq] = Pending{std::move(done), Clock::now() + timing_.answerTimeout};
    // Requests are numbered in order and wait equally long: the timer runs for the oldest.
    if (!answerTimer_.isActive()) answerTimer_.start(timing_.answerTimeout);
    socket_->send(QString::fromStdString(request.dump()));
}

// The timer is not restarted when the oldest request is answered, so it can fire early for the
// next. With a 10 s timeout, request 1 sent at 0 s and answered at 8 s, and request 2 sent at 6 s,
// it fires at 10 s and is set again for the 6 s left. A request that is really overdue counts as a
// lost connection and fails all that wait.
void RelayImClient::expireRequests() {
    if (pending_.empty()) return;
    const auto left = std::chrono::duration_cast<milliseconds>(pending_.begin()->second.deadline - Clock::now());
    // The cast cuts off fractions, so less than a millisecond left counts as expired.
    if (left.count() > 0) return answerTimer_.start(left);
    connectionLost(QStringLiteral("the relay answered no request within ") + durationText(timing_.answerTimeout));
}

void RelayImClient::onText(const QString& text) {
    const Result<RelayFrame> frame = RelayFrame::decode(text.toUtf8());
    if (!frame.ok()) {
        log_.warning(QStringLiteral("the relay sent an unreadable frame"), peerText(frame.error().message));
        return;
    }
    if (frame->kind == RelayFrame::Kind::answer) {
        const auto waiting = pending_.find(frame->seq);
        // An answer whose number nobody waits for is dropped.
        if (waiting == pending_.end()) return;
        // Taken out of the map before it is called, as the callback may add requests or fail the
        // pending ones.
        std::function<void(ImResult)> done = std::move(waiting->second.done);
        pending_.erase(waiting);
        if (pending_.empty()) answerTimer_.stop();
        done(frame->result.ok() ? *frame->result : ImResult{kConnectionFailed, frame->result.error().message});
        return;
    }
    if (frame->kind == RelayFrame::Kind::message) {
        for (const auto& listener : messageListeners_) listener(frame->message);
    }
}

void RelayImClient::connectionLost(const QString& reason) {
    log_.warning(QStringLiteral("the relay connection is lost"), peerText(reason));
    // Cleared first, so a send made from one of the failing callbacks is refused instead of
    // reaching for the dropped socket. A login from there finds no socket, opens a new one and
    // stops the retry just set.
    loggedIn_ = false;
    dropSocket();
    scheduleReconnect();
    // Last: a waiting caller may log in or out again from here.
    failPending({kConnectionFailed, reason});
}

void RelayImClient::scheduleReconnect() {
    // A retry already waiting is left as it is and not counted again, so one loss raises the count
    // once.
    if (!credentials_ || reconnectTimer_.isActive()) return;
    ++failedReconnects_;
    const milliseconds delay = timing_.reconnect.delay(failedReconnects_);
    log_.info(QStringLiteral("trying the relay again in ") + durationText(delay));
    reconnectTimer_.start(delay);
}

void RelayImClient::reconnect() {
    if (!credentials_) return;
    log_.info(QStringLiteral("logging in to the relay again"));
    // A copy is needed because a refused login clears credentials_ before the callback below runs,
    // which then puts them back. Thus a refusal ends the tries after a caller's own login, but not
    // after an automatic one.
    const Credentials credentials = *credentials_;
    login(credentials.userId, credentials.userSig, [this, credentials](const ImResult& result) {
        if (result.ok()) return;
        log_.warning(QStringLiteral("could not log in to the relay again"), peerText(result.desc));
        if (result.code == kConnectionFailed) return;  // the next try is set already
        // Refused: the same credentials are tried again later, until a logout.
        credentials_ = credentials;
        // The next try starts on a new connection; scheduleReconnect needs the credentials
        // restored above.
        dropSocket();
        scheduleReconnect();
    });
}

void RelayImClient::failPending(const ImResult& result) {
    std::map<qint64, Pending> waiting;
    // Emptied, and the timer stopped, before any callback runs: a request made from a callback
    // then enters a fresh map with its own timer and is not failed along with the old ones.
    waiting.swap(pending_);
    answerTimer_.stop();
    for (auto& [seq, request] : waiting) request.done(result);
}

void RelayImClient::dropSocket() {
    // Raised even without a successor, so events still coming from the dropped socket are ignored.
    ++generation_;
    socket_.reset();
}

}  // namespace qm
