#pragma once

#include "core/foundation/result.h"
#include "core/net/client_request.h"
#include "core/net/client_response.h"
#include "core/net/curl_handles.h"
#include "core/net/request_bounds.h"

#include <QFile>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

// The TLS side of a client: the certificate it presents (PEM texts, empty for none),
// whether it checks the server's certificate the ordinary way, and against which authorities.
struct TlsSettings {
    QByteArray certificatePem;
    QByteArray privateKeyPem;
    bool verifyPeer = true;
    QByteArray trustedCaPem;  // PEM certificates trusted instead of the system store; empty: the system store

    bool operator==(const TlsSettings&) const = default;
};

// Everything one transfer needs, resolved from its client and its request.
struct TransferSettings {
    ClientRequest request;  // with a complete URL
    RequestBounds bounds;
    TlsSettings tls = {};
    bool bypassProxy = false;  // LAN peers are never reached through a proxy
};

// One request on its easy handle. Lives on the client thread only, from `prepare` to `finish`.
class CurlTransfer {
public:
    using Done = std::function<void(ClientResult)>;
    using Progress = std::function<void(const HttpProgress&)>;

    CurlTransfer(TransferSettings settings, Done done, Progress progress);
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Sets up the easy handle; a failure (an unreadable body file) means it must not start.
    std::optional<HttpFailure> prepare();
    CURL* easy() const { return easy_.get(); }

    // Reports the outcome of libcurl's `code` once; later calls do nothing.
    void finish(CURLcode code);
    void fail(HttpFailure failure);

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* data, size_t size, size_t count, void* self);
    static int onSeek(void* self, curl_off_t offset, int origin);
    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
    static int onConnected(void* self, char* peerAddress, char* localAddress, int peerPort, int localPort);

    void report(const HttpProgress& progress, std::chrono::steady_clock::time_point now);
    void complete(ClientResult result);
    void configureBounds(CurlOptions& options);
    bool configureMethodAndBody(CurlOptions& options, qint64 bodySize);  // false when a header could not be added
    void configureTls(CurlOptions& options);
    long responseCode() const;
    QString failureText(CURLcode code) const;
    QString timeoutText() const;  // which bound ended the request

    TransferSettings settings_;
    Done done_;
    Progress progress_;
    CurlEasyHandle easy_;
    CurlHeaderList headerList_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};

    std::unique_ptr<QFile> bodyFile_;
    qint64 bodySize_ = 0;
    qint64 bodyRead_ = 0;
    std::optional<HttpFailure> bodyFailure_;
    std::unique_ptr<QFile> responseFile_;
    bool sinkChosen_ = false;
    std::optional<HttpFailure> sinkFailure_;
    std::optional<HttpFailure> peerFailure_;  // the peer is not the device it is known as
    std::chrono::steady_clock::time_point lastProgress_{};
    curl_off_t reportedUp_ = 0;
    curl_off_t reportedDown_ = 0;
    std::optional<HttpProgress> pendingProgress_;  // the end of the upload or download, not yet told

    ClientResponse response_;
    int answerStatus_ = 0;  // of the answer whose headers are arriving
    bool finished_ = false;
};

}  // namespace qm
