// Sends a file's bytes to a plain TCP connection straight from the page cache. Included only by
// the server's own files.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/file.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qm::httpserver {

// Moves `length` bytes of an open file, from its start, to a socket with sendfile: no copy into
// this process and no read per piece, which a download over a plain connection is limited by
// otherwise. Waits whenever the socket's send buffer is full, for at most `idleTimeout` each time.
// `done` hears of the end: success, a file that grew shorter than `length` (`short_read`), a peer
// that is gone, a time-out, or a socket closed meanwhile (`operation_aborted`).
//
// Runs on the socket's thread, which must block SIGPIPE (the server thread does): sendfile cannot
// be told not to raise it for a peer that has closed.
class SocketFileSender : public std::enable_shared_from_this<SocketFileSender> {
public:
    using Done = std::function<void(boost::beast::error_code)>;

    // The socket outlives the sending: `done` is where its owner lets go of it.
    static void start(boost::asio::ip::tcp::socket& socket, boost::beast::file file, std::uint64_t length,
                      std::chrono::steady_clock::duration idleTimeout, Done done);

    SocketFileSender(boost::asio::ip::tcp::socket& socket, boost::beast::file file, std::uint64_t length,
                     std::chrono::steady_clock::duration idleTimeout, Done done);

private:
    void sendSome();
    void awaitRoom();
    void finish(boost::beast::error_code ec);

    boost::asio::ip::tcp::socket& socket_;
    boost::beast::file file_;
    std::uint64_t sent_ = 0;
    std::uint64_t length_;
    std::chrono::steady_clock::duration idleTimeout_;
    boost::asio::steady_timer idle_;
    std::uint64_t wait_ = 0;  // the number of the current wait for room; the time-out belongs to it
    bool timedOut_ = false;
    Done done_;
};

}  // namespace qm::httpserver
