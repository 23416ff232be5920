// The only translation unit that includes Boost.Beast: the HTTP(S) server engine.
#include "core/net/http_server.h"

#include "core/foundation/logger.h"
#include "core/foundation/thread_bridge.h"
#include "core/net/peer_certificate.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace qm {

struct HttpMemoryConnection::Pipe {
    Pipe(boost::asio::io_context& ioc, boost::asio::ip::tcp::endpoint peer) : client(ioc), peer(std::move(peer)) {}
    boost::beast::test::stream client;
    const boost::asio::ip::tcp::endpoint peer;
    std::string received;  // complete once `closed` is set
    std::atomic<bool> closed{false};
};

bool HttpMemoryConnection::closed() const { return pipe_->closed.load(); }

QByteArray HttpMemoryConnection::received() const {
    if (!closed()) return {};
    return QByteArray(pipe_->received.data(), static_cast<qsizetype>(pipe_->received.size()));
}

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Beast's flat_buffer grows from 512 bytes; reads of that size make a body transfer several
// times slower, so every connection reads in blocks of this size.
constexpr std::size_t kReadBufferSize = 64 * 1024;
// A body nobody asked for is read and dropped up to this size to keep the connection.
constexpr std::uint64_t kDiscardOnAnswer = 1024 * 1024;
// A body over the in-memory limit is still drained up to this size before the 413 answer.
constexpr std::uint64_t kDiscardOversize = 1024ull * 1024 * 1024;
// A body up to this size that arrived with its header goes to the handler with the request: the
// handler then has it at once instead of asking this thread for it, a round trip per small request.
constexpr std::uint64_t kHandOverLimit = kReadBufferSize;
// How long such a body may lag behind its header and still be handed over with the request.
constexpr auto kSmallBodyWait = std::chrono::milliseconds(1);
constexpr auto kLingerTime = std::chrono::seconds(2);

const Logger log(QStringLiteral("HttpServer"));

