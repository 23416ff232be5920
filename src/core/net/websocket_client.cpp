// The program's one WebSocket client; Boost.Beast stays inside this file and the TLS layer under it.
#include "core/net/websocket_client.h"

#include "core/foundation/duration_text.h"
#include "core/foundation/thread_bridge.h"
#include "core/net/websocket_tls_layer.h"

#include <QUrl>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qm {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// How long the connection of a destroyed client may go on closing before its io_context is
// stopped.
constexpr std::chrono::seconds kCloseWait{2};

QString describeError(const beast::error_code& ec) { return QString::fromStdString(ec.message()); }

}  // namespace


// One connection with its io_context and the thread that runs it. Other threads only post work to
// that context, so the flags, the outbox and the stream need no lock. It moves from opening to
// open, then ends through `ended`, or through `failOpen` if it never opened. Both drop the work
// guard and close the socket, which lets `run()` return once the remaining handlers have finished.
struct WebSocketClient::Impl {
    Impl(const WebSocketClientConfig& config, QObject* receiver, Handlers handlers)
        : config(config), receiver(receiver), handlers(std::move(handlers)) {}

    // Everything below runs on the connection's thread.
    void start() {
        const QUrl url(config.url);
        if (url.scheme() != QStringLiteral("wss") || url.host().isEmpty()) {
            return failOpen(QStringLiteral("%1 is no wss:// address").arg(config.url));
        }
        host = url.host().toStdString();
        port = std::to_string(url.port(443));
        target = url.path(QUrl::FullyEncoded).isEmpty() ? std::string("/") : url.path(QUrl::FullyEncoded).toStdString();
        // These calls report failure by throwing. An exception that left this function would pass
        // through `run()` and end the program, so it becomes a failed opening instead.
        try {
            tls.set_verify_mode(ssl::verify_peer);
            if (config.trustedCaPem.isEmpty()) {
                tls.set_default_verify_paths();
            } else {
                tls.add_certificate_authority(asio::buffer(config.trustedCaPem.constData(),
                                                           static_cast<std::size_t>(config.trustedCaPem.size())));
            }
            tls.set_verify_callback(ssl::host_name_verification(host));
        } catch (const std::exception& error) {
            return failOpen(QStringLiteral("the trusted certificates cannot be used: ") + QString::fromUtf8(error.what()));
        }
        // One timer bounds all the opening steps together, not each of them.
        openDeadline.expires_after(config.connectTimeout);
        openDeadline.async_wait([this](beast::error_code ec) {
            // Cancelling a timer does not recall a handler that is already queued without an
            // error, hence the look at `open` as well.
            if (!ec && !open) failOpen(QStringLiteral("no connection within ") + durationText(config.connectTimeout));
        });
        // Made only now because a TLS stream takes over the verification settings of its context
        // when it is created.
        ws.emplace(ioc, tls);
        // The server name travels in the first TLS message, so it must be set before the handshake
        // starts.
        if (!SSL_set_tlsext_host_name(ws->next_layer().tls().native_handle(), host.c_str())) {
            return failOpen(QStringLiteral("the server name cannot be sent"));
        }
        // Each step starts the next from its own completion: lookup, TCP, TLS, WebSocket upgrade.
        // An error at any of them goes to `failOpen` and the chain stops there.
        resolver.async_resolve(host, port, [this](beast::error_code ec, tcp::resolver::results_type found) {
            if (ec) return failOpen(describeError(ec));
            ws->next_layer().tcp().async_connect(found, [this](beast::error_code ec, const tcp::endpoint&) {
                if (ec) return failOpen(describeError(ec));
                ws->next_layer().tls().async_handshake(ssl::stream_base::client, [this](beast::error_code ec) {
                    if (ec) return failOpen(describeError(ec));
                    // With the default interval of 20 s the idle limit is 40 s: after 20 s of
                    // silence Beast sends a ping, and after another 20 s without anything received
                    // the read fails with a timeout.
                    websocket::stream_base::timeout bounds;
                    bounds.handshake_timeout = config.connectTimeout;  // also the close's
                    // Beast pings every half of this and gives up when nothing came in between.
                    bounds.idle_timeout = 2 * config.pingInterval;
                    bounds.keep_alive_pings = true;
                    ws->set_option(bounds);
                    ws->read_message_max(config.largestFrame);
                    ws->async_handshake(host + ':' + port, target, [this](beast::error_code ec) {
                        if (ec) return failOpen(describeError(ec));
                        // Set before `writeNext`, which now sends what was queued during the
                        // opening. The event for `onOpen` is handed over before the first read
                        // begins, so it goes ahead of every `onText`.
                        open = true;
                        openDeadline.cancel();
                        deliver([onOpen = handlers.onOpen] {
                            if (onOpen) onOpen(Status());
                        });
                        writeNext();
                        readNext();
                    });
                });
            });
        });
    }

