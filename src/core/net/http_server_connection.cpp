// One client connection of the server, over a plain, TLS or in-memory stream.
#include "core/net/http_server_connection.h"

#include "core/foundation/thread_bridge.h"
#include "core/net/chunk_pool.h"
#include "core/net/http_server_core.h"
#include "core/net/http_server_exchange.h"
#include "core/net/http_server_file_body.h"
#include "core/net/http_server_file_sender.h"
#include "core/net/peer_certificate.h"

#include <QUrl>
#include <QUrlQuery>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace qm::httpserver {

namespace {

namespace http = beast::http;

// Beast's flat_buffer grows from 512 bytes; reads of that size make a body transfer several
// times slower, so every connection reads in blocks of this size.
inline constexpr std::size_t kReadBufferSize = 64 * 1024;
// A body nobody asked for is read and dropped up to this size to keep the connection.
inline constexpr std::uint64_t kDiscardOnAnswer = 1024 * 1024;
// A body over the in-memory limit is still drained up to this size before the 413 answer.
inline constexpr std::uint64_t kDiscardOversize = 1024ull * 1024 * 1024;
// A body up to this size that arrived with its header goes to the handler with the request: the
// handler then has it at once instead of asking this thread for it, a round trip per small request.
inline constexpr std::uint64_t kHandOverLimit = kReadBufferSize;
// How long such a body may lag behind its header and still be handed over with the request.
inline constexpr auto kSmallBodyWait = std::chrono::milliseconds(1);
inline constexpr auto kLingerTime = std::chrono::seconds(2);

// Where a connection stands with the request it serves. Started afresh for each request; once
// closed, a connection stays closed.
struct ConnectionState {
    // What has become of the request's body.
    enum class Body {
        unclaimed,  // nobody asked for it; it may still be on its way
        reading,    // read into memory or streamed to a sink right now
        complete,   // every byte of it was read (or there was none)
        abandoned,  // its sink failed: the rest is never read
    };

    void beginRequest() {
        ++request;
        answered = std::make_shared<std::atomic<bool>>(false);
        keepAlive = true;
        head = false;
        expectsContinue = false;
        continueSent = false;
        body = Body::unclaimed;
        chunkWritten = false;
    }

    bool closed = false;
    std::uint64_t request = 0;  // exchanges of earlier requests are ignored
    std::shared_ptr<std::atomic<bool>> answered = std::make_shared<std::atomic<bool>>(false);  // shared with the exchange
    bool keepAlive = true;
    bool head = false;             // a HEAD request: answers carry no body
    bool expectsContinue = false;  // the client holds the body back until it is told to go on
    bool continueSent = false;
    Body body = Body::unclaimed;
    bool chunkWritten = false;  // a chunk of the streamed body went to the sink
};

class Connection final : public ConnectionBase {
public:
    Connection(std::shared_ptr<ServerCore> core, std::unique_ptr<ServerStream> stream)
        : core_(std::move(core)), stream_(std::move(stream)) {
        buffer_.reserve(kReadBufferSize);
        beast::error_code ec;
        const auto remote = stream_->remoteEndpoint(ec);
        if (ec) return;  // gone already; `start` closes it
        auto address = remote.address();
        if (address.is_v6() && address.to_v6().is_v4_mapped())
            address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
        peerAddress_ = QString::fromStdString(address.to_string());
    }

    void start() {
        // Every route decides by the peer's address: a connection without one is not served.
        if (peerAddress_.isEmpty()) return close();
        if (stream_->tlsSession()) {
            stream_->expiresAfter(core_->config.requestTimeout);
            stream_->handshake([self = self()](beast::error_code ec) {
                if (ec) return self->close();
                self->peerFingerprint_ = peerCertificateFingerprint(self->stream_->tlsSession());
                self->readHeader();
            });
        } else {
            readHeader();
        }
    }

