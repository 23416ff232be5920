#pragma once

#include "core/foundation/notifier.h"
#include "core/net/security_context.h"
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
    std::shared_ptr<const HttpClient> discoveryClient;
    std::shared_ptr<const HttpClient> transferClient;  // writes the HTTP log
    std::shared_ptr<const HttpClient> messageClient;
    std::shared_ptr<const HttpClient> backendClient;
    std::shared_ptr<const HttpClient> probeClient;
};

// What the backend client needs from the account layer.
struct BackendClientSetup {
    QString baseUrl;
    RequestInterceptor interceptor;
    QByteArray trustedCaPem;  // empty: the system's certificate authorities
};

// The bounds of each client. A peer or a backend that accepts a connection and then goes quiet,
// trickles, or never stops sending is let go within them.
namespace dio_bounds {
using namespace std::chrono_literals;
inline constexpr qint64 kMiB = 1024 * 1024;

// The short LAN requests: the total is what counts, so the idle bound is the same.
inline constexpr RequestBounds discovery{.connect = 2s, .idle = 5s, .total = 5s, .answer = AnswerCap(4 * kMiB)};
inline constexpr RequestBounds message{.connect = 3s, .idle = 6s, .total = 6s, .answer = AnswerCap(4 * kMiB)};
inline constexpr RequestBounds probe{.connect = 500ms, .idle = 2s, .total = 2s, .answer = AnswerCap(4 * kMiB)};
// Uploads run as long as bytes flow; a receiver that stops reading ends them. The answer to an
// offer of many files holds a token for each.
inline constexpr RequestBounds transfer{
    .connect = 2592000s, .idle = kTransferIdleBound, .total = TimeLimit::none(), .answer = AnswerCap(64 * kMiB)};
// An offer or a clipboard-sync question: the peer answers once its user has decided, however long
// that takes; the sender can cancel.
inline constexpr RequestBounds waitsForPeerUser{
    .connect = transfer.connect, .idle = TimeLimit::none(), .total = TimeLimit::none(), .answer = transfer.answer};
// Backend answers are small envelopes: a few MiB is far past any honest one.
inline constexpr RequestBounds backend{.connect = 10s, .idle = 10s, .total = 30s, .answer = AnswerCap(4 * kMiB)};
}  // namespace dio_bounds

// The backend client's configuration: its base address, "tenant-id", the interceptor and the
// authorities it trusts.
HttpClientConfig backendClientConfig(const BackendClientSetup& backend, const RequestBounds& bounds = dio_bounds::backend);

// One LAN client within `bounds`; with `httpLog` it writes the HTTP log.
std::shared_ptr<const HttpClient> createDio(const RequestBounds& bounds, const StoredSecurityContext& identity,
                                            std::shared_ptr<CurlEngine> engine, HttpLogSink httpLog = {});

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
