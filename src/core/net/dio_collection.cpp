#include "core/net/dio_collection.h"

namespace qm {

std::shared_ptr<const HttpClient> createDio(std::chrono::milliseconds timeout, const StoredSecurityContext& identity,
                                            std::shared_ptr<CurlEngine> engine, HttpLogSink httpLog,
                                            const LanClientBounds& bounds) {
    HttpClientConfig config;
    config.name = QStringLiteral("lan-%1ms").arg(timeout.count());
    config.connectTimeout = timeout;
    config.sendTimeout = timeout;
    config.totalTimeout = bounds.total;
    config.maxAnswerBytes = bounds.maxAnswerBytes;
    config.tls = TlsSettings{identity.certificate.toUtf8(), identity.privateKey.toUtf8(), /*verifyPeer=*/false, {}};
    config.bypassProxy = true;
    config.httpLog = std::move(httpLog);
    return std::make_shared<const HttpClient>(std::move(config), std::move(engine));
}

DioCollection buildDioCollection(const StoredSecurityContext& identity, std::shared_ptr<CurlEngine> engine,
                                 HttpLogSink httpLog, const BackendClientSetup& backend) {
    HttpClientConfig backendConfig;
    backendConfig.name = QStringLiteral("backend");
    backendConfig.connectTimeout = dio_timeouts::backend;
    backendConfig.sendTimeout = dio_timeouts::backend;
    backendConfig.baseUrl = backend.baseUrl;
    backendConfig.defaultHeaders = {{"tenant-id", "1"}};
    backendConfig.interceptor = backend.interceptor;
    backendConfig.tls.trustedCaPem = backend.trustedCaPem;

    DioCollection collection;
    collection.discoveryClient = createDio(dio_timeouts::discovery, identity, engine, {}, dio_bounds::discovery);
    collection.transferClient =
        createDio(dio_timeouts::transfer, identity, engine, std::move(httpLog), dio_bounds::transfer);
    collection.messageClient = createDio(dio_timeouts::message, identity, engine, {}, dio_bounds::message);
    collection.backendClient = std::make_shared<const HttpClient>(std::move(backendConfig), engine);
    collection.probeClient = createDio(dio_timeouts::probe, identity, engine, {}, dio_bounds::probe);
    return collection;
}

DioProvider::DioProvider(const Notifier<StoredSecurityContext>& security, HttpLogSink httpLog,
                         BackendClientSetup backend, QObject* parent)
    : QObject(parent),
      engine_(CurlEngine::create(QStringLiteral("dio"))),
      httpLog_(std::move(httpLog)),
      backend_(std::move(backend)) {
    build(security.state());
    security.watch(this, [this](const StoredSecurityContext& identity) {
        build(identity);
        emit rebuilt();
    });
}

void DioProvider::build(const StoredSecurityContext& identity) {
    collection_ = buildDioCollection(identity, engine_, httpLog_, backend_);
}

}  // namespace qm