    // Once: the deadline and the step it cut short may both report.
    void failOpen(const QString& reason) {
        if (openFailed) return;
        openFailed = true;
        closed = true;
        // Without the guard, `run()` returns as soon as the cancelled operations have reported.
        work.reset();
        openDeadline.cancel();
        resolver.cancel();
        // There is no stream yet when the address or the certificates were refused.
        if (ws) {
            beast::error_code ignored;  // ends the step under way
            ws->next_layer().tcp().socket().close(ignored);
        }
        // Set if the client was destroyed during the opening; left running, it would keep the
        // thread alive for the rest of `kCloseWait`.
        if (closeDeadline) closeDeadline->cancel();
        deliver([onOpen = handlers.onOpen, reason] {
            if (onOpen) onOpen(Error{reason});
        });
    }

    // Keeps exactly one read pending by starting the next from the completion of the last, so
    // frames are handed over in the order they came. After an error no new read starts.
    void readNext() {
        ws->async_read(buffer, [this](beast::error_code ec, std::size_t) {
            if (ec) return ended(readFailure(ec));
            QString text = QString::fromStdString(beast::buffers_to_string(buffer.data()));
            buffer.consume(buffer.size());
            // The event carries its own copy of the handler and the text, so it can run on the
            // receiver's thread without touching this object, which may be gone by then.
            deliver([onText = handlers.onText, text = std::move(text)] {
                if (onText) onText(text);
            });
            readNext();
        });
    }

    QString readFailure(const beast::error_code& ec) const {
        if (ec == websocket::error::closed) return QStringLiteral("closed by the server");
        if (ec == beast::error::timeout) {
            return QStringLiteral("the server answered no ping within ") + durationText(config.pingInterval);
        }
        if (ec == websocket::error::message_too_big) {
            return QStringLiteral("the server sent a frame over %1 bytes").arg(config.largestFrame);
        }
        return describeError(ec);
    }

    // Text that arrives before the opening waits in the outbox; the upgrade's completion starts
    // sending it.
    void queue(std::string text) {
        if (closed) return;
        outbox.push_back(std::move(text));
        if (open) writeNext();
    }

    void writeNext() {
        // Beast allows one message write at a time. While one is under way new text only joins the
        // outbox, and the completion below goes on with it. Once `closed` is set, what still waits
        // there is not sent.
        if (writing || outbox.empty() || closed) return;
        writing = true;
        ws->text(true);
        // The write reads straight from the front string, so that stays in place until completion.
        // Adding to the back of a deque does not move it.
        ws->async_write(asio::buffer(outbox.front()), [this](beast::error_code ec, std::size_t) {
            writing = false;
            outbox.pop_front();
            if (ec) return ended(describeError(ec));
            writeNext();
        });
    }

    void shut() {
        if (closed) return;
        closed = true;
        // Before the opening there is no WebSocket to say goodbye on, so the pending step is
        // cancelled instead. Its handler then reports the error through `failOpen`, which tells
        // `onOpen`.
        if (!open) {
            work.reset();
            openDeadline.cancel();
            resolver.cancel();
            if (ws) ws->next_layer().tcp().cancel();
            return;
        }
        ws->async_close(websocket::close_code::normal, [this](beast::error_code) { ended(QStringLiteral("closed")); });
    }

    void ended(const QString& reason) {
        // A failed read, a failed write and the finished close can all arrive here for the same
        // ending. The first one clears `open` and reports its reason; the others return.
        if (!open) return;
        open = false;
        closed = true;
        work.reset();
        if (closeDeadline) closeDeadline->cancel();
        beast::error_code ignored;  // the socket is done with either way
        ws->next_layer().tcp().socket().close(ignored);
        deliver([onClosed = handlers.onClosed, reason] {
            if (onClosed) onClosed(reason);
        });
    }

