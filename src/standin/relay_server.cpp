// The stand-in's messaging relay; Boost.Beast stays inside this file and the TLS layer under it.
#include "standin/relay_server.h"

#include "core/cloud/im_client.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/logger.h"
#include "core/foundation/thread_bridge.h"
#include "core/net/websocket_tls_layer.h"

#include <QPointer>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace qm::standin {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

const Logger relayServerLog(QStringLiteral("relay"));

std::string frame(const OrderedJson& json) { return json.dump(); }

std::string result(qint64 seq, int code, const QString& desc) {
    return frame({{"op", "result"}, {"seq", seq}, {"code", code}, {"desc", toJsonText(desc)}});
}

std::string message(const QString& sender, const QString& data) {
    return frame({{"op", "message"}, {"sender", toJsonText(sender)}, {"elemType", 2}, {"data", toJsonText(data)}});
}

// The account part of a messaging id: the user id before the first "-".
QStringView accountOf(const QString& imUserId) {
    const qsizetype dash = imUserId.indexOf(QLatin1Char('-'));
    // "42-abc" gives "42"; "abc" and "-abc" give an empty view.
    return dash <= 0 ? QStringView() : QStringView(imUserId).left(dash);
}

bool sameAccount(const QString& sender, const QString& receiver) {
    const QStringView account = accountOf(sender);
    // Two ids without an account part would compare equal, so an empty account is refused first.
    return !account.isEmpty() && account == accountOf(receiver);
}

}  // namespace

class Session;

// The relay's state, held by shared_ptr so that waiting handlers and calls posted to other threads
// can keep a weak pointer and find out whether it is still there. `ioc` runs on the one `thread`,
// and `online`, `leaving` and `toldOffline` are used there without a lock; the destructor touches
// them once that thread has ended. Other threads ask `connected` instead, under its mutex.
struct RelayServer::Impl : std::enable_shared_from_this<RelayServer::Impl> {
    Impl(SignatureCheck check, QObject* handlerContext, RelayPresence presence)
        : checkSignature(std::move(check)), handlerContext(handlerContext), presence(std::move(presence)) {}

    void accept();
    // Relay thread only.
    void deliver(const QString& receiver, const std::string& text);
    // A user's last connection has gone: told as offline unless it is back within the grace.
    void startOfflineGrace(const QString& userId);
    // A user has logged in: a pending grace ends, and a user told offline is told online.
    void cameOnline(const QString& userId);
    void tellPresence(const QString& userId, bool isOnline);
    // Called whenever a login or a leave changes whether `online` has the user, so that the copy
    // for other threads follows it.
    void setConnected(const QString& userId, bool isConnected) {
        const std::lock_guard lock(connectedMutex);
        if (isConnected) connected.insert(userId);
        else connected.erase(userId);
    }

    // Declared ahead of the acceptor, the sessions and the timers built on it, so that it is
    // destroyed after them.
    asio::io_context ioc;
    ssl::context tls{ssl::context::tls_server};
    tcp::acceptor acceptor{ioc};
    SignatureCheck checkSignature;
    QPointer<QObject> handlerContext;
    RelayPresence presence;
    // One id can have several connections at once. An entry is erased with its last session, so a
    // user found here has at least one.
    std::map<QString, std::set<std::shared_ptr<Session>>> online;
    // The users of `online`, for asking from other threads.
    mutable std::mutex connectedMutex;
    std::set<QString> connected;
    // Users whose last connection went, by the timer of their grace; after `ioc`, so the timers go first.
    std::map<QString, std::unique_ptr<asio::steady_timer>> leaving;
    // Users whose grace ran out and who have not logged in since; a return is told for these
    // alone.
    std::set<QString> toldOffline;
    std::thread thread;
    quint16 port = 0;
};

