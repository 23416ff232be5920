#pragma once

#include "core/foundation/result.h"
#include "core/net/http_router.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

namespace httpserver {
struct ServerCore;
}

struct TlsIdentityPem {
    QByteArray privateKeyPem;
    QByteArray certificatePem;
};

struct HttpServerConfig {
    QString address = QStringLiteral("0.0.0.0");
    quint16 port = 0;                   // 0 lets the system choose (tests)
    std::optional<TlsIdentityPem> tls;  // absent: plain HTTP
    // Ask clients for a certificate without requiring one, so a peer can prove its identity while
    // browsers without one are served as before.
    bool requestClientCertificate = false;
    // How long a connection may stay silent while the server waits for body bytes or its answer
    // is taken.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    // How long a connection may stay open without a whole request header (before the first one
    // and between requests): an idle connection holds a descriptor for nothing.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(10)};
    // The most connections open at once; absent: half the open-file limit at the start (every
    // connection may have a file open beside its socket), at most `kMostConnections`. At the cap
    // a new connection closes the oldest one waiting for a request, or is refused when none is.
    std::optional<std::size_t> maxConnections;
    static constexpr std::size_t kMostConnections = 1000;
    // False: nothing is bound and requests arrive only over in-memory connections (tests, fuzzing).
    bool listen = true;
    // Absent: the server runs on a thread of its own. Given: it has none, and its work runs only
    // inside `runReadyWork` on its owner's thread; this is called whenever work is handed to the
    // server, from any thread, so that the owner wakes up to run it. Only for in-memory serving,
    // where handing each step to another thread would cost more than the step (fuzzing).
    std::function<void()> wakeOwner;
};

// An HTTP/1.1 server on a thread of its own (unless told otherwise, see `wakeOwner`). Requests are
// matched on that thread and handed to their handler on the thread of `handlerContext`; bodies are
// read and written on the server thread, so a slow client or disk never stalls the application
// thread or other clients.
class HttpServer {
public:
    // Binds and starts serving; fails when the address cannot be bound or the TLS identity is
    // unusable.
    static Result<std::unique_ptr<HttpServer>> start(const HttpServerConfig& config,
                                                     std::shared_ptr<const HttpRouter> router,
                                                     QObject* handlerContext);
    ~HttpServer();

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    quint16 port() const;
    bool https() const;

    // What connections made in the process (tests, fuzzing) join the server through.
    const std::shared_ptr<httpserver::ServerCore>& core() const;

    // Runs the work that is ready and returns how many steps ran. Only for a server without a
    // thread of its own (`wakeOwner`), and only on its owner's thread.
    std::size_t runReadyWork();

    // Closes the listener and every connection at once (requests in progress are cut off) and
    // waits for the server thread to end. Idempotent.
    void stop();

    struct Impl;

private:
    explicit HttpServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
