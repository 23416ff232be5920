#include "core/net/http_client.h"

#include "core/foundation/thread_bridge.h"
#include "core/net/http_log_lines.h"

#include <QUrl>

namespace qm {
void HttpCall::cancel() const {
    if (const std::shared_ptr<CurlEngine> engine = engine_.lock()) engine->cancel(id_);
}

HttpClient::HttpClient(HttpClientConfig config, std::shared_ptr<CurlEngine> engine)
    : config_(std::move(config)), engine_(std::move(engine)) {}

Result<ClientRequest> HttpClient::prepared(ClientRequest request) const {
    if (!config_.baseUrl.isEmpty() && request.url.startsWith(u'/'))
        request.url = QUrl(config_.baseUrl).resolved(QUrl(request.url)).toString(QUrl::FullyEncoded);
    HeaderList headers = config_.defaultHeaders;
    headers.insert(headers.end(), request.headers.begin(), request.headers.end());
    request.headers = std::move(headers);
    if (config_.interceptor) {
        if (const Status intercepted = config_.interceptor(request); !intercepted) return intercepted.error();
    }
    return request;
}

HttpCall HttpClient::send(ClientRequest request, QObject* receiver, Done done, Progress progress) const {
    Result<ClientRequest> ready = prepared(std::move(request));
    if (!ready.ok()) {
        const Reply<ClientResult> refused(receiver, [done = std::move(done)](ClientResult result) { done(result); });
        refused(HttpFailure{HttpFailure::Kind::invalidRequest, ready.error().message, std::nullopt});
        return HttpCall();
    }
    request = std::move(ready).value();

    TransferSettings settings = settingsFor(std::move(request));
    if (config_.httpLog) {
        config_.httpLog(httpLogRequestLines(settings.request));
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

TransferSettings HttpClient::settingsFor(ClientRequest request) const {
    const RequestBounds bounds = request.bounds.value_or(config_.bounds);
    return TransferSettings{
        .request = std::move(request), .bounds = bounds, .tls = config_.tls, .bypassProxy = config_.bypassProxy};
}

std::shared_ptr<RequestSequence> HttpClient::sendInOrder(std::vector<ClientRequest> requests, QObject* receiver,
                                                         RequestSequence::StopsAfter stopsAfter,
                                                         RequestSequence::Reports reports) const {
    std::vector<RequestSequence::Request> sequence;
    sequence.reserve(requests.size());
    for (ClientRequest& request : requests) {
        Result<ClientRequest> ready = prepared(request);
        if (!ready.ok()) {
            sequence.push_back({settingsFor(std::move(request)),
                                HttpFailure{HttpFailure::Kind::invalidRequest, ready.error().message, std::nullopt}});
            continue;
        }
        sequence.push_back({settingsFor(std::move(ready).value()), std::nullopt});
    }
    return RequestSequence::start(engine_, std::move(sequence), receiver, std::move(stopsAfter), std::move(reports),
                                  config_.httpLog);
}

}  // namespace qm