// One device's connection: its login, its sends and what is delivered to it.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, RelayServer::Impl& relay) : ws_(std::move(socket), relay.tls), relay_(relay) {}

    void start() {
        // Each handler holds `self`, so the session lives while an operation is pending or
        // `online` holds it. Returning without starting another operation, as after a failed
        // handshake, lets it go and closes the connection.
        auto self = shared_from_this();
        ws_.next_layer().tls().async_handshake(ssl::stream_base::server, [self](beast::error_code ec) {
            if (ec) return;
            // Set before the accept so that it covers the WebSocket handshake too. Later it makes
            // a silent, vanished peer fail the pending read, which takes the session out of the
            // registry.
            self->ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
            // A larger frame fails the read and so ends the session.
            self->ws_.read_message_max(relay::kLargestDeviceFrame);
            self->ws_.async_accept([self](beast::error_code ec) {
                if (!ec) self->read();
            });
        });
    }

    // Beast allows one write at a time on a stream, so texts wait in the outbox: a call that finds
    // it empty starts writing, and writeNext goes on from its own handler. Relay thread only.
    void write(std::string text) {
        outbox_.push_back(std::move(text));
        if (outbox_.size() == 1) writeNext();
    }

private:
    void writeNext() {
        auto self = shared_from_this();
        ws_.text(true);
        ws_.async_write(asio::buffer(outbox_.front()), [self](beast::error_code ec, std::size_t) {
            // Popped only now, as the write reads from the queued string until it is done. Until
            // then the entry also keeps write() from starting a second write, since the size there
            // is then at least 2.
            self->outbox_.pop_front();
            if (ec) return self->leave();
            if (!self->outbox_.empty()) self->writeNext();
        });
    }

    // The next read starts after handle has returned, so requests are taken in order. A login is
    // the exception, being answered when the check comes back: a send that does not wait for that
    // answer can be refused as not logged in.
    void read() {
        auto self = shared_from_this();
        ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
            if (ec) return self->leave();
            const std::string text = beast::buffers_to_string(self->buffer_.data());
            // async_read appends to the buffer; without this the next frame would be joined to the
            // one just handled.
            self->buffer_.consume(self->buffer_.size());
            self->handle(text);
            self->read();
        });
    }

    void handle(const std::string& text) {
        const Result<OrderedJson> request = parseJsonObject(QByteArray::fromStdString(text));
        // The request's own seq cannot be read here, so the answer carries 0.
        if (!request.ok()) return write(result(0, relay::kBadRequest, request.error().message));
        JsonFields f(*request, QStringLiteral("relay request"));
        const QString op = f.requiredText("op");
        const qint64 seq = f.requiredInt("seq");
        if (f.failed()) return write(result(seq, relay::kBadRequest, f.error().message));
        if (op == QStringLiteral("login")) {
            const QString userId = f.requiredText("userId");
            const QString userSig = f.requiredText("userSig");
            if (f.failed()) return write(result(seq, relay::kBadRequest, f.error().message));
            return login(seq, userId, userSig);
        }
        if (op == QStringLiteral("send")) {
            const QString receiver = f.requiredText("receiver");
            const QString data = f.requiredText("data");
            if (f.failed()) return write(result(seq, relay::kBadRequest, f.error().message));
            if (userId_.isEmpty()) return write(result(seq, relay::kNotLoggedIn, QStringLiteral("not logged in")));
            // From 42-a a message may go to 42-b but not to 43-b.
            if (!sameAccount(userId_, receiver)) {
                relayServerLog.info(QStringLiteral("refused a message from %1 to %2").arg(userId_, receiver));
                return write(result(seq, relay::kReceiverOfAnotherAccount,
                                    QStringLiteral("messages go only to devices of the sender's own account")));
            }
            // The sender is the id this session logged in with, not one taken from the request. A
            // receiver without a connection gets nothing, and the answer is still 0.
            relay_.deliver(receiver, message(userId_, data));
            return write(result(seq, 0, QString()));
        }
        if (op == QStringLiteral("logout")) {
            // The connection stays open and can log in again, under the same id or another.
            leaveRegistry();
            return write(result(seq, 0, QString()));
        }
        write(result(seq, relay::kBadRequest, QStringLiteral("unknown op ") + op));
    }

    // The backend's store is asked on its own thread; the answer comes back here.
    void login(qint64 seq, const QString& userId, const QString& userSig) {
        // Only weakly held across the hop: the pending read keeps an open session alive, and a session
        // released on the backend's thread after the relay's io_context is gone would free its stream
        // into a destroyed websocket service.
        const std::weak_ptr<Session> session = shared_from_this();
        const std::weak_ptr<RelayServer::Impl> relay = relay_.shared_from_this();
        if (!relay_.handlerContext) return write(result(seq, relay::kSignatureRejected, QStringLiteral("no backend")));
        postTo(relay_.handlerContext.data(), [session, relay, seq, userId, userSig, check = relay_.checkSignature] {
            // The relay (and the store the check reads) may have gone since.
            const auto alive = relay.lock();
            if (!alive) return;
            // The backend's own messages carry kImBackendSender as their sender, so no device may
            // log in under it, whatever its signature.
            const bool accepted = userId != QLatin1String(kImBackendSender) && check && check(userId, userSig);
            // `alive` keeps the io_context in being until the answer is posted; the session is
            // touched on the relay's thread only.
            asio::post(alive->ioc, [session, seq, userId, accepted] {
                if (const auto self = session.lock()) self->loggedIn(seq, userId, accepted);
            });
        });
    }

    // A refused login leaves an earlier one of this session in force; an accepted one replaces it.
    void loggedIn(qint64 seq, const QString& userId, bool accepted) {
        if (!accepted) {
            relayServerLog.info(QStringLiteral("login refused for ") + userId);
            return write(result(seq, relay::kSignatureRejected, QStringLiteral("the user signature is not valid")));
        }
        // Must run while userId_ still names the earlier login. If the same user logs in again on
        // their sole connection, this starts a grace that cameOnline ends just below, so nobody is
        // told of a change.
        leaveRegistry();
        userId_ = userId;
        relay_.online[userId_].insert(shared_from_this());
        relay_.setConnected(userId_, true);
        relayServerLog.info(QStringLiteral("online: ") + userId_);
        relay_.cameOnline(userId_);
        write(result(seq, 0, QString()));
    }

    // Clearing userId_ at the end makes a second call do nothing; a broken connection can fail
    // both its read and its write, and each of them calls leave.
    void leaveRegistry() {
        if (userId_.isEmpty()) return;
        const auto found = relay_.online.find(userId_);
        if (found != relay_.online.end()) {
            found->second.erase(shared_from_this());
            // With two sessions under one id, the first to go changes neither `connected` nor
            // presence; the last one starts the grace.
            if (found->second.empty()) {
                relay_.online.erase(found);
                relay_.setConnected(userId_, false);
                relay_.startOfflineGrace(userId_);
            }
        }
        relayServerLog.info(QStringLiteral("offline: ") + userId_);
        userId_.clear();
    }

    void leave() { leaveRegistry(); }

    websocket::stream<WebSocketTlsLayer> ws_;
    RelayServer::Impl& relay_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    QString userId_;
};