    void close() override {
        if (state_.closed) return;
        state_.closed = true;
        stream_->shutdown(tcp::socket::shutdown_both);
        stream_->close();
        if (sink_) finishStream(Error{QStringLiteral("The connection was closed")});
    }

    bool isClosed() const override { return state_.closed; }
    bool awaitingRequest() const override { return awaitingRequest_; }

    void abort(std::uint64_t number) override {
        if (!isOpen(number)) return;
        state_.answered->store(true);
        close();
    }

    void respond(std::uint64_t number, HttpResponse response) override {
        if (claimAnswer(number)) send(std::move(response));
    }

    void respondFile(std::uint64_t number, int status, std::vector<std::pair<std::string, std::string>> headers,
                     QString path) override {
        if (!claimAnswer(number)) return;
        beast::file file;
        beast::error_code ec;
        file.open(path.toStdString().c_str(), beast::file_mode::scan, ec);
        const std::uint64_t size = ec ? 0 : file.size(ec);
        if (ec) return send(genericError(500));
        if (state_.head) {
            auto message = std::make_shared<http::response<http::empty_body>>();
            fillHeader(*message, status, headers);
            message->content_length(size);
            return write(std::move(message));
        }
        if (stream_->plainSocket()) {
            sendFileDirect(status, headers, std::move(file), size);
        } else {
            auto message = std::make_shared<http::response<LargeFileBody>>();
            fillHeader(*message, status, headers);
            message->body().reset(std::move(file), ec);
            if (ec) return send(genericError(500));
            message->prepare_payload();
            write(std::move(message));
        }
    }

    void readBody(std::uint64_t number, std::uint64_t limit, BodyReader onRead, QThreadPool& decoders) override {
        if (!isOpen(number) || state_.answered->load()) return;
        decoders_ = &decoders;
        if (state_.body == ConnectionState::Body::complete) return deliver(onRead, QByteArray());
        if (state_.body != ConnectionState::Body::unclaimed) return;
        state_.body = ConnectionState::Body::reading;
        const auto length = headerParser_->content_length();
        if (length && *length > limit) {
            state_.answered->store(true);
            deliver(onRead, Error{QStringLiteral("Request body too large")});
            return refuseOversize(*length);
        }
        sendContinueThen([self = self(), limit, onRead = std::move(onRead)]() mutable {
            self->stringParser_.emplace(std::move(*self->headerParser_));
            self->stringParser_->body_limit(limit);
            self->stream_->expiresAfter(self->core_->config.idleTimeout);
            http::async_read(*self->stream_, self->buffer_, *self->stringParser_,
                             [self, onRead = std::move(onRead)](beast::error_code ec, std::size_t) mutable {
                                 self->onBodyRead(ec, onRead);
                             });
        });
    }

    void streamBody(std::uint64_t number, std::shared_ptr<BodySink> sink, std::function<void(Status)> onDone) override {
        const bool complete = state_.body == ConnectionState::Body::complete;
        if (!isOpen(number) || state_.answered->load() || (!complete && state_.body != ConnectionState::Body::unclaimed)) {
            sink->finish(Error{QStringLiteral("The request is no longer open")}, [](Status) {});
            return;
        }
        sink_ = std::move(sink);
        onStreamDone_ = std::move(onDone);
        // Made once per body: the sink copies it only when it asks the server to wait.
        resumeStream_ = [weak = std::weak_ptr<Connection>(self()), core = core_] {
            core->post([weak] {
                if (auto connection = weak.lock()) connection->readChunk();
            });
        };
        if (complete) return finishStream(Status());
        state_.body = ConnectionState::Body::reading;
        state_.chunkWritten = false;
        sendContinueThen([self = self()] {
            self->streamParser_.emplace(std::move(*self->headerParser_));
            self->streamParser_->body_limit(boost::none);
            self->readChunk();
        });
    }

private:
    std::shared_ptr<Connection> self() { return std::static_pointer_cast<Connection>(shared_from_this()); }

