// The server's plain and TLS connections over TCP, each with its read and write time-outs.
#include "core/net/http_server_stream.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace qm::httpserver {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A connection's time-out: one timer, armed for the deadline and moved on only when it fires.
// Beast's own time-out arms and cancels a timer around every read and every write, which costs a
// system call and two handler runs each, several per small request. A time-out closes the
// connection, and the reads and writes it ends fail with Beast's time-out error, as with Beast's.
class Deadline : public std::enable_shared_from_this<Deadline> {
public:
    Deadline(const asio::any_io_executor& executor, std::function<void()> onExpiry)
        : timer_(executor), onExpiry_(std::move(onExpiry)) {}

    void expiresAfter(Clock::duration timeout) {
        if (stopped_) return;
        deadline_ = Clock::now() + timeout;
        if (!armed_ || deadline_ < armedFor_) arm();
    }
    void expiresNever() { deadline_ = Clock::time_point::max(); }
    // The connection is closed or gone: the timer never fires again, even if it is due already.
    void stop() {
        stopped_ = true;
        timer_.cancel();
    }

    // `ec`, or the time-out that ended the operation.
    beast::error_code outcome(beast::error_code ec) const { return ec && expired_ ? beast::error::timeout : ec; }

private:
    void arm() {
        armed_ = true;
        armedFor_ = deadline_;
        timer_.expires_at(deadline_);
        timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            const auto self = weak.lock();
            if (ec || !self) return;  // moved to an earlier deadline, or stopped
            self->onTimer();
        });
    }

    void onTimer() {
        armed_ = false;
        if (stopped_ || deadline_ == Clock::time_point::max()) return;
        if (Clock::now() < deadline_) return arm();
        expired_ = true;
        onExpiry_();
    }

    asio::steady_timer timer_;
    const std::function<void()> onExpiry_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::time_point armedFor_;
    bool armed_ = false;
    bool expired_ = false;
    bool stopped_ = false;
};

// What plain and TLS connections share: the TCP layer. `Stream` is what Beast reads and writes.
template <typename Stream>
class SocketStream : public ServerStream {
public:
    template <typename... Args>
    explicit SocketStream(Args&&... args)
        : stream_(std::forward<Args>(args)...),
          deadline_(std::make_shared<Deadline>(stream_.get_executor(), [this] { tcpLayer().close(); })) {}
    ~SocketStream() override { deadline_->stop(); }

    executor_type get_executor() override { return stream_.get_executor(); }

    tcp::endpoint remoteEndpoint(beast::error_code& ec) const override {
        return beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    }
    void expiresAfter(Clock::duration timeout) override { deadline_->expiresAfter(timeout); }
    void expiresNever() override { deadline_->expiresNever(); }
    void shutdown(tcp::socket::shutdown_type what) override {
        beast::error_code ignored;
        tcpLayer().socket().shutdown(what, ignored);
    }
    void close() override {
        deadline_->stop();
        tcpLayer().close();
    }
    void readRaw(asio::mutable_buffer buffer, IoHandler handler) override {
        tcpLayer().async_read_some(buffer, timed(std::move(handler)));
    }

protected:
    void readSome(const BufferList<asio::mutable_buffer>& buffers, IoHandler handler) override {
        stream_.async_read_some(buffers, timed(std::move(handler)));
    }
    void writeSome(const BufferList<asio::const_buffer>& buffers, IoHandler handler) override {
        stream_.async_write_some(buffers, timed(std::move(handler)));
    }

    beast::tcp_stream& tcpLayer() { return beast::get_lowest_layer(stream_); }

    // `handler`, told of a time-out that ended its operation as such.
    IoHandler timed(IoHandler handler) const {
        return [deadline = deadline_, handler = std::move(handler)](beast::error_code ec, std::size_t n) mutable {
            handler(deadline->outcome(ec), n);
        };
    }

    Stream stream_;
    const std::shared_ptr<Deadline> deadline_;
};

class PlainStream final : public SocketStream<beast::tcp_stream> {
public:
    explicit PlainStream(tcp::socket socket) : SocketStream(std::move(socket)) {}

    tcp::socket* plainSocket() override { return &stream_.socket(); }
};

class TlsStream final : public SocketStream<beast::ssl_stream<beast::tcp_stream>> {
public:
    TlsStream(tcp::socket socket, asio::ssl::context& tls) : SocketStream(std::move(socket), tls) {}

    SSL* tlsSession() override { return stream_.native_handle(); }
    void handshake(DoneHandler handler) override {
        stream_.async_handshake(asio::ssl::stream_base::server, std::move(handler));
    }
};

}  // namespace

std::unique_ptr<ServerStream> plainServerStream(tcp::socket socket) {
    return std::make_unique<PlainStream>(std::move(socket));
}

std::unique_ptr<ServerStream> tlsServerStream(tcp::socket socket, asio::ssl::context& tls) {
    return std::make_unique<TlsStream>(std::move(socket), tls);
}

}  // namespace qm::httpserver