QString fromStd(const std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// `onDone` wrapped to run on the thread of `context` (and not at all once `context` is gone).
std::function<void(Status)> onThreadOf(QPointer<QObject> context, std::function<void(Status)> onDone) {
    return [context, onDone = std::move(onDone)](Status outcome) mutable {
        if (!context || !onDone) return;
        postTo(context.data(), [onDone = std::move(onDone), outcome = std::move(outcome)] { onDone(outcome); });
    };
}

HttpResponse genericError(int status) {
    switch (status) {
    case 404: return HttpResponse::text(404, "Not Found");
    case 413: return HttpResponse{413, {{"content-type", "application/json"}},
                                  R"({"message":"Request body too large"})"};
    default: return HttpResponse::text(500, "Internal Server Error");
    }
}

class SessionBase;

// Runs on the thread that has the whole body; what it returns runs on the application thread.
using BodyReader = std::function<std::function<void()>(Result<QByteArray>)>;

// Hands a body (or why there is none) to its reader here and what follows to the application.
void deliverBody(const QPointer<QObject>& context, BodyReader& onRead, Result<QByteArray> body) {
    if (!context) return;
    std::function<void()> next = onRead(std::move(body));
    postTo(context.data(), std::move(next));
}

// What the server, its connections and the exchanges share. The io_context lives as long as
// anything may still post to it; after stop() nothing more is posted.
struct Core {
    Core(HttpServerConfig config, std::shared_ptr<const HttpRouter> router, QObject* context)
        : config(std::move(config)), router(std::move(router)), context(context) {}

    template <typename Fn>
    bool post(Fn&& fn) {
        const std::lock_guard lock(mutex);
        if (!accepting) return false;
        asio::post(ioc, std::forward<Fn>(fn));
        return true;
    }

    const HttpServerConfig config;
    const std::shared_ptr<const HttpRouter> router;
    const QPointer<QObject> context;
    asio::io_context ioc{1};
    std::optional<ssl::context> tls;
    tcp::acceptor acceptor{ioc};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> idle;
    std::list<std::weak_ptr<SessionBase>> sessions;  // server thread only
    std::mutex mutex;
    bool accepting = true;
};

// A connection's operations that an exchange triggers; all run on the server thread and carry
// the number of the request they belong to, so a stale exchange cannot touch a later request.
class SessionBase : public std::enable_shared_from_this<SessionBase> {
public:
    virtual ~SessionBase() = default;
    virtual void close() = 0;
    virtual void respond(std::uint64_t request, HttpResponse response) = 0;
    virtual void respondFile(std::uint64_t request, int status,
                             std::vector<std::pair<std::string, std::string>> headers, QString path) = 0;
    virtual void readBody(std::uint64_t request, std::uint64_t limit, BodyReader onRead) = 0;
    virtual void streamBody(std::uint64_t request, std::shared_ptr<BodySink> sink,
                            std::function<void(Status)> onDone) = 0;
};

class Exchange final : public HttpExchange {
public:
    // `body`: the whole body when it came with the request.
    Exchange(std::shared_ptr<Core> core, std::shared_ptr<SessionBase> session, std::uint64_t number,
             HttpRequest request, std::shared_ptr<std::atomic<bool>> answered, std::optional<QByteArray> body)
        : core_(std::move(core)), session_(std::move(session)), number_(number),
          request_(std::move(request)), answered_(std::move(answered)), body_(std::move(body)) {}

    ~Exchange() override {
        if (!answered_->load()) post([](SessionBase& s, std::uint64_t n) { s.respond(n, genericError(500)); });
    }

    const HttpRequest& request() const override { return request_; }
    bool answered() const override { return answered_->load(); }

    void respond(HttpResponse response) override {
        post([response = std::move(response)](SessionBase& s, std::uint64_t n) mutable {
            s.respond(n, std::move(response));
        });
    }

    void respondFile(int status, std::vector<std::pair<std::string, std::string>> headers,
                     const QString& path) override {
        post([status, headers = std::move(headers), path](SessionBase& s, std::uint64_t n) mutable {
            s.respondFile(n, status, std::move(headers), path);
        });
    }

    void readBodyThen(std::uint64_t limit, BodyReader onRead) override {
        if (bodyClaimed_.exchange(true)) return;
        if (body_) {
            if (answered_->load()) return;
            if (static_cast<std::uint64_t>(body_->size()) > limit) {
                respond(genericError(413));
                return deliverBody(core_->context, onRead, Error{QStringLiteral("Request body too large")});
            }
            return deliverBody(core_->context, onRead, *body_);
        }
        post([limit, onRead = std::move(onRead)](SessionBase& s, std::uint64_t n) mutable {
            s.readBody(n, limit, std::move(onRead));
        });
    }

    void streamBody(std::shared_ptr<BodySink> sink, std::function<void(Status)> onDone) override {
        if (bodyClaimed_.exchange(true)) {
            sink->finish(Error{QStringLiteral("The body was already taken")}, [](Status) {});
            return;
        }
        if (body_) {
            if (answered_->load()) {
                sink->finish(Error{QStringLiteral("The request is no longer open")}, [](Status) {});
                return;
            }
            // At most one read buffer: the sink takes it whole, here and now.
            sink->writeWhole(std::string_view(body_->constData(), static_cast<std::size_t>(body_->size())),
                             onThreadOf(core_->context, std::move(onDone)));
            return;
        }
        const bool posted = post([sink, onDone = std::move(onDone)](SessionBase& s, std::uint64_t n) mutable {
            s.streamBody(n, std::move(sink), std::move(onDone));
        });
        if (!posted) sink->finish(Error{QStringLiteral("The server has stopped")}, [](Status) {});
    }

private:
    template <typename Fn>
    bool post(Fn&& fn) {
        return core_->post([session = session_, number = number_, fn = std::forward<Fn>(fn)]() mutable {
            fn(*session, number);
        });
    }

    std::shared_ptr<Core> core_;
    std::shared_ptr<SessionBase> session_;
    const std::uint64_t number_;
    const HttpRequest request_;
    std::shared_ptr<std::atomic<bool>> answered_;
    const std::optional<QByteArray> body_;
    std::atomic<bool> bodyClaimed_{false};
};

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The server's end of an in-memory connection, offering what a session asks of a TCP stream:
// there is no socket, so time-outs and half-closing do nothing.
class MemoryStream : public beast::test::stream {
public:
    explicit MemoryStream(std::shared_ptr<HttpMemoryConnection::Pipe> pipe)
        : beast::test::stream(pipe->client.get_executor()), pipe_(std::move(pipe)) {
        connect(pipe_->client);
    }
    MemoryStream& socket() { return *this; }
    tcp::endpoint remote_endpoint(beast::error_code&) const { return pipe_->peer; }
    void shutdown(tcp::socket::shutdown_type, beast::error_code&) {}
    template <typename Duration>
    void expires_after(Duration) {}
    void expires_never() {}
    void close() {
        if (pipe_->closed) return;
        pipe_->received = std::string(pipe_->client.str());
        beast::test::stream::close();
        pipe_->closed = true;
    }

private:
    std::shared_ptr<HttpMemoryConnection::Pipe> pipe_;
};

template <typename Stream>
class Session final : public SessionBase {
public:
    Session(std::shared_ptr<Core> core, Stream stream) : core_(std::move(core)), stream_(std::move(stream)) {
        buffer_.reserve(kReadBufferSize);
        chunk_.resize(kReadBufferSize);
        beast::error_code ec;
        const auto remote = lowest().socket().remote_endpoint(ec);
        if (ec) return;  // gone already; `start` closes it
        auto address = remote.address();
        if (address.is_v6() && address.to_v6().is_v4_mapped())
            address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
        peerAddress_ = QString::fromStdString(address.to_string());
    }

    void start() {
        // Every route decides by the peer's address: a connection without one is not served.
        if (peerAddress_.isEmpty()) return close();
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            lowest().expires_after(core_->config.idleTimeout);
            stream_.async_handshake(ssl::stream_base::server, [self = self()](beast::error_code ec) {
                if (ec) return self->close();
                self->peerFingerprint_ = peerCertificateFingerprint(self->stream_.native_handle());
                self->readHeader();
            });
        } else {
            readHeader();
        }
    }

    void close() override {
        if (closed_) return;
        closed_ = true;
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
        if (sink_) finishStream(Error{QStringLiteral("The connection was closed")});
    }

    void respond(std::uint64_t number, HttpResponse response) override {
        if (claimAnswer(number)) send(std::move(response));
    }

private:
    void send(HttpResponse response) {
        const bool noBody = response.status == 204 || response.status == 304 || response.status < 200;
        if (isHead_ || noBody) {
            auto message = std::make_shared<http::response<http::empty_body>>();
            fillHeader(*message, response.status, response.headers);
            if (!noBody) message->set(http::field::content_length, std::to_string(response.body.size()));
            write(std::move(message));
            return;
        }
        auto message = std::make_shared<http::response<http::string_body>>();
        fillHeader(*message, response.status, response.headers);
        message->body().assign(response.body.constData(), static_cast<std::size_t>(response.body.size()));
        message->prepare_payload();
        write(std::move(message));
    }

public:
    void respondFile(std::uint64_t number, int status, std::vector<std::pair<std::string, std::string>> headers,
                     QString path) override {
        if (!claimAnswer(number)) return;
        http::file_body::value_type file;
        beast::error_code ec;
        file.open(path.toStdString().c_str(), beast::file_mode::scan, ec);
        if (ec) return send(genericError(500));
        if (isHead_) {
            auto message = std::make_shared<http::response<http::empty_body>>();
            fillHeader(*message, status, headers);
            message->set(http::field::content_length, std::to_string(file.size()));
            write(std::move(message));
            return;
        }
        auto message = std::make_shared<http::response<http::file_body>>();
        fillHeader(*message, status, headers);
        message->body() = std::move(file);
        message->prepare_payload();
        write(std::move(message));
    }

    void readBody(std::uint64_t number, std::uint64_t limit, BodyReader onRead) override {
        if (closed_ || number != number_ || answered_->load() || bodyStarted_) return;
        bodyStarted_ = true;
        if (bodyDone_) return deliver(onRead, QByteArray());
        const auto length = headerParser_->content_length();
        if (length && *length > limit) {
            answered_->store(true);
            deliver(onRead, Error{QStringLiteral("Request body too large")});
            return refuseOversize(*length);
        }
        sendContinueThen([self = self(), limit, onRead = std::move(onRead)]() mutable {
            self->stringParser_.emplace(std::move(*self->headerParser_));
            self->stringParser_->body_limit(limit);
            self->lowest().expires_after(self->core_->config.idleTimeout);
            http::async_read(self->stream_, self->buffer_, *self->stringParser_,
                             [self, onRead = std::move(onRead)](beast::error_code ec, std::size_t) mutable {
                                 self->lowest().expires_never();
                                 if (ec == http::error::body_limit) {
                                     self->answered_->store(true);
                                     self->deliver(onRead, Error{QStringLiteral("Request body too large")});
                                     self->keepAlive_ = false;
                                     return self->send(genericError(413));
                                 }
                                 if (ec) {
                                     self->deliver(onRead, Error{fromStd(ec.message())});
                                     return self->close();
                                 }
                                 self->bodyDone_ = true;
                                 std::string body = std::move(self->stringParser_->get().body());
                                 self->deliver(onRead, QByteArray(body.data(), static_cast<qsizetype>(body.size())));
                             });
        });
    }

    void streamBody(std::uint64_t number, std::shared_ptr<BodySink> sink, std::function<void(Status)> onDone) override {
        if (closed_ || number != number_ || answered_->load() || bodyStarted_) {
            sink->finish(Error{QStringLiteral("The request is no longer open")}, [](Status) {});
            return;
        }
        bodyStarted_ = true;
        chunkWritten_ = false;
        sink_ = std::move(sink);
        onStreamDone_ = std::move(onDone);
        if (bodyDone_) return finishStream(Status());
        sendContinueThen([self = self()] {
            self->streamParser_.emplace(std::move(*self->headerParser_));
            self->streamParser_->body_limit(boost::none);
            self->readChunk();
        });
    }

private:
    std::shared_ptr<Session> self() { return std::static_pointer_cast<Session>(shared_from_this()); }
    auto& lowest() { return beast::get_lowest_layer(stream_); }

    bool claimAnswer(std::uint64_t number) {
        if (closed_ || number != number_ || answered_->exchange(true)) return false;
        return true;
    }

    void deliver(BodyReader& onRead, Result<QByteArray> body) { deliverBody(core_->context, onRead, std::move(body)); }

    void readHeader() {
        if (closed_) return;
        ++number_;
        answered_ = std::make_shared<std::atomic<bool>>(false);
        headerParser_.emplace();
        headerParser_->body_limit(boost::none);  // each way of reading the body sets its own
        stringParser_.reset();
        streamParser_.reset();
        bodyStarted_ = bodyDone_ = continueSent_ = bodyAbandoned_ = false;
        lowest().expires_after(core_->config.idleTimeout);
        http::async_read_header(stream_, buffer_, *headerParser_, [self = self()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->lowest().expires_never();
            self->dispatch();
        });
    }

    void dispatch() {
        const auto& header = headerParser_->get();
        keepAlive_ = header.keep_alive();
        isHead_ = header.method() == http::verb::head;
        expectContinue_ = beast::iequals(header[http::field::expect], "100-continue");
        bodyDone_ = headerParser_->is_done();

        HttpRequest request;
        request.method = fromStd(header.method_string());
        const QUrl url(fromStd(header.target()));
        request.path = url.path(QUrl::FullyDecoded);
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) request.query[key] = value;
        for (const auto& field : header) {
            std::string name(field.name_string());
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            request.headers[name] = std::string(field.value());
        }
        request.peerAddress = peerAddress_;
        request.peerCertificateFingerprint = peerFingerprint_;
        if (const auto length = headerParser_->content_length()) request.contentLength = *length;

        const HttpHandler* handler = core_->router->find(request.method, request.path);
        if (handler == nullptr) return respond(number_, genericError(404));
        const auto length = headerParser_->content_length();
        const bool smallBody = !bodyDone_ && !expectContinue_ && length && *length <= kHandOverLimit;
        if (smallBody && buffer_.size() >= *length) return handOverBufferedBody(std::move(request), handler);
        if constexpr (std::is_same_v<Stream, PlainStream>) {
            if (smallBody) return awaitSmallBody(std::move(request), handler);
        }
        hand(std::move(request), handler, std::nullopt);
    }

    // A small body that did not come with its header is usually right behind it: waiting a moment
    // for it lets the handler have the request whole. A body that is later than that streams.
    // (Plain connections only: TLS may hold the body already decrypted, out of the socket's sight.)
    void awaitSmallBody(HttpRequest request, const HttpHandler* handler) {
        auto settled = std::make_shared<bool>(false);
        auto timer = std::make_shared<asio::steady_timer>(core_->ioc, kSmallBodyWait);
        timer->async_wait([self = self(), settled](beast::error_code ec) {
            if (ec || *settled) return;
            beast::error_code ignored;
            self->lowest().socket().cancel(ignored);  // ends the wait below
        });
        lowest().socket().async_wait(tcp::socket::wait_read, [self = self(), settled, timer, request = std::move(request),
                                                              handler](beast::error_code ec) mutable {
            *settled = true;
            timer->cancel();
            if (self->closed_) return;
            if (!ec) self->readSmallBody();
            // A body still incomplete, or a connection that failed meanwhile, takes the streaming
            // way, which ends a cut body as a failed upload.
            if (self->buffer_.size() >= *self->headerParser_->content_length())
                return self->handOverBufferedBody(std::move(request), handler);
            self->hand(std::move(request), handler, std::nullopt);
        });
    }

    // Takes what the socket holds into the read buffer; a failure shows again on the next read.
    void readSmallBody() {
        beast::error_code ec;
        const std::size_t read = lowest().socket().read_some(buffer_.prepare(kReadBufferSize - buffer_.size()), ec);
        if (!ec) buffer_.commit(read);
    }

    // The whole body is in the read buffer already: parsed from there, without reading.
    void handOverBufferedBody(HttpRequest request, const HttpHandler* handler) {
        bodyStarted_ = true;
        stringParser_.emplace(std::move(*headerParser_));
        stringParser_->eager(true);
        beast::error_code ec;
        const std::size_t used = stringParser_->put(buffer_.data(), ec);
        if (ec || !stringParser_->is_done()) return close();
        buffer_.consume(used);
        bodyDone_ = true;
        const std::string& body = stringParser_->get().body();
        hand(std::move(request), handler, QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    }

    void hand(HttpRequest request, const HttpHandler* handler, std::optional<QByteArray> body) {
        auto exchange = std::make_shared<Exchange>(core_, shared_from_this(), number_, std::move(request), answered_,
                                                   std::move(body));
        QObject* context = core_->context.data();
        if (context == nullptr) return;  // the exchange answers 500 as it goes
        postTo(context, [router = core_->router, handler, exchange = std::move(exchange)] {
            try {
                (*handler)(exchange);
            } catch (...) {
                exchange->respond(genericError(500));
            }
        });
    }

    void sendContinueThen(std::function<void()> next) {
        if (!expectContinue_ || continueSent_) return next();
        continueSent_ = true;
        auto message = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        lowest().expires_after(core_->config.idleTimeout);
        http::async_write(stream_, *message, [self = self(), message, next = std::move(next)](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            next();
        });
    }

    void readChunk() {
        if (closed_ || !sink_) return;
        auto& body = streamParser_->get().body();
        body.data = chunk_.data();
        body.size = chunk_.size();
        body.more = true;
        lowest().expires_after(core_->config.idleTimeout);
        http::async_read(stream_, buffer_, *streamParser_, [self = self()](beast::error_code ec, std::size_t) {
            self->onChunk(ec);
        });
    }

    void onChunk(beast::error_code ec) {
        if (ec == http::error::need_buffer) ec = {};
        if (!sink_) return;
        if (ec) {
            finishStream(Error{QStringLiteral("The body ended early: ") + fromStd(ec.message())});
            return close();
        }
        const std::size_t received = chunk_.size() - streamParser_->get().body().size;
        const bool done = streamParser_->is_done();
        if (done && !chunkWritten_) {
            // The whole body came in one read: the sink takes it at once, on this thread.
            lowest().expires_never();
            bodyDone_ = true;
            return finishStream(Status(), std::string_view(chunk_.data(), received));
        }
        chunkWritten_ = true;
        SinkRoom room = SinkRoom::more;
        if (received > 0) {
            std::weak_ptr<Session> weak = self();
            room = sink_->write(std::string_view(chunk_.data(), received), [weak, core = core_] {
                core->post([weak] {
                    if (auto session = weak.lock()) session->readChunk();
                });
            });
        }
        if (done || room == SinkRoom::failed) {
            // A sink that failed takes no more: the rest of the body is not read, and the answer
            // (the failure) goes out as soon as the handler gives it.
            lowest().expires_never();
            bodyDone_ = done;
            bodyAbandoned_ = !done;
            return finishStream(Status());
        }
        if (room == SinkRoom::more) readChunk();
        else lowest().expires_never();  // waiting for the sink to drain, not for the peer
    }

    // Ends the body in the sink: with `whole`, the body that came in one read and was not yet
    // written; otherwise what was written so far.
    void finishStream(Status status, std::optional<std::string_view> whole = std::nullopt) {
        auto sink = std::move(sink_);
        sink_.reset();
        auto onDone = onThreadOf(core_->context, std::move(onStreamDone_));
        onStreamDone_ = nullptr;
        if (whole) return sink->writeWhole(*whole, std::move(onDone));
        sink->finish(status, [onDone = std::move(onDone), status](Status written) mutable {
            onDone(status.ok() ? written : status);
        });
    }

    // A body over the in-memory limit: drained (when the client is sending it) so the connection
    // can carry the next request, then answered 413.
    void refuseOversize(std::uint64_t length) {
        if (expectContinue_ && !continueSent_) {
            keepAlive_ = false;  // the client holds the body back; it will not follow
            return send(genericError(413));
        }
        if (length > kDiscardOversize) {
            keepAlive_ = false;
            return send(genericError(413));
        }
        discardBody([self = self()] { self->send(genericError(413)); });
    }

    void discardBody(std::function<void()> next) {
        if (!streamParser_) {
            streamParser_.emplace(std::move(*headerParser_));
            streamParser_->body_limit(boost::none);
        }
        if (streamParser_->is_done()) {
            bodyDone_ = true;
            return next();
        }
        auto& body = streamParser_->get().body();
        body.data = chunk_.data();
        body.size = chunk_.size();
        body.more = true;
        lowest().expires_after(core_->config.idleTimeout);
        http::async_read(stream_, buffer_, *streamParser_, [self = self(), next = std::move(next)](beast::error_code ec, std::size_t) mutable {
            if (ec == http::error::need_buffer) ec = {};
            if (ec) return self->close();
            self->discardBody(std::move(next));
        });
    }

    template <typename Message>
    void fillHeader(Message& message, int status, const std::vector<std::pair<std::string, std::string>>& headers) {
        message.version(11);
        message.result(static_cast<unsigned>(status));
        for (const auto& [name, value] : headers) message.set(name, value);
        bool keep = keepAlive_;
        if (!bodyDone_ && !bodyStarted_) {
            const auto length = headerParser_ ? headerParser_->content_length() : boost::optional<std::uint64_t>();
            const bool bodyHeldBack = expectContinue_ && !continueSent_;
            if (bodyHeldBack || !length || *length > kDiscardOnAnswer) keep = false;
        } else if (!bodyDone_) {
            keep = false;  // a body in flight that nobody will finish reading
        }
        keepAlive_ = keep;
        message.keep_alive(keep);
    }

    template <typename Message>
    void write(std::shared_ptr<Message> message) {
        auto serializer = std::make_shared<http::response_serializer<typename Message::body_type>>(*message);
        writeSome(std::move(message), std::move(serializer));
    }

    template <typename Message, typename Serializer>
    void writeSome(std::shared_ptr<Message> message, std::shared_ptr<Serializer> serializer) {
        if (closed_) return;
        lowest().expires_after(core_->config.idleTimeout);
        http::async_write_some(stream_, *serializer, [self = self(), message, serializer](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            if (!serializer->is_done()) return self->writeSome(message, serializer);
            self->lowest().expires_never();
            self->afterAnswer();
        });
    }

    void afterAnswer() {
        if (!keepAlive_) return bodyDone_ || (bodyStarted_ && !bodyAbandoned_) ? close() : linger();
        // Kept alive, so the body was read whole or never claimed (see fillHeader).
        if (bodyDone_) return readHeader();
        discardBody([self = self()] { self->readHeader(); });
    }

    // Closing a socket with unread bytes resets the connection, which can destroy the answer
    // before the client reads it; so stop sending, read for a moment, then close.
    void linger() {
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest().expires_after(kLingerTime);
        lingerRead();
    }
    void lingerRead() {
        lowest().async_read_some(asio::buffer(chunk_), [self = self()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->lingerRead();
        });
    }

    std::shared_ptr<Core> core_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::vector<char> chunk_;
    QString peerAddress_;
    std::optional<QString> peerFingerprint_;
    std::optional<http::request_parser<http::empty_body>> headerParser_;
    std::optional<http::request_parser<http::string_body>> stringParser_;
    std::optional<http::request_parser<http::buffer_body>> streamParser_;
    std::shared_ptr<BodySink> sink_;
    std::function<void(Status)> onStreamDone_;
    std::shared_ptr<std::atomic<bool>> answered_ = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t number_ = 0;
    bool closed_ = false;
    bool keepAlive_ = true;
    bool isHead_ = false;
    bool expectContinue_ = false;
    bool continueSent_ = false;
    bool bodyStarted_ = false;
    bool bodyDone_ = false;
    bool chunkWritten_ = false;  // a chunk of the streamed body went to the sink
    bool bodyAbandoned_ = false;  // its sink failed; nothing reads the rest of the body
};

}  // namespace

