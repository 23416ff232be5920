#include "core/net/http_server_memory_stream.h"

#include "core/net/http_server_connection.h"

#include <boost/beast/_experimental/test/stream.hpp>

#include <algorithm>
#include <atomic>
#include <string>

namespace qm {

using namespace httpserver;

struct HttpMemoryConnection::Pipe {
    Pipe(asio::io_context& ioc, tcp::endpoint peer) : client(ioc), peer(std::move(peer)) {}
    beast::test::stream client;
    const tcp::endpoint peer;
    std::string received;  // complete once `closed` is set
    std::atomic<bool> closed{false};
};

bool HttpMemoryConnection::closed() const { return pipe_->closed.load(); }

QByteArray HttpMemoryConnection::received() const {
    if (!closed()) return {};
    return QByteArray(pipe_->received.data(), static_cast<qsizetype>(pipe_->received.size()));
}

namespace {

// The server's end of an in-memory connection, offering what a connection asks of a TCP stream:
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

}  // namespace

std::shared_ptr<const HttpMemoryConnection> connectInMemory(HttpServer& server, const QByteArray& bytes,
                                                            const QString& peerAddress, std::size_t readSize) {
    const std::shared_ptr<ServerCore>& core = server.core();
    beast::error_code ec;
    const auto address = asio::ip::make_address(peerAddress.toStdString(), ec);
    auto pipe = std::make_shared<HttpMemoryConnection::Pipe>(core->ioc, tcp::endpoint(ec ? asio::ip::address() : address, 0));
    const bool posted = core->post([core, pipe, input = std::string(bytes.constData(), bytes.size()), readSize] {
        MemoryStream stream(pipe);
        stream.read_size(std::max<std::size_t>(readSize, 1));
        stream.append(input);
        stream.close_remote();  // the client has said everything
        startConnection(core, std::move(stream));
    });
    if (!posted) pipe->closed = true;
    return std::make_shared<HttpMemoryConnection>(std::move(pipe));
}

}  // namespace qm
