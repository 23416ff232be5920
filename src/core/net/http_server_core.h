// What the server's listener, its connections and their exchanges share. Included only by the
// server's own files: Boost.Beast stays out of the rest of the program.
#pragma once

#include "core/foundation/result.h"
#include "core/foundation/thread_bridge.h"
#include "core/net/http_exchange.h"
#include "core/net/http_router.h"
#include "core/net/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace qm::httpserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

QString fromStd(std::string_view text);

// The answers the server gives by itself: 400, 404, 413 and 500.
HttpResponse genericError(int status);

// `onDone` wrapped to run on the thread of `context` (and not at all once `context` is gone).
std::function<void(Status)> onThreadOf(ThreadTarget context, std::function<void(Status)> onDone);

// Runs on a decode thread with the whole body; what it returns runs on the application thread.
using BodyReader = std::function<std::function<void()>(Result<QByteArray>)>;

// Hands a body (or why there is none) to its reader on a thread of `decoders`, so that neither the
// server thread nor the application thread ever decodes it, and what follows to the application.
void deliverBody(const ThreadTarget& context, QThreadPool& decoders, BodyReader onRead, Result<QByteArray> body);

// A connection's operations that an exchange triggers; all run on the server thread and carry
// the number of the request they belong to, so a stale exchange cannot touch a later request.
class ConnectionBase : public std::enable_shared_from_this<ConnectionBase> {
public:
    virtual ~ConnectionBase() = default;
    virtual void close() = 0;
    virtual bool isClosed() const = 0;
    // True until a request's header has arrived whole, and again once its answer is sent.
    virtual bool awaitingRequest() const = 0;
    virtual void abort(std::uint64_t request) = 0;
    virtual void respond(std::uint64_t request, HttpResponse response) = 0;
    virtual void respondFile(std::uint64_t request, int status,
                             std::vector<std::pair<std::string, std::string>> headers, QString path) = 0;
    virtual void readBody(std::uint64_t request, std::uint64_t limit, BodyReader onRead, QThreadPool& decoders) = 0;
    virtual void streamBody(std::uint64_t request, std::shared_ptr<BodySink> sink,
                            std::function<void(Status)> onDone) = 0;
};

// The io_context lives as long as anything may still post to it; after the server stops nothing
// more is posted.
struct ServerCore {
    ServerCore(HttpServerConfig config, std::shared_ptr<const HttpRouter> router, QObject* context);

    // Runs `fn` on the server thread; false once the server has stopped.
    template <typename Fn>
    bool post(Fn&& fn) {
        {
            const std::lock_guard lock(mutex);
            if (!accepting) return false;
            asio::post(ioc, std::forward<Fn>(fn));
        }
        if (config.wakeOwner) config.wakeOwner();
        return true;
    }

    // Keeps `connection` to be closed when the server stops. At the cap the oldest connection
    // waiting for a request makes room; when every one is busy, `connection` is refused (false)
    // and not kept. Server thread only.
    bool admit(const std::shared_ptr<ConnectionBase>& connection);

    const HttpServerConfig config;
    const std::shared_ptr<const HttpRouter> router;
    const ThreadTarget context;
    const std::size_t maxConnections;
    asio::io_context ioc{1};
    std::optional<asio::ssl::context> tls;
    // Only while listening: made, they bring the io_context a reactor, whose system call each
    // pass through the ready work costs an in-memory server more than its work.
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;  // runs while descriptors have run out
    bool acceptPaused = false;            // server thread only
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> idle;
    std::list<std::weak_ptr<ConnectionBase>> connections;  // oldest first; server thread only
    std::mutex mutex;
    bool accepting = true;
};

}  // namespace qm::httpserver
