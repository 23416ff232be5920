#pragma once

#include "core/foundation/notifier.h"
#include "core/lan/security_context.h"
#include "core/net/http_client.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace qm {

// The five long-lived clients, one per purpose. The LAN clients present this device's TLS
// identity and accept the peers' self-signed certificates; the backend client verifies its
// server the ordinary way and presents none.
struct DioCollection {
    std::shared_ptr<const HttpClient> discoveryClient;  // 2 s, 5 s in all
    std::shared_ptr<const HttpClient> transferClient;   // 30 days, writes the HTTP log
    std::shared_ptr<const HttpClient> messageClient;    // 3 s, 6 s in all
    std::shared_ptr<const HttpClient> backendClient;    // 10 s
    std::shared_ptr<const HttpClient> probeClient;      // 500 ms, 2 s in all
};

// What the backend client needs from the account layer.
struct BackendClientSetup {
    QString baseUrl;
    RequestInterceptor interceptor;
    QByteArray trustedCaPem;  // empty: the system's certificate authorities
};

namespace dio_timeouts {
constexpr std::chrono::milliseconds discovery{2000};
constexpr std::chrono::milliseconds transfer{2592000LL * 1000};
constexpr std::chrono::milliseconds message{3000};
constexpr std::chrono::milliseconds backend{10000};
constexpr std::chrono::milliseconds probe{500};
}  // namespace dio_timeouts

// Bounds of one LAN client beyond its connect and send time-out. A peer that accepts a connection
// and never answers would otherwise hold a scan, a probe or a message for good; the transfer
// client has no total bound, since an offer waits for the peer's user and uploads run long.
struct LanClientBounds {
    std::chrono::milliseconds total{0};  // each whole request; 0: none
    qint64 maxAnswerBytes = 4 * 1024 * 1024;
};

namespace dio_bounds {
constexpr LanClientBounds discovery{std::chrono::milliseconds(5000)};
constexpr LanClientBounds message{std::chrono::milliseconds(6000)};
constexpr LanClientBounds probe{std::chrono::milliseconds(2000)};
// The answer to an offer of many files holds a token for each.
constexpr LanClientBounds transfer{std::chrono::milliseconds(0), 64 * 1024 * 1024};
}  // namespace dio_bounds

// One LAN client with `timeout` as connect and send time-out; with `httpLog` it writes the HTTP log.
std::shared_ptr<const HttpClient> createDio(std::chrono::milliseconds timeout, const StoredSecurityContext& identity,
                                            std::shared_ptr<CurlEngine> engine, HttpLogSink httpLog = {},
                                            const LanClientBounds& bounds = {});

DioCollection buildDioCollection(const StoredSecurityContext& identity, std::shared_ptr<CurlEngine> engine,
                                 HttpLogSink httpLog, const BackendClientSetup& backend);

// Holds the current collection and builds it anew when the TLS identity changes; requests
// started afterwards present the new certificate, while those in flight go on. All collections
// share one client thread; libcurl reuses a connection only for the same client certificate.
class DioProvider : public QObject {
    Q_OBJECT
public:
    // Builds the collection from the identity `security` holds and again on each change of it.
    DioProvider(const Notifier<StoredSecurityContext>& security, HttpLogSink httpLog, BackendClientSetup backend,
                QObject* parent = nullptr);

    const DioCollection& collection() const { return collection_; }

signals:
    void rebuilt();

private:
    void build(const StoredSecurityContext& identity);

    std::shared_ptr<CurlEngine> engine_;
    HttpLogSink httpLog_;
    BackendClientSetup backend_;
    DioCollection collection_;
};

}  // namespace qm