    bool isOpen(std::uint64_t number) const { return !state_.closed && number == state_.request; }
    bool claimAnswer(std::uint64_t number) { return isOpen(number) && !state_.answered->exchange(true); }

    void deliver(BodyReader& onRead, Result<QByteArray> body) {
        deliverBody(core_->context, *decoders_, std::move(onRead), std::move(body));
    }

    void readHeader() {
        if (state_.closed) return;
        state_.beginRequest();
        headerParser_.emplace();
        headerParser_->body_limit(boost::none);  // each way of reading the body sets its own
        stringParser_.reset();
        streamParser_.reset();
        awaitingRequest_ = true;
        stream_->expiresAfter(core_->config.requestTimeout);
        http::async_read_header(*stream_, buffer_, *headerParser_, [self = self()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->awaitingRequest_ = false;
            self->stream_->expiresNever();
            self->dispatch();
        });
    }

    void dispatch() {
        const auto& header = headerParser_->get();
        state_.keepAlive = header.keep_alive();
        state_.head = header.method() == http::verb::head;
        state_.expectsContinue = beast::iequals(header[http::field::expect], "100-continue");
        if (headerParser_->is_done()) state_.body = ConnectionState::Body::complete;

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
        const auto length = headerParser_->content_length();
        if (length) request.contentLength = *length;

        // A transfer coding other than a final "chunked" leaves the body's end unknown, whatever
        // length stands beside it; framed by a guess, what follows could run as a request of its
        // own. Refused, and the connection closed (RFC 9112, 6.3).
        if (header.find(http::field::transfer_encoding) != header.end() && !headerParser_->chunked()) {
            state_.keepAlive = false;
            return respond(state_.request, genericError(400));
        }
        const HttpRoute* route = core_->router->find(request.method, request.path);
        if (route == nullptr) return respond(state_.request, genericError(404));
        const bool smallBody = state_.body == ConnectionState::Body::unclaimed && !state_.expectsContinue && length &&
                               *length <= kHandOverLimit;
        if (smallBody && buffer_.size() >= *length) return handOverBufferedBody(std::move(request), route);
        if (smallBody && stream_->plainSocket()) return awaitSmallBody(std::move(request), route);
        hand(std::move(request), route, std::nullopt);
    }

    // A small body that did not come with its header is usually right behind it: waiting a moment
    // for it lets the handler have the request whole. A body that is later than that streams.
    // (Plain connections only: TLS may hold the body already decrypted, out of the socket's sight.)
    void awaitSmallBody(HttpRequest request, const HttpRoute* route) {
        auto settled = std::make_shared<bool>(false);
        auto timer = std::make_shared<asio::steady_timer>(core_->ioc, kSmallBodyWait);
        timer->async_wait([self = self(), settled](beast::error_code ec) {
            if (ec || *settled) return;
            beast::error_code ignored;  // a socket with nothing to cancel is as good
            self->stream_->plainSocket()->cancel(ignored);  // ends the wait below
        });
        stream_->plainSocket()->async_wait(tcp::socket::wait_read, [self = self(), settled, timer, request = std::move(request),
                                                              route](beast::error_code ec) mutable {
            *settled = true;
            timer->cancel();
            if (self->state_.closed) return;
            if (!ec) self->readSmallBody();
            // A body still incomplete, or a connection that failed meanwhile, takes the streaming
            // way, which ends a cut body as a failed upload.
            if (self->buffer_.size() >= *self->headerParser_->content_length())
                return self->handOverBufferedBody(std::move(request), route);
            self->hand(std::move(request), route, std::nullopt);
        });
    }

    // Takes what the socket holds into the read buffer; a failure shows again on the next read.
    void readSmallBody() {
        beast::error_code ec;
        const std::size_t read = stream_->plainSocket()->read_some(buffer_.prepare(kReadBufferSize - buffer_.size()), ec);
        if (!ec) buffer_.commit(read);
    }

