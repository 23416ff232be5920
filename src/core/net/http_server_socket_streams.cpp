// The server's plain and TLS connections over TCP, each with its read and write time-outs.
#include "core/net/http_server_stream.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace qm::httpserver {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// What plain and TLS connections share: the TCP layer. `Stream` is what Beast reads and writes.
template <typename Stream>
class SocketStream : public ServerStream {
public:
    template <typename... Args>
    explicit SocketStream(Args&&... args) : stream_(std::forward<Args>(args)...) {}

    executor_type get_executor() override { return stream_.get_executor(); }

    tcp::endpoint remoteEndpoint(beast::error_code& ec) const override {
        return beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    }
    void expiresAfter(std::chrono::steady_clock::duration timeout) override { tcpLayer().expires_after(timeout); }
    void expiresNever() override { tcpLayer().expires_never(); }
    void shutdown(tcp::socket::shutdown_type what) override {
        beast::error_code ignored;
        tcpLayer().socket().shutdown(what, ignored);
    }
    void close() override { tcpLayer().close(); }
    void readRaw(asio::mutable_buffer buffer, IoHandler handler) override {
        tcpLayer().async_read_some(buffer, std::move(handler));
    }

protected:
    void readSome(const BufferList<asio::mutable_buffer>& buffers, IoHandler handler) override {
        stream_.async_read_some(buffers, std::move(handler));
    }
    void writeSome(const BufferList<asio::const_buffer>& buffers, IoHandler handler) override {
        stream_.async_write_some(buffers, std::move(handler));
    }

    beast::tcp_stream& tcpLayer() { return beast::get_lowest_layer(stream_); }

    Stream stream_;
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
