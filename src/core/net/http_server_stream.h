// The byte stream under one server connection: plain TCP, TLS over TCP, or memory (tests and fuzz
// targets). Included only by the server's own files.
//
// Beast's HTTP operations are templates on the stream and on every handler and buffer type that
// passes through them; over TLS each of them also drags in the whole TLS read and write machinery.
// Behind this one stream type, with handlers and buffers erased at its edge, they are compiled
// once for all kinds of connection, and the TLS machinery once for all operations.
#pragma once

#include "core/net/erased_io.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <memory>

namespace boost::asio::ssl {
class context;
}

namespace qm::httpserver {


// Beast's operations read and write through async_read_some and async_write_some (decrypted, over
// TLS), which land in readSome and writeSome.
class ServerStream : public ErasedAsyncStream<ServerStream> {
public:
    using executor_type = boost::asio::any_io_executor;
    using DoneHandler = ErasedHandler<boost::beast::error_code>;

    virtual ~ServerStream() = default;

    virtual executor_type get_executor() = 0;

    // The TLS session, or null on a connection without TLS.
    virtual SSL* tlsSession() { return nullptr; }
    // TLS only: the server's side of the handshake.
    virtual void handshake(DoneHandler) {}

    // The TCP socket itself on a plain connection, for what goes around the stream (waiting for
    // bytes, sending files); null on TLS and memory connections.
    virtual boost::asio::ip::tcp::socket* plainSocket() { return nullptr; }

    virtual boost::asio::ip::tcp::endpoint remoteEndpoint(boost::beast::error_code& ec) const = 0;
    // A pending operation that outlasts this fails with a time-out and closes the stream.
    virtual void expiresAfter(std::chrono::steady_clock::duration timeout) = 0;
    virtual void expiresNever() = 0;
    // Errors are ignored: a peer that is gone already is what these are for.
    virtual void shutdown(boost::asio::ip::tcp::socket::shutdown_type what) = 0;
    virtual void close() = 0;
    // Reads what arrives below any TLS, to drain a connection before closing it.
    virtual void readRaw(boost::asio::mutable_buffer buffer, IoHandler handler) = 0;

protected:
    friend ErasedAsyncStream;

    virtual void readSome(const BufferList<boost::asio::mutable_buffer>& buffers, IoHandler handler) = 0;
    virtual void writeSome(const BufferList<boost::asio::const_buffer>& buffers, IoHandler handler) = 0;
};

std::unique_ptr<ServerStream> plainServerStream(boost::asio::ip::tcp::socket socket);
std::unique_ptr<ServerStream> tlsServerStream(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls);

}  // namespace qm::httpserver