    // The receiver may be destroyed on its thread while this connection is still closing.
    void deliver(std::function<void()> event) { receiver.post(std::move(event)); }

    // A copy, since the connection outlives the call that passed the configuration in.
    const WebSocketClientConfig config;
    const ThreadTarget receiver;
    Handlers handlers;
    // Declared before the guard, resolver, stream and timers, which all use it: members are
    // destroyed in reverse order, so the context goes last of these.
    asio::io_context ioc;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{asio::make_work_guard(ioc)};
    ssl::context tls{ssl::context::tls_client};
    tcp::resolver resolver{ioc};
    std::optional<websocket::stream<WebSocketTlsLayer>> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;
    std::string host;
    std::string port;
    std::string target;
    bool open = false;
    bool writing = false;
    // Stops further sending. Set by a failed opening, a requested close or the end of the
    // connection, and never cleared.
    bool closed = false;
    bool openFailed = false;
    asio::steady_timer openDeadline{ioc};
    std::optional<asio::steady_timer> closeDeadline;
    std::thread thread;
    // Set by the connection's thread as its last act and read by `ClosingSessions` on another
    // thread, so it is atomic.
    std::atomic<bool> finished = false;
};

namespace {

// Connections being closed. Each ends on its own thread within kCloseWait, so closing never waits
// on the thread that let the client go. Ended ones are joined when the next one comes, the rest when
// the program ends (before the TLS library is cleaned up, which was set up before the first of them).
class ClosingSessions {
public:
    static ClosingSessions& instance() {
        static ClosingSessions sessions;
        return sessions;
    }

    void adopt(std::unique_ptr<WebSocketClient::Impl> session) {
        const std::lock_guard lock(mutex_);
        // A finished thread has nothing left to do, so joining it here hardly waits. The join must
        // come before the session is erased, because destroying a joinable std::thread ends the
        // program.
        std::erase_if(sessions_, [](const std::unique_ptr<WebSocketClient::Impl>& closing) {
            if (!closing->finished) return false;
            closing->thread.join();
            return true;
        });
        sessions_.push_back(std::move(session));
    }

    ~ClosingSessions() {
        // Waits for the connections still closing; their sessions are freed only after every
        // thread has ended.
        for (const auto& closing : sessions_) closing->thread.join();
    }

private:
    ClosingSessions() = default;

    std::mutex mutex_;
    std::vector<std::unique_ptr<WebSocketClient::Impl>> sessions_;
};

}  // namespace

std::unique_ptr<WebSocketClient> WebSocketClient::connect(const WebSocketClientConfig& config, QObject* receiver,
                                                          Handlers handlers) {
    auto impl = std::make_unique<Impl>(config, receiver, std::move(handlers));
    Impl* session = impl.get();
    // Posted before the thread exists, so it is first in the queue: a `send` or `close` made right
    // after `connect` cannot run ahead of `start`.
    asio::post(session->ioc, [session] { session->start(); });
    session->thread = std::thread([session] {
        session->ioc.run();
        session->finished = true;
    });
    return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(impl)));
}

WebSocketClient::WebSocketClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebSocketClient::~WebSocketClient() {
    Impl* session = impl_.get();
    asio::post(session->ioc, [session] {
        // Cleared before `shut`, so that the events the closing still causes carry empty handlers
        // and call nothing.
        session->handlers = {};
        session->shut();
        // A server that never answers the close must not hold the program: a moment only.
        session->closeDeadline.emplace(session->ioc, kCloseWait);
        // Stopping the context makes `run()` return even with operations pending. When the close
        // finishes earlier, `ended` cancels this timer and the error code keeps the handler from
        // acting.
        session->closeDeadline->async_wait([session](beast::error_code ec) {
            if (!ec) session->ioc.stop();
        });
    });
    // Comes last: once handed over, the session may finish and be freed by a later `adopt` on
    // another thread, so the raw pointer must not be used after this.
    ClosingSessions::instance().adopt(std::move(impl_));
}

void WebSocketClient::send(const QString& text) {
    Impl* session = impl_.get();
    // The text is converted on the caller's thread and moved into the queue, so nothing is shared
    // with the caller afterwards.
    asio::post(session->ioc, [session, text = text.toStdString()]() mutable { session->queue(std::move(text)); });
}

void WebSocketClient::close() {
    Impl* session = impl_.get();
    asio::post(session->ioc, [session] { session->shut(); });
}

}  // namespace qm