void RelayServer::Impl::accept() {
    // Weak, because a shared pointer in a handler that waits inside the relay's own io_context
    // would keep both alive for good.
    std::weak_ptr<Impl> weak = shared_from_this();
    acceptor.async_accept([weak](beast::error_code ec, tcp::socket socket) {
        const auto relay = weak.lock();
        if (!relay || !relay->acceptor.is_open()) return;
        if (!ec) std::make_shared<Session>(std::move(socket), *relay)->start();
        // Reached after a failed accept as well, so one bad connection does not end the listening.
        relay->accept();
    });
}

void RelayServer::Impl::deliver(const QString& receiver, const std::string& text) {
    const auto found = online.find(receiver);
    if (found == online.end()) return;
    // write just queues the text and starts an operation whose handler runs later, so no session
    // leaves this set during the loop.
    for (const std::shared_ptr<Session>& session : found->second) session->write(text);
}

void RelayServer::Impl::startOfflineGrace(const QString& userId) {
    auto& timer = leaving[userId];
    timer = std::make_unique<asio::steady_timer>(ioc, presence.offlineAfter);  // an earlier one is cancelled
    // `mine` is compared and never followed: its timer may be freed by then, as destroying a timer
    // cannot call back a wait whose handler is already queued.
    timer->async_wait([weak = weak_from_this(), userId, mine = timer.get()](beast::error_code ec) {
        const auto relay = weak.lock();
        if (ec || !relay) return;
        // A grace that ended, or was started again, while this wait was already done counts no more.
        const auto found = relay->leaving.find(userId);
        if (found == relay->leaving.end() || found->second.get() != mine) return;
        relay->leaving.erase(found);
        if (relay->online.count(userId)) return;
        relay->toldOffline.insert(userId);
        relayServerLog.info(QStringLiteral("gone for good: ") + userId);
        relay->tellPresence(userId, false);
    });
}

