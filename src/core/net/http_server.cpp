// The listener: binds, accepts and hands each connection to its own `Connection`.
#include "core/net/http_server.h"

#include "core/foundation/logger.h"
#include "core/net/http_server_connection.h"
#include "core/net/http_server_core.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/verify_context.hpp>

#include <openssl/ssl.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace qm {

using namespace httpserver;

namespace {

const Logger httpServerLog(QStringLiteral("HttpServer"));

// Sockets stay out of child processes: a child started while the server runs would otherwise
// keep the port bound after a stop, and a restart on the same port would fail.
bool keepFromChildren(int descriptor) { return ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0; }

// How long the listener rests when the process or system is out of descriptors or memory: the
// waiting connection would fail again at once, and retrying without a rest spins a CPU until
// something is freed.
constexpr auto kAcceptPause = std::chrono::milliseconds(200);

bool outOfResources(const beast::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

void accept(const std::shared_ptr<ServerCore>& core);

void pauseAccepting(const std::shared_ptr<ServerCore>& core, const beast::error_code& ec) {
    if (!core->acceptPaused) httpServerLog.warning(QStringLiteral("New connections wait"), fromStd(ec.message()));
    core->acceptPaused = true;
    core->acceptPause->expires_after(kAcceptPause);
    core->acceptPause->async_wait([weak = std::weak_ptr<ServerCore>(core)](beast::error_code waited) {
        const auto core = weak.lock();
        if (core && !waited && core->acceptor->is_open()) accept(core);
    });
}

void serve(const std::shared_ptr<ServerCore>& core, tcp::socket socket) {
    if (!keepFromChildren(socket.native_handle()))
        httpServerLog.warning(QStringLiteral("A connection stays open in child processes"), QString::fromLocal8Bit(std::strerror(errno)));
    beast::error_code noDelay;
    // Without it small answers wait for the client's acknowledgement: slower, not wrong.
    socket.set_option(tcp::no_delay(true), noDelay);
    if (noDelay) httpServerLog.fine(QStringLiteral("Could not turn off send delays: ") + fromStd(noDelay.message()));
    if (core->tls) startConnection(core, tlsServerStream(std::move(socket), *core->tls));
    else startConnection(core, plainServerStream(std::move(socket)));
}

void accept(const std::shared_ptr<ServerCore>& core) {
    // The pending accept keeps only a weak hold: the io_context must not own what owns it.
    std::weak_ptr<ServerCore> weak = core;
    core->acceptor->async_accept([weak](beast::error_code ec, tcp::socket socket) {
        const auto core = weak.lock();
        if (!core || ec == asio::error::operation_aborted || !core->acceptor->is_open()) return;
        if (outOfResources(ec)) return pauseAccepting(core, ec);
        if (core->acceptPaused) {
            core->acceptPaused = false;
            httpServerLog.info(QStringLiteral("Connections are accepted again"));
        }
        if (!ec) serve(core, std::move(socket));  // otherwise only that connection failed
        accept(core);
    });
}

Status configureTls(ServerCore& core, const TlsIdentityPem& identity, bool requestClientCertificate) {
    namespace ssl = asio::ssl;
    try {
        auto& tls = core.tls.emplace(ssl::context::tls_server);
        tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        tls.use_certificate_chain(asio::buffer(identity.certificatePem.constData(),
                                               static_cast<std::size_t>(identity.certificatePem.size())));
        tls.use_private_key(asio::buffer(identity.privateKeyPem.constData(),
                                         static_cast<std::size_t>(identity.privateKeyPem.size())),
                            ssl::context::pem);
        if (SSL_CTX_check_private_key(tls.native_handle()) != 1)
            return Error{QStringLiteral("The TLS private key does not match the certificate")};
        if (requestClientCertificate) {
            // Any certificate is taken: peers use self-signed ones and are told apart by fingerprint.
            tls.set_verify_mode(ssl::verify_peer);
            tls.set_verify_callback([](bool, ssl::verify_context&) { return true; });
            static constexpr unsigned char kSessionContext[] = "quillmoss";
            if (SSL_CTX_set_session_id_context(tls.native_handle(), kSessionContext, sizeof kSessionContext - 1) != 1)
                return Error{QStringLiteral("TLS sessions cannot be resumed with client certificates")};
        }
    } catch (const std::exception& error) {
        return Error{QStringLiteral("Unusable TLS identity: ") + QString::fromUtf8(error.what())};
    }
    return {};
}

// Opens, binds and listens; the port it is bound to.
Result<quint16> listen(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    beast::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec && !keepFromChildren(acceptor.native_handle())) ec = beast::error_code(errno, boost::system::system_category());
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    tcp::endpoint bound;
    if (!ec) bound = acceptor.local_endpoint(ec);
    if (ec) return Error{fromStd(ec.message())};
    return bound.port();
}

}  // namespace

