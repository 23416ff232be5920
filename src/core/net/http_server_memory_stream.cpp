/*
 * Plays a client without a network: connectInMemory gives the server a stream preloaded with the
 * client's bytes and returns the client's view of the connection. The two ends share a Pipe.
 * Output gathers in the stream on the server thread and moves to the pipe at close, which is when
 * the client can read it.
 */
#include "core/net/http_server_memory_stream.h"

#include "core/net/http_server_connection.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>

namespace qm {

using namespace httpserver;

struct HttpMemoryConnection::Pipe {
    Pipe(tcp::endpoint peer, std::function<void()> onClosed) : peer(std::move(peer)), onClosed(std::move(onClosed)) {}
    const tcp::endpoint peer;
    const std::function<void()> onClosed;
    std::string received;  // complete once `closed` is set
    std::atomic<bool> closed{false};
};

bool HttpMemoryConnection::closed() const { return pipe_->closed.load(); }

QByteArray HttpMemoryConnection::received() const {
    // Until closed is set the server thread may still be filling the string, so it is left alone.
    if (!closed()) return {};
    return QByteArray(pipe_->received.data(), static_cast<qsizetype>(pipe_->received.size()));
}

namespace {

// The server's end of an in-memory connection whose client has sent everything at once and ended
// its side: reads take at most `readSize` bytes of it each, then find its end; writes are kept for
// the client. There is no socket, so time-outs and half-closing do nothing. Every operation
// completes later, on the server's executor, as a socket's would.
class MemoryStream final : public ServerStream {
public:
    MemoryStream(executor_type executor, std::shared_ptr<HttpMemoryConnection::Pipe> pipe, std::string input,
                 std::size_t readSize)
        : executor_(std::move(executor)), pipe_(std::move(pipe)), input_(std::move(input)), readSize_(readSize) {}

    executor_type get_executor() override { return executor_; }
    tcp::endpoint remoteEndpoint(beast::error_code&) const override { return pipe_->peer; }
    void expiresAfter(std::chrono::steady_clock::duration) override {}
    void expiresNever() override {}
    void shutdown(tcp::socket::shutdown_type) override {}
    void close() override {
        // A second close must not overwrite received with the emptied written_, nor run onClosed
        // again.
        if (closed_) return;
        closed_ = true;
        // Order matters: the output is in place before the atomic flag lets other threads read it,
        // and onClosed comes last so that whoever it wakes finds both done.
        pipe_->received = std::move(written_);
        pipe_->closed = true;
        if (pipe_->onClosed) pipe_->onClosed();
    }
    void readRaw(asio::mutable_buffer buffer, IoHandler handler) override {
        // There is no TLS layer, so raw and ordinary reads draw on the same bytes and position.
        read(std::array<asio::mutable_buffer, 1>{buffer}, std::move(handler));
    }

private:
    void readSome(const BufferList<asio::mutable_buffer>& buffers, IoHandler handler) override {
        read(buffers, std::move(handler));
    }
    void writeSome(const BufferList<asio::const_buffer>& buffers, IoHandler handler) override {
        // The output has already gone to the pipe, so a late write could not reach the client.
        if (closed_) return complete(std::move(handler), asio::error::connection_reset, 0);
        std::size_t size = 0;
        for (const asio::const_buffer& buffer : buffers) {
            written_.append(static_cast<const char*>(buffer.data()), buffer.size());
            size += buffer.size();
        }
        complete(std::move(handler), {}, size);
    }

    template <typename Buffers>
    void read(const Buffers& buffers, IoHandler handler) {
        if (closed_) return complete(std::move(handler), asio::error::operation_aborted, 0);
        // Tested before the end of input, so that an empty read succeeds there instead of
        // reporting eof.
        if (asio::buffer_size(buffers) == 0) return complete(std::move(handler), {}, 0);
        const std::size_t left = input_.size() - readFrom_;
        if (left == 0) return complete(std::move(handler), asio::error::eof, 0);
        // The smallest of buffer space, bytes left and readSize_ decides: 10 bytes with a
        // readSize_ of 4 and a roomy buffer arrive as 4, 4 and 2, then eof.
        const std::size_t size = asio::buffer_copy(buffers, asio::buffer(input_.data() + readFrom_, std::min(left, readSize_)));
        readFrom_ += size;
        complete(std::move(handler), {}, size);
    }

    // Posted, never called inline, so a handler that starts the next read or write does not nest
    // inside the last one. The job captures nothing of the stream, which may be gone by then.
    void complete(IoHandler handler, beast::error_code ec, std::size_t size) {
        asio::post(executor_, [handler = std::move(handler), ec, size]() mutable { handler(ec, size); });
    }

    executor_type executor_;
    std::shared_ptr<HttpMemoryConnection::Pipe> pipe_;
    const std::string input_;
    const std::size_t readSize_;
    std::size_t readFrom_ = 0;
    std::string written_;
    bool closed_ = false;
};

}  // namespace

// If the server has already stopped, onClosed does not run, so a caller has to check closed()
// before sleeping on it.
std::shared_ptr<const HttpMemoryConnection> connectInMemory(HttpServer& server, const QByteArray& bytes,
                                                            const QString& peerAddress, std::size_t readSize,
                                                            std::function<void()> onClosed) {
    const std::shared_ptr<ServerCore>& core = server.core();
    beast::error_code ec;
    const auto address = asio::ip::make_address(peerAddress.toStdString(), ec);
    // An address that does not parse becomes the unspecified one; the port is 0 either way.
    auto pipe = std::make_shared<HttpMemoryConnection::Pipe>(tcp::endpoint(ec ? asio::ip::address() : address, 0), std::move(onClosed));
    const bool posted = core->post([core, pipe, input = std::string(bytes.constData(), bytes.size()), readSize]() mutable {
        // With a readSize of 0 each read would copy nothing and the end of the input would never
        // come, hence at least 1.
        startConnection(core, std::make_unique<MemoryStream>(core->ioc.get_executor(), pipe, std::move(input),
                                                             std::max<std::size_t>(readSize, 1)));
    });
    if (!posted) pipe->closed = true;  // closed before the caller can wait for it
    return std::make_shared<HttpMemoryConnection>(std::move(pipe));
}

}  // namespace qm
