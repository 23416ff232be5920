// The TLS connection under a WebSocket (the client's and the stand-in relay's). Included only by
// those two files: Beast stays out of the rest of the program.
#pragma once

#include "core/net/erased_io.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <concepts>
#include <cstddef>
#include <utility>

namespace qm {

// The TLS connection under a WebSocket, with its handlers and buffers erased: the WebSocket's
// reads, writes, pings and close frames then share one compiled TLS read and one TLS write.
class WebSocketTlsLayer : public ErasedAsyncStream<WebSocketTlsLayer> {
public:
    using executor_type = boost::asio::any_io_executor;

    // Takes what the TLS stream is made of: an io_context or a connected socket, and the TLS context.
    template <typename... Args>
        requires std::constructible_from<boost::asio::ssl::stream<boost::beast::tcp_stream>, Args...>
    explicit WebSocketTlsLayer(Args&&... args) : stream_(std::forward<Args>(args)...) {}

    executor_type get_executor() { return stream_.get_executor(); }

    // The TLS close and then the TCP one, as for any TLS stream under a WebSocket.
    void tearDown(boost::beast::role_type role, ErasedHandler<boost::beast::error_code> handler) {
        using boost::beast::websocket::async_teardown;  // the TLS overload is found beside the stream
        async_teardown(role, stream_, std::move(handler));
    }

    boost::asio::ssl::stream<boost::beast::tcp_stream>& tls() { return stream_; }
    boost::beast::tcp_stream& tcp() { return boost::beast::get_lowest_layer(stream_); }

private:
    friend ErasedAsyncStream;

    void readSome(const BufferList<boost::asio::mutable_buffer>& buffers, IoHandler handler) {
        stream_.async_read_some(buffers, std::move(handler));
    }
    void writeSome(const BufferList<boost::asio::const_buffer>& buffers, IoHandler handler) {
        stream_.async_write_some(buffers, std::move(handler));
    }

    boost::asio::ssl::stream<boost::beast::tcp_stream> stream_;
};

// What the WebSocket stream calls to end the connection under it.
template <typename Handler>
void async_teardown(boost::beast::role_type role, WebSocketTlsLayer& connection, Handler&& handler) {
    connection.tearDown(role, std::forward<Handler>(handler));
}
inline void beast_close_socket(WebSocketTlsLayer& connection) { connection.tcp().close(); }

}  // namespace qm
