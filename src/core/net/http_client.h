#pragma once

#include "core/net/client_request.h"
#include "core/net/client_response.h"
#include "core/net/curl_engine.h"
#include "core/net/request_bounds.h"
#include "core/net/request_sequence.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qm {

// The lines of one request or answer at a time.
using HttpLogSink = std::function<void(const QStringList& lines)>;
// Last touch on a request before it goes out; an error fails the request without sending it.
using RequestInterceptor = std::function<Status(ClientRequest& request)>;

// How one long-lived client talks: its bounds, its TLS side, and what it adds to requests. The
// name and the bounds come first and have no default: `HttpClientConfig{.name = ..., .bounds = {...}}`.
struct HttpClientConfig {
    QString name;
    RequestBounds bounds;
    TlsSettings tls = {};
    bool bypassProxy = false;
    QString baseUrl = {};  // joined with requests whose URL is a path
    HeaderList defaultHeaders = {};
    RequestInterceptor interceptor = {};  // runs last, on the caller's thread
    HttpLogSink httpLog = {};             // when set, requests and answers are logged line by line
};

// A request in flight; cancelling ends it with a `cancelled` failure (if it has not ended yet).
class HttpCall {
public:
    HttpCall() = default;
    HttpCall(std::weak_ptr<CurlEngine> engine, CurlEngine::TransferId id) : engine_(std::move(engine)), id_(id) {}
    void cancel() const;

private:
    std::weak_ptr<CurlEngine> engine_;
    CurlEngine::TransferId id_ = 0;
};

// One HTTP client over a client thread; every request ends within its bounds (the client's, or
// the request's own). Results and progress arrive on the thread of `receiver` (dropped when it is
// gone); `send` itself never blocks.
class HttpClient {
public:
    HttpClient(HttpClientConfig config, std::shared_ptr<CurlEngine> engine);

    const HttpClientConfig& config() const { return config_; }

    using Done = std::function<void(const ClientResult&)>;
    using Progress = std::function<void(const HttpProgress&)>;

    HttpCall send(ClientRequest request, QObject* receiver, Done done, Progress progress = {}) const;

    // Caller's thread: the next requests of a sequence in order, at most `most`; fewer than `most`
    // ends the sequence after them.
    using RequestSource = std::function<std::vector<ClientRequest>(std::size_t most)>;
    // The requests of `source` one after another, each within its bounds, the next started on the
    // client thread as soon as the one before has ended; `source` is asked a chunk at a time, ahead
    // of need, on `receiver`'s thread, where what happened arrives in batches.
    std::shared_ptr<RequestSequence> sendInOrder(RequestSource source, QObject* receiver,
                                                 RequestSequence::StopsAfter stopsAfter,
                                                 RequestSequence::Reports reports) const;
    // The same for requests known all at once.
    std::shared_ptr<RequestSequence> sendInOrder(std::vector<ClientRequest> requests, QObject* receiver,
                                                 RequestSequence::StopsAfter stopsAfter,
                                                 RequestSequence::Reports reports) const;

private:
    HttpClientConfig config_;
    std::shared_ptr<CurlEngine> engine_;
};

}  // namespace qm