    // The whole body is in the read buffer already: parsed from there, without reading.
    void handOverBufferedBody(HttpRequest request, const HttpRoute* route) {
        stringParser_.emplace(std::move(*headerParser_));
        stringParser_->eager(true);
        beast::error_code ec;
        const std::size_t used = stringParser_->put(buffer_.data(), ec);
        if (ec || !stringParser_->is_done()) return close();
        buffer_.consume(used);
        state_.body = ConnectionState::Body::complete;
        const std::string& body = stringParser_->get().body();
        hand(std::move(request), route, QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    }

    void hand(HttpRequest request, const HttpRoute* route, std::optional<QByteArray> body) {
        // A request without a body has it whole too (an empty one).
        std::optional<QByteArray> whole = body;
        if (!whole && state_.body == ConnectionState::Body::complete) whole.emplace();
        auto exchange = std::make_shared<ServerExchange>(core_, shared_from_this(), state_.request, std::move(request),
                                                         state_.answered, std::move(body));
        if (route->onServerThread && whole && takenOnServerThread(*route, exchange, *whole)) return;
        if (core_->context.gone()) return;  // the exchange answers 500 as it goes
        core_->context.post([router = core_->router, route, exchange = std::move(exchange)] {
            try {
                route->handler(exchange);
            } catch (...) {
                exchange->respond(genericError(500));
            }
        });
    }

    static bool takenOnServerThread(const HttpRoute& route, const std::shared_ptr<ServerExchange>& exchange,
                                    const QByteArray& body) {
        try {
            return route.onServerThread(exchange, body);
        } catch (...) {
            exchange->respond(genericError(500));
            return true;
        }
    }

    void onBodyRead(beast::error_code ec, BodyReader& onRead) {
        stream_->expiresNever();
        if (ec == http::error::body_limit) {
            state_.answered->store(true);
            deliver(onRead, Error{QStringLiteral("Request body too large")});
            state_.keepAlive = false;
            return send(genericError(413));
        }
        if (ec) {
            deliver(onRead, Error{fromStd(ec.message())});
            return close();
        }
        state_.body = ConnectionState::Body::complete;
        std::string body = std::move(stringParser_->get().body());
        deliver(onRead, QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    }

    void sendContinueThen(std::function<void()> next) {
        if (!state_.expectsContinue || state_.continueSent) return next();
        state_.continueSent = true;
        auto message = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        stream_->expiresAfter(core_->config.idleTimeout);
        http::async_write(*stream_, *message, [self = self(), message, next = std::move(next)](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            next();
        });
    }

    // Reads the next piece of the body straight into a pooled buffer, which then goes to the sink
    // as it is: the bytes are copied once on their way from the socket to the disk.
    void readChunk() {
        if (state_.closed || !sink_) return;
        if (!streamChunk_) streamChunk_ = ChunkPool::shared().take();
        auto& body = streamParser_->get().body();
        body.data = streamChunk_.data();
        body.size = streamChunk_.capacity();
        body.more = true;
        stream_->expiresAfter(core_->config.idleTimeout);
        http::async_read(*stream_, buffer_, *streamParser_, [self = self()](beast::error_code ec, std::size_t) {
            self->onChunk(ec);
        });
    }

    void onChunk(beast::error_code ec) {
        if (ec == http::error::need_buffer) ec = {};
        if (!sink_) return;  // closed while the read was under way
        if (ec) {
            finishStream(Error{QStringLiteral("The body ended early: ") + fromStd(ec.message()), ErrorKind::connectionCut});
            return close();
        }
        streamChunk_.setSize(streamChunk_.capacity() - streamParser_->get().body().size);
        const bool done = streamParser_->is_done();
        if (done && !state_.chunkWritten) {
            // The whole body came in one read: the sink takes it at once, on this thread.
            stream_->expiresNever();
            state_.body = ConnectionState::Body::complete;
            return finishStream(Status(), streamChunk_.bytes());
        }
        state_.chunkWritten = true;
        SinkRoom room = SinkRoom::more;
        if (streamChunk_.size() > 0) room = sink_->writeChunk(std::move(streamChunk_), resumeStream_);
        if (done || room == SinkRoom::failed) {
            // A sink that failed takes no more: the rest of the body is not read, and the answer
            // (the failure) goes out as soon as the handler gives it.
            stream_->expiresNever();
            state_.body = done ? ConnectionState::Body::complete : ConnectionState::Body::abandoned;
            return finishStream(Status());
        }
        if (room == SinkRoom::more) readChunk();
        else stream_->expiresNever();  // waiting for the sink to drain, not for the peer
    }

    // Ends the body in the sink: with `whole`, the body that came in one read and was not yet
    // written; otherwise what was written so far.
    void finishStream(Status status, std::optional<std::string_view> whole = std::nullopt) {
        auto sink = std::move(sink_);
        sink_.reset();
        auto onDone = onThreadOf(core_->context, std::move(onStreamDone_));
        onStreamDone_ = nullptr;
        resumeStream_ = nullptr;
        if (whole) return sink->writeWhole(*whole, std::move(onDone));
        sink->finish(status, [onDone = std::move(onDone), status](Status written) mutable {
            onDone(status.ok() ? written : status);
        });
    }

    // A body over the in-memory limit: drained (when the client is sending it) so the connection
    // can carry the next request, then answered 413.
    void refuseOversize(std::uint64_t length) {
        if ((state_.expectsContinue && !state_.continueSent) || length > kDiscardOversize) {
            state_.keepAlive = false;  // held back by the client, or too much to drain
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
            state_.body = ConnectionState::Body::complete;
            return next();
        }
        auto& body = streamParser_->get().body();
        body.data = chunk_.get();
        body.size = kReadBufferSize;
        body.more = true;
        stream_->expiresAfter(core_->config.idleTimeout);
        http::async_read(*stream_, buffer_, *streamParser_, [self = self(), next = std::move(next)](beast::error_code ec, std::size_t) mutable {
            if (ec == http::error::need_buffer) ec = {};
            if (ec) return self->close();
            self->discardBody(std::move(next));
        });
    }

    void send(HttpResponse response) {
        const bool noBody = response.status == 204 || response.status == 304 || response.status < 200;
        if (state_.head || noBody) {
            auto message = std::make_shared<http::response<http::empty_body>>();
            fillHeader(*message, response.status, response.headers);
            if (!noBody) message->set(http::field::content_length, std::to_string(response.body.size()));
            return write(std::move(message));
        }
        auto message = std::make_shared<http::response<http::string_body>>();
        fillHeader(*message, response.status, response.headers);
        message->body().assign(response.body.constData(), static_cast<std::size_t>(response.body.size()));
        message->prepare_payload();
        write(std::move(message));
    }

    // The connection is kept only when the next request can follow: its body was read whole, or
    // is small enough to read and drop.
    template <typename Message>
    void fillHeader(Message& message, int status, const std::vector<std::pair<std::string, std::string>>& headers) {
        message.version(11);
        message.result(static_cast<unsigned>(status));
        for (const auto& [name, value] : headers) message.set(name, value);
        switch (state_.body) {
        case ConnectionState::Body::unclaimed: {
            const auto length = headerParser_ ? headerParser_->content_length() : boost::optional<std::uint64_t>();
            const bool bodyHeldBack = state_.expectsContinue && !state_.continueSent;
            if (bodyHeldBack || !length || *length > kDiscardOnAnswer) state_.keepAlive = false;
            break;
        }
        case ConnectionState::Body::reading:
        case ConnectionState::Body::abandoned: state_.keepAlive = false; break;  // nobody will finish reading it
        case ConnectionState::Body::complete: break;
        }
        message.keep_alive(state_.keepAlive);
    }

    // Over a plain connection only the header goes through Beast; the body goes from the page
    // cache to the socket without passing through this process.
    void sendFileDirect(int status, const std::vector<std::pair<std::string, std::string>>& headers, beast::file opened,
                        std::uint64_t size) {
        auto header = std::make_shared<http::response<http::empty_body>>();
        fillHeader(*header, status, headers);
        header->content_length(size);
        write(std::move(header), [self = self(), file = std::make_shared<beast::file>(std::move(opened)), size] {
            SocketFileSender::start(*self->stream_->plainSocket(), std::move(*file), size, self->core_->config.idleTimeout,
                                    [self](beast::error_code ec) {
                                        if (ec) return self->close();
                                        self->afterAnswer();
                                    });
        });
    }

    // Sends `message`, then goes on with `then`, by default with what follows an answer.
    template <typename Message>
    void write(std::shared_ptr<Message> message, std::function<void()> then = {}) {
        auto serializer = std::make_shared<http::response_serializer<typename Message::body_type>>(*message);
        writeSome(std::move(message), std::move(serializer), std::move(then));
    }

    template <typename Message, typename Serializer>
    void writeSome(std::shared_ptr<Message> message, std::shared_ptr<Serializer> serializer, std::function<void()> then) {
        if (state_.closed) return;
        stream_->expiresAfter(core_->config.idleTimeout);
        http::async_write_some(*stream_, *serializer, [self = self(), message, serializer, then = std::move(then)](beast::error_code ec, std::size_t) mutable {
            if (ec) return self->close();
            if (!serializer->is_done()) return self->writeSome(message, serializer, std::move(then));
            self->stream_->expiresNever();
            if (then) return then();
            self->afterAnswer();
        });
    }

    void afterAnswer() {
        switch (state_.body) {
        case ConnectionState::Body::complete: return state_.keepAlive ? readHeader() : close();
        case ConnectionState::Body::reading: return close();  // never kept alive (see fillHeader)
        case ConnectionState::Body::abandoned: return linger();
        case ConnectionState::Body::unclaimed:
            if (!state_.keepAlive) return linger();
            return discardBody([self = self()] { self->readHeader(); });
        }
    }

    // Closing a socket with unread bytes resets the connection, which can destroy the answer
    // before the client reads it; so stop sending, read for a moment, then close.
    void linger() {
        stream_->shutdown(tcp::socket::shutdown_send);
        stream_->expiresAfter(kLingerTime);
        lingerRead();
    }
    void lingerRead() {
        stream_->readRaw(asio::buffer(chunk_.get(), kReadBufferSize), [self = self()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->lingerRead();
        });
    }

    std::shared_ptr<ServerCore> core_;
    std::unique_ptr<ServerStream> stream_;
    beast::flat_buffer buffer_;
    // Scratch for bytes read only to be dropped: never read back, so never cleared.
    const std::unique_ptr<char[]> chunk_ = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
    QString peerAddress_;
    std::optional<QString> peerFingerprint_;
    ConnectionState state_;
    bool awaitingRequest_ = true;  // the handshake and the first header count as waiting
    std::optional<http::request_parser<http::empty_body>> headerParser_;
    std::optional<http::request_parser<http::string_body>> stringParser_;
    std::optional<http::request_parser<http::buffer_body>> streamParser_;
    QThreadPool* decoders_ = &decodePool();  // where the body being read is decoded
    std::shared_ptr<BodySink> sink_;
    std::function<void(Status)> onStreamDone_;
    std::function<void()> resumeStream_;
    PooledChunk streamChunk_;  // what the streamed body is read into next
};

}  // namespace

void startConnection(const std::shared_ptr<ServerCore>& core, std::unique_ptr<ServerStream> stream) {
    auto connection = std::make_shared<Connection>(core, std::move(stream));
    if (!core->admit(connection)) return connection->close();
    connection->start();
}

}  // namespace qm::httpserver