namespace {

template <typename Stream>
Stream makeStream(Core& core, tcp::socket socket) {
    if constexpr (std::is_same_v<Stream, TlsStream>) return Stream(std::move(socket), *core.tls);
    else return Stream(std::move(socket));
}

template <typename Stream>
void startSession(const std::shared_ptr<Core>& core, Stream stream) {
    auto session = std::make_shared<Session<Stream>>(core, std::move(stream));
    core->sessions.remove_if([](const std::weak_ptr<SessionBase>& s) { return s.expired(); });
    core->sessions.push_back(session);
    session->start();
}

// Sockets stay out of child processes: a child started while the server runs would otherwise
// keep the port bound after a stop, and a restart on the same port would fail.
bool keepFromChildren(int descriptor) { return ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0; }

void accept(const std::shared_ptr<Core>& core) {
    // The pending accept keeps only a weak hold: the io_context must not own what owns it.
    std::weak_ptr<Core> weak = core;
    core->acceptor.async_accept([weak](beast::error_code ec, tcp::socket socket) {
        const auto core = weak.lock();
        if (!core || ec == asio::error::operation_aborted || !core->acceptor.is_open()) return;
        if (!ec) {
            if (!keepFromChildren(socket.native_handle()))
                log.warning(QStringLiteral("A connection stays open in child processes"), QString::fromLocal8Bit(std::strerror(errno)));
            beast::error_code noDelay;
            // Without it small answers wait for the client's acknowledgement: slower, not wrong.
            socket.set_option(tcp::no_delay(true), noDelay);
            if (noDelay) log.fine(QStringLiteral("Could not turn off send delays: ") + fromStd(noDelay.message()));
            if (core->tls) startSession(core, makeStream<TlsStream>(*core, std::move(socket)));
            else startSession(core, makeStream<PlainStream>(*core, std::move(socket)));
        }
        accept(core);
    });
}

Status configureTls(Core& core, const TlsIdentityPem& identity, bool requestClientCertificate) {
    try {
        auto& tls = core.tls.emplace(ssl::context::tls_server);
        tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        tls.use_certificate_chain(asio::buffer(identity.certificatePem.constData(),
                                               static_cast<std::size_t>(identity.certificatePem.size())));
        tls.use_private_key(asio::buffer(identity.privateKeyPem.constData(),
                                         static_cast<std::size_t>(identity.privateKeyPem.size())),
                            ssl::context::pem);
        if (SSL_CTX_check_private_key(tls.native_handle()) != 1)
            return Error{QStringLiteral("The TLS private key does not match the certificate")};
        if (requestClientCertificate) {
            // Any certificate is taken: peers use self-signed ones and are told apart by fingerprint.
            tls.set_verify_mode(ssl::verify_peer);
            tls.set_verify_callback([](bool, ssl::verify_context&) { return true; });
            static constexpr unsigned char kSessionContext[] = "quillmoss";
            if (SSL_CTX_set_session_id_context(tls.native_handle(), kSessionContext, sizeof kSessionContext - 1) != 1)
                return Error{QStringLiteral("TLS sessions cannot be resumed with client certificates")};
        }
    } catch (const std::exception& error) {
        return Error{QStringLiteral("Unusable TLS identity: ") + QString::fromUtf8(error.what())};
    }
    return {};
}

}  // namespace

