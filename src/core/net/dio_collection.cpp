/*
 * Builds the HTTP clients for LAN peers and for the backend, and replaces the whole set whenever
 * the TLS identity changes. Identity, engine and log sink go through one builder function, which
 * the provider calls once at construction and again on each change. The engine is created once and
 * handed to every client of every set.
 */
#include "core/net/dio_collection.h"

namespace qm {

std::shared_ptr<const HttpClient> createDio(const RequestBounds& bounds, const StoredSecurityContext& identity,
                                            std::shared_ptr<CurlEngine> engine, HttpLogSink httpLog) {
    HttpClientConfig config{
        .name = QStringLiteral("lan-%1ms").arg(bounds.connect.value().count()),
        .bounds = bounds,
        .tls = TlsSettings{identity.certificate.toUtf8(), identity.privateKey.toUtf8(), /*verifyPeer=*/false, {}},
        .bypassProxy = true,
    };
    config.httpLog = std::move(httpLog);
    return std::make_shared<const HttpClient>(std::move(config), std::move(engine));
}

HttpClientConfig backendClientConfig(const BackendClientSetup& backend, const RequestBounds& bounds) {
    HttpClientConfig config{.name = QStringLiteral("backend"), .bounds = bounds};
    config.baseUrl = backend.baseUrl;
    config.defaultHeaders = {{"tenant-id", "1"}};
    config.interceptor = backend.interceptor;
    config.tls.trustedCaPem = backend.trustedCaPem;
    return config;
}

DioCollection buildDioCollection(const StoredSecurityContext& identity, std::shared_ptr<CurlEngine> engine,
                                 HttpLogSink httpLog, const BackendClientSetup& backend) {
    DioCollection collection;
    collection.discoveryClient = createDio(dio_bounds::discovery, identity, engine);
    // Only this call passes the sink on; the other LAN clients get the empty default. Moving it is
    // fine because nothing below uses it.
    collection.transferClient = createDio(dio_bounds::transfer, identity, engine, std::move(httpLog));
    collection.messageClient = createDio(dio_bounds::message, identity, engine);
    collection.backendClient = std::make_shared<const HttpClient>(backendClientConfig(backend), engine);
    collection.probeClient = createDio(dio_bounds::probe, identity, engine);
    return collection;
}

DioProvider::DioProvider(const Notifier<StoredSecurityContext>& security, HttpLogSink httpLog,
                         BackendClientSetup backend, QObject* parent)
    : QObject(parent),
      engine_(CurlEngine::create(QStringLiteral("dio"))),
      httpLog_(std::move(httpLog)),
      backend_(std::move(backend)) {
    // Runs before the watch, so `collection()` is filled when the constructor returns; this first
    // build emits no `rebuilt`.
    build(security.state());
    security.watch(this, [this](const StoredSecurityContext& identity) {
        build(identity);
        // Emitted after the build, so a directly connected slot reading `collection()` finds the
        // new clients.
        emit rebuilt();
    });
}

void DioProvider::build(const StoredSecurityContext& identity) {
    // `httpLog_` is copied, not moved, because the next rebuild needs it again. Code holding a
    // `shared_ptr` to an old client keeps that client alive.
    collection_ = buildDioCollection(identity, engine_, httpLog_, backend_);
}

}  // namespace qm
