#include "core/net/http_server_memory_stream.h"

#include "core/net/http_server_connection.h"

#include <boost/beast/_experimental/test/stream.hpp>

#include <algorithm>
#include <atomic>
#include <string>

namespace qm {

using namespace httpserver;

struct HttpMemoryConnection::Pipe {
    Pipe(asio::io_context& ioc, tcp::endpoint peer, std::function<void()> onClosed)
        : client(ioc), peer(std::move(peer)), onClosed(std::move(onClosed)) {}
    beast::test::stream client;
    const tcp::endpoint peer;
    const std::function<void()> onClosed;
    std::string received;  // complete once `closed` is set
    std::atomic<bool> closed{false};
};

bool HttpMemoryConnection::closed() const { return pipe_->closed.load(); }

QByteArray HttpMemoryConnection::received() const {
    if (!closed()) return {};
    return QByteArray(pipe_->received.data(), static_cast<qsizetype>(pipe_->received.size()));
}

namespace {

// The server's end of an in-memory connection: there is no socket, so time-outs and half-closing
// do nothing.
class MemoryStream final : public ServerStream {
public:
    explicit MemoryStream(std::shared_ptr<HttpMemoryConnection::Pipe> pipe)
        : stream_(pipe->client.get_executor()), pipe_(std::move(pipe)) {
        stream_.connect(pipe_->client);
    }

    beast::test::stream& stream() { return stream_; }

    executor_type get_executor() override { return stream_.get_executor(); }
    tcp::endpoint remoteEndpoint(beast::error_code&) const override { return pipe_->peer; }
    void expiresAfter(std::chrono::steady_clock::duration) override {}
    void expiresNever() override {}
    void shutdown(tcp::socket::shutdown_type) override {}
    void close() override {
        if (pipe_->closed) return;
        pipe_->received = std::string(pipe_->client.str());
        stream_.close();
        pipe_->closed = true;
        if (pipe_->onClosed) pipe_->onClosed();
    }
    void readRaw(asio::mutable_buffer buffer, IoHandler handler) override {
        stream_.async_read_some(buffer, std::move(handler));
    }

private:
    void readSome(const BufferList<asio::mutable_buffer>& buffers, IoHandler handler) override {
        stream_.async_read_some(buffers, std::move(handler));
    }
    void writeSome(const BufferList<asio::const_buffer>& buffers, IoHandler handler) override {
        stream_.async_write_some(buffers, std::move(handler));
    }

    beast::test::stream stream_;
    std::shared_ptr<HttpMemoryConnection::Pipe> pipe_;
};

}  // namespace

std::shared_ptr<const HttpMemoryConnection> connectInMemory(HttpServer& server, const QByteArray& bytes,
                                                            const QString& peerAddress, std::size_t readSize,
                                                            std::function<void()> onClosed) {
    const std::shared_ptr<ServerCore>& core = server.core();
    beast::error_code ec;
    const auto address = asio::ip::make_address(peerAddress.toStdString(), ec);
    auto pipe = std::make_shared<HttpMemoryConnection::Pipe>(core->ioc, tcp::endpoint(ec ? asio::ip::address() : address, 0),
                                                               std::move(onClosed));
    const bool posted = core->post([core, pipe, input = std::string(bytes.constData(), bytes.size()), readSize] {
        auto stream = std::make_unique<MemoryStream>(pipe);
        stream->stream().read_size(std::max<std::size_t>(readSize, 1));
        stream->stream().append(input);
        stream->stream().close_remote();  // the client has said everything
        startConnection(core, std::move(stream));
    });
    if (!posted) pipe->closed = true;  // closed before the caller can wait for it
    return std::make_shared<HttpMemoryConnection>(std::move(pipe));
}

}  // namespace qm