struct HttpServer::Impl {
    std::shared_ptr<Core> core;
    std::thread thread;
    quint16 port = 0;
    bool stopped = false;
};

Result<std::unique_ptr<HttpServer>> HttpServer::start(const HttpServerConfig& config,
                                                      std::shared_ptr<const HttpRouter> router,
                                                      QObject* handlerContext) {
    auto core = std::make_shared<Core>(config, std::move(router), handlerContext);
    if (config.tls) {
        if (const Status status = configureTls(*core, *config.tls, config.requestClientCertificate); !status)
            return status.error();
    }
    beast::error_code ec;
    const auto address = asio::ip::make_address(config.address.toStdString(), ec);
    if (ec) return Error{QStringLiteral("Invalid listen address %1").arg(config.address)};
    const tcp::endpoint endpoint(address, config.port);
    auto& acceptor = core->acceptor;
    if (!config.listen) {
        auto impl = std::make_unique<Impl>();
        impl->core = core;
        impl->port = config.port;
        core->idle.emplace(core->ioc.get_executor());  // no pending accept keeps the thread running
        impl->thread = std::thread([core] { core->ioc.run(); });
        return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
    }
    acceptor.open(endpoint.protocol(), ec);
    if (!ec && !keepFromChildren(acceptor.native_handle())) ec = beast::error_code(errno, boost::system::system_category());
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    tcp::endpoint bound;
    if (!ec) bound = acceptor.local_endpoint(ec);
    if (!ec) {
        auto impl = std::make_unique<Impl>();
        impl->core = core;
        impl->port = bound.port();
        accept(core);
        impl->thread = std::thread([core] { core->ioc.run(); });
        return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
    }
    return Error{QStringLiteral("Could not listen on %1:%2: %3")
                     .arg(config.address)
                     .arg(config.port)
                     .arg(QString::fromStdString(ec.message()))};
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() { stop(); }

quint16 HttpServer::port() const { return impl_->port; }

bool HttpServer::https() const { return impl_->core->tls.has_value(); }

std::shared_ptr<const HttpMemoryConnection> HttpServer::connectInMemory(const QByteArray& bytes,
                                                                        const QString& peerAddress,
                                                                        std::size_t readSize) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(peerAddress.toStdString(), ec);
    auto pipe = std::make_shared<HttpMemoryConnection::Pipe>(impl_->core->ioc,
                                                             tcp::endpoint(ec ? asio::ip::address() : address, 0));
    const auto& core = impl_->core;
    const bool posted = core->post([core, pipe, input = std::string(bytes.constData(), bytes.size()), readSize] {
        MemoryStream stream(pipe);
        stream.read_size(std::max<std::size_t>(readSize, 1));
        stream.append(input);
        stream.close_remote();  // the client has said everything
        startSession(core, std::move(stream));
    });
    if (!posted) pipe->closed = true;
    return std::make_shared<HttpMemoryConnection>(std::move(pipe));
}

void HttpServer::stop() {
    if (impl_->stopped) return;
    impl_->stopped = true;
    auto core = impl_->core;
    {
        // Queued before new posts are refused, so it runs before the thread can end.
        const std::lock_guard lock(core->mutex);
        asio::post(core->ioc, [core] {
            beast::error_code ignored;
            core->acceptor.close(ignored);
            core->idle.reset();
            for (const auto& weak : core->sessions)
                if (auto session = weak.lock()) session->close();
            core->sessions.clear();
        });
        core->accepting = false;
    }
    impl_->thread.join();
}

}  // namespace qm