// Erasing the timer cancels its wait. With a grace of 10 seconds, a user back after 4 is told
// neither offline nor online, and one back after 12 is told both. A first login is not told
// either, since toldOffline does not hold that user.
void RelayServer::Impl::cameOnline(const QString& userId) {
    leaving.erase(userId);
    if (toldOffline.erase(userId) > 0) tellPresence(userId, true);
}

void RelayServer::Impl::tellPresence(const QString& userId, bool isOnline) {
    if (!handlerContext || !presence.changed) return;
    // The callback runs on the thread of handlerContext, not the relay's; if the relay has gone by
    // then, the change is dropped.
    postTo(handlerContext.data(), [weak = weak_from_this(), userId, isOnline] {
        if (const auto relay = weak.lock()) relay->presence.changed(userId, isOnline);
    });
}

Result<std::unique_ptr<RelayServer>> RelayServer::start(const QString& address, quint16 port,
                                                        const TlsIdentityPem& identity, SignatureCheck checkSignature,
                                                        QObject* handlerContext, RelayPresence presence) {
    auto impl = std::make_shared<Impl>(std::move(checkSignature), handlerContext, std::move(presence));
    // These TLS calls report failure by throwing, while the socket steps further down use `ec`.
    try {
        // Leaves TLS 1.2 and later.
        impl->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                              ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        impl->tls.use_certificate_chain(asio::buffer(identity.certificatePem.constData(),
                                                     static_cast<std::size_t>(identity.certificatePem.size())));
        impl->tls.use_private_key(asio::buffer(identity.privateKeyPem.constData(),
                                               static_cast<std::size_t>(identity.privateKeyPem.size())),
                                  ssl::context::pem);
    } catch (const std::exception& error) {
        return Error{QStringLiteral("the relay's TLS identity is unusable: ") + QString::fromUtf8(error.what())};
    }
    beast::error_code ec;
    const auto bindAddress = asio::ip::make_address(address.toStdString(), ec);
    if (ec) return Error{QStringLiteral("invalid relay address %1").arg(address)};
    const tcp::endpoint endpoint(bindAddress, port);
    impl->acceptor.open(endpoint.protocol(), ec);
    // Lets a restarted relay bind its port while connections of the previous run still linger in
    // the system.
    if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(endpoint, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    // With port 0 the system picks a free one, so the number is read back from the socket for
    // port() to report.
    if (!ec) impl->port = impl->acceptor.local_endpoint(ec).port();
    if (ec) return Error{QStringLiteral("the relay cannot listen on %1:%2: %3").arg(address).arg(port).arg(QString::fromStdString(ec.message()))};
    // Has to come before the thread: run() returns once the io_context has no work, and the
    // pending accept is that work.
    impl->accept();
    // A plain pointer will do, as the destructor joins the thread before it lets go of impl_.
    impl->thread = std::thread([impl = impl.get()] { impl->ioc.run(); });
    return std::unique_ptr<RelayServer>(new RelayServer(std::move(impl)));
}

RelayServer::RelayServer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

RelayServer::~RelayServer() {
    // Stops at once: the sessions' pending operations end with the io_context.
    impl_->ioc.stop();
    // Joined before the maps are cleared, because the relay's thread uses them without a lock.
    impl_->thread.join();
    impl_->online.clear();
    impl_->leaving.clear();
}

quint16 RelayServer::port() const { return impl_->port; }

// Can be asked from any thread. A user in the offline grace already counts as not connected,
// though nobody has been told yet.
bool RelayServer::isConnected(const QString& userId) const {
    const std::lock_guard lock(impl_->connectedMutex);
    return impl_->connected.count(userId) > 0;
}

// Delivery happens later, on the relay's thread; if the receiver has no connection then, the
// message is dropped and the caller does not learn of it.
void RelayServer::sendFromBackend(const QString& receiver, const QString& data) {
    const std::weak_ptr<Impl> weak = impl_;
    asio::post(impl_->ioc, [weak, receiver, text = message(QLatin1String(kImBackendSender), data)] {
        if (const auto relay = weak.lock()) relay->deliver(receiver, text);
    });
}

}  // namespace qm::standin
