/*
 * Makes requests ready with the client's configuration and hands them to the curl engine. Single
 * requests and sequences go through the same two steps, `prepared` and then `settingsFor`, so both
 * get the same address, headers, interceptor and bounds. A single request becomes one transfer
 * whose callbacks are bound to the receiver; a sequence gets a function that prepares its requests
 * chunk by chunk. A request that cannot be prepared is reported as an `invalidRequest` failure
 * through the usual callbacks.
 */
#include "core/net/http_client.h"

#include "core/foundation/thread_bridge.h"
#include "core/net/http_log_lines.h"

#include <QUrl>

#include <algorithm>

namespace qm {
namespace {

Result<ClientRequest> prepared(const HttpClientConfig& config, ClientRequest request) {
    // The leading slash replaces the path of the base: a base ending in /api and a request for
    // /v1/x give /v1/x on the same host.
    if (!config.baseUrl.isEmpty() && request.url.startsWith(u'/'))
        request.url = QUrl(config.baseUrl).resolved(QUrl(request.url)).toString(QUrl::FullyEncoded);
    // Defaults go first and the request's own headers after them; a name in both stays in the list
    // twice.
    HeaderList headers = config.defaultHeaders;
    headers.insert(headers.end(), request.headers.begin(), request.headers.end());
    request.headers = std::move(headers);
    if (config.interceptor) {
        if (const Status intercepted = config.interceptor(request); !intercepted) return intercepted.error();
    }
    return request;
}

TransferSettings settingsFor(const HttpClientConfig& config, ClientRequest request) {
    // Read before `request` is moved from below. A request's own bounds replace the client's as a
    // whole, not field by field.
    const RequestBounds bounds = request.bounds.value_or(config.bounds);
    return TransferSettings{
        .request = std::move(request), .bounds = bounds, .tls = config.tls, .bypassProxy = config.bypassProxy};
}

}  // namespace

void HttpCall::cancel() const {
    // The weak hold lets a call outlive its engine; cancelling then does nothing, as for a
    // default-made call.
    if (const std::shared_ptr<CurlEngine> engine = engine_.lock()) engine->cancel(id_);
}

HttpClient::HttpClient(HttpClientConfig config, std::shared_ptr<CurlEngine> engine)
    : config_(std::move(config)), engine_(std::move(engine)) {}


HttpCall HttpClient::send(ClientRequest request, QObject* receiver, Done done, Progress progress) const {
    Result<ClientRequest> ready = prepared(config_, std::move(request));
    if (!ready.ok()) {
        // The refusal takes the same way to `receiver` as a real result, and the empty call
        // returned has nothing to cancel. Logging is set up further down, so a refused request
        // leaves no lines in the log.
        const Reply<ClientResult> refused(receiver, [done = std::move(done)](ClientResult result) { done(result); });
        refused(HttpFailure{HttpFailure::Kind::invalidRequest, ready.error().message, std::nullopt});
        return HttpCall();
    }
    request = std::move(ready).value();

    TransferSettings settings = settingsFor(config_, std::move(request));
    if (config_.httpLog) {
        config_.httpLog(httpLogRequestLines(settings.request));
        // Wraps `done` so that the outcome is logged just before the caller sees it. The address
        // is copied because `settings` is moved into the transfer below, while a failure's lines
        // still need it.
        done = [sink = config_.httpLog, uri = settings.request.url, done = std::move(done)](const ClientResult& result) {
            sink(result.ok() ? httpLogResponseLines(result.response()) : httpLogFailureLines(uri, result.failure()));
            done(result);
        };
    }

    const Reply<ClientResult> reply(receiver, [done = std::move(done)](ClientResult result) { done(result); });
    CurlTransfer::Progress onProgress;
    if (progress) {
        const Reply<HttpProgress> progressReply(receiver, std::move(progress));
        onProgress = [progressReply](const HttpProgress& p) { progressReply(p); };
    }
    auto transfer = std::make_unique<CurlTransfer>(
        std::move(settings), [reply](ClientResult result) { reply(std::move(result)); }, std::move(onProgress));
    return HttpCall(engine_, engine_->start(std::move(transfer)));
}

std::shared_ptr<RequestSequence> HttpClient::sendInOrder(RequestSource source, QObject* receiver,
                                                         RequestSequence::StopsAfter stopsAfter,
                                                         RequestSequence::Reports reports) const {
    // The client may be replaced while the sequence runs: each chunk is made ready with the
    // settings of the client that started it.
    auto refill = [config = config_, source = std::move(source)](std::size_t most) {
        std::vector<RequestSequence::Request> chunk;
        for (ClientRequest& request : source(most)) {
            // Prepares a copy, so the original is still there for the entry of a refused request.
            Result<ClientRequest> ready = prepared(config, request);
            if (!ready.ok()) {
                // A refused request keeps its place with its failure. Leaving it out would shorten
                // the chunk, and a chunk shorter than `most` ends the sequence.
                chunk.push_back({settingsFor(config, std::move(request)),
                                 HttpFailure{HttpFailure::Kind::invalidRequest, ready.error().message, std::nullopt}});
                continue;
            }
            chunk.push_back({settingsFor(config, std::move(ready).value()), std::nullopt});
        }
        return chunk;
    };
    return RequestSequence::start(engine_, std::move(refill), receiver, std::move(stopsAfter), std::move(reports),
                                  config_.httpLog);
}

std::shared_ptr<RequestSequence> HttpClient::sendInOrder(std::vector<ClientRequest> requests, QObject* receiver,
                                                         RequestSequence::StopsAfter stopsAfter,
                                                         RequestSequence::Reports reports) const {
    auto source = [requests = std::move(requests), taken = std::size_t{0}](std::size_t most) mutable {
        // `taken` lives on between calls: 5 requests asked for 2 at a time come as 2, 2 and 1, and
        // the short chunk ends the sequence. With 4 requests, a third, empty chunk does.
        const std::size_t end = std::min(requests.size(), taken + most);
        std::vector<ClientRequest> chunk;
        chunk.reserve(end - taken);
        for (; taken < end; ++taken) chunk.push_back(std::move(requests[taken]));
        return chunk;
    };
    return sendInOrder(RequestSource(std::move(source)), receiver, std::move(stopsAfter), std::move(reports));
}

}  // namespace qm
