#include "core/net/http_server_file_sender.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <cerrno>

#include <sys/sendfile.h>

namespace qm::httpserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

// One turn sends at most this much before the thread serves its other connections: a reader as
// fast as the page cache never fills the socket, and would hold the thread for the whole file.
constexpr std::uint64_t kSendfileTurnBytes = 8 * 1024 * 1024;

}  // namespace

void SocketFileSender::start(asio::ip::tcp::socket& socket, beast::file file, std::uint64_t length,
                             std::chrono::steady_clock::duration idleTimeout, Done done) {
    beast::error_code ec;
    socket.native_non_blocking(true, ec);  // sendfile must return when the socket is full
    if (ec) return done(ec);
    std::make_shared<SocketFileSender>(socket, std::move(file), length, idleTimeout, std::move(done))->sendSome();
}

SocketFileSender::SocketFileSender(asio::ip::tcp::socket& socket, beast::file file, std::uint64_t length,
                                   std::chrono::steady_clock::duration idleTimeout, Done done)
    : socket_(socket),
      file_(std::move(file)),
      length_(length),
      idleTimeout_(idleTimeout),
      idle_(socket.get_executor()),
      done_(std::move(done)) {}

void SocketFileSender::sendSome() {
    std::uint64_t turn = 0;
    while (sent_ < length_) {
        if (turn >= kSendfileTurnBytes) {
            return asio::post(socket_.get_executor(), [self = shared_from_this()] { self->sendSome(); });
        }
        auto offset = static_cast<off_t>(sent_);
        const auto wanted = static_cast<std::size_t>(std::min(length_ - sent_, kSendfileTurnBytes - turn));
        const ssize_t moved = ::sendfile(socket_.native_handle(), file_.native_handle(), &offset, wanted);
        if (moved > 0) {
            sent_ += static_cast<std::uint64_t>(moved);
            turn += static_cast<std::uint64_t>(moved);
        } else if (moved == 0) {
            return finish(beast::http::error::short_read);  // the file shrank after its length went out
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return awaitRoom();
        } else if (errno != EINTR) {
            return finish(beast::error_code(errno, boost::system::system_category()));
        }
    }
    finish({});
}

void SocketFileSender::awaitRoom() {
    const std::uint64_t wait = ++wait_;
    idle_.expires_after(idleTimeout_);
    idle_.async_wait([weak = weak_from_this(), wait](beast::error_code ec) {
        const auto self = weak.lock();
        if (ec || !self || self->wait_ != wait) return;
        self->timedOut_ = true;
        beast::error_code ignored;  // nothing to cancel is as good
        self->socket_.cancel(ignored);
    });
    socket_.async_wait(asio::ip::tcp::socket::wait_write, [self = shared_from_this()](beast::error_code ec) {
        ++self->wait_;  // a time-out already under way belongs to a wait that is over
        self->idle_.cancel();
        if (self->timedOut_) return self->finish(beast::error::timeout);
        if (ec) return self->finish(ec);
        self->sendSome();
    });
}

void SocketFileSender::finish(beast::error_code ec) {
    const Done done = std::move(done_);
    done(ec);
}

}  // namespace qm::httpserver