struct HttpServer::Impl {
    std::shared_ptr<ServerCore> core;
    std::thread thread;
    quint16 port = 0;
    bool stopped = false;
};

Result<std::unique_ptr<HttpServer>> HttpServer::start(const HttpServerConfig& config,
                                                      std::shared_ptr<const HttpRouter> router,
                                                      QObject* handlerContext) {
    if (config.wakeOwner && config.listen)
        return Error{QStringLiteral("A server without a thread of its own serves only in-memory connections")};
    auto core = std::make_shared<ServerCore>(config, std::move(router), handlerContext);
    if (config.tls) {
        if (const Status status = configureTls(*core, *config.tls, config.requestClientCertificate); !status)
            return status.error();
    }
    beast::error_code ec;
    const auto address = asio::ip::make_address(config.address.toStdString(), ec);
    if (ec) return Error{QStringLiteral("Invalid listen address %1").arg(config.address)};

    auto impl = std::make_unique<Impl>();
    impl->core = core;
    if (config.listen) {
        core->acceptor.emplace(core->ioc);
        core->acceptPause.emplace(core->ioc);
        const Result<quint16> port = listen(*core->acceptor, tcp::endpoint(address, config.port));
        if (!port)
            return Error{QStringLiteral("Could not listen on %1:%2: %3").arg(config.address).arg(config.port).arg(port.error().message)};
        impl->port = *port;
        accept(core);
    } else {
        impl->port = config.port;
        core->idle.emplace(core->ioc.get_executor());  // no pending accept keeps the thread running
    }
    if (config.wakeOwner) return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
    impl->thread = std::thread([core] {
        ::pthread_setname_np(::pthread_self(), "http-server");  // for profilers and the benchmarks
        // Files go out with sendfile, which raises SIGPIPE towards a peer that has closed; blocked
        // on this thread, it leaves only the failed send, which ends that connection.
        sigset_t brokenPipe;
        ::sigemptyset(&brokenPipe);
        ::sigaddset(&brokenPipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
        core->ioc.run();
    });
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() { stop(); }

quint16 HttpServer::port() const { return impl_->port; }

bool HttpServer::https() const { return impl_->core->tls.has_value(); }

const std::shared_ptr<httpserver::ServerCore>& HttpServer::core() const { return impl_->core; }

void HttpServer::stop() {
    if (impl_->stopped) return;
    impl_->stopped = true;
    auto core = impl_->core;
    {
        // Queued before new posts are refused, so it runs before the thread can end.
        const std::lock_guard lock(core->mutex);
        asio::post(core->ioc, [core] {
            beast::error_code ignored;  // closing is all that is left to do with it
            if (core->acceptor) core->acceptor->close(ignored);
            if (core->acceptPause) core->acceptPause->cancel();
            core->idle.reset();
            for (const auto& weak : core->connections)
                if (auto connection = weak.lock()) connection->close();
            core->connections.clear();
        });
        core->accepting = false;
    }
    if (impl_->thread.joinable()) impl_->thread.join();
    else core->ioc.poll();  // no thread: closing runs here, on the owner's thread
}

std::size_t HttpServer::runReadyWork() { return impl_->core->ioc.poll(); }

}  // namespace qm
