/*
 * Limits how many connections the server holds, makes room for new ones, and moves results between
 * the server, decode and application threads. The cap is fixed at construction, and admit enforces
 * it on a list of weak pointers, which keeps no connection alive. A body goes from deliverBody to
 * a decode thread, and what its reader returns goes on to the application.
 */
#include "core/net/http_server_core.h"

#include "core/foundation/open_file_limit.h"

#include <algorithm>

namespace qm::httpserver {

namespace {

// A configured cap wins, with 0 raised to 1. Otherwise it is half the open file limit: a limit of
// 1 halves to 0 and still gives 1.
std::size_t connectionCap(const HttpServerConfig& config) {
    if (config.maxConnections) return std::max<std::size_t>(*config.maxConnections, 1);
    const std::optional<std::uint64_t> limit = openFileLimit();
    if (!limit) return HttpServerConfig::kMostConnections;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(*limit / 2, 1, HttpServerConfig::kMostConnections));
}

}  // namespace

// The cap is read from this->config because the parameter has been moved from by then;
// maxConnections must stay declared after config.
ServerCore::ServerCore(HttpServerConfig config, std::shared_ptr<const HttpRouter> router, QObject* context)
    : config(std::move(config)), router(std::move(router)), context(context), maxConnections(connectionCap(this->config)) {}

bool ServerCore::admit(const std::shared_ptr<ConnectionBase>& connection) {
    // Closed and destroyed connections go first, or they would count against the cap.
    connections.remove_if([](const std::weak_ptr<ConnectionBase>& weak) {
        const auto open = weak.lock();
        return !open || open->isClosed();
    });
    if (connections.size() >= maxConnections) {
        const auto idle = std::find_if(connections.begin(), connections.end(), [](const std::weak_ptr<ConnectionBase>& weak) {
            const auto open = weak.lock();
            return open && open->awaitingRequest();
        });
        if (idle == connections.end()) return false;
        idle->lock()->close();
        connections.erase(idle);
    }
    connections.push_back(connection);
    return true;
}

QString fromStd(const std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A status without a case here, 403 say, comes out as a 500.
HttpResponse genericError(int status) {
    switch (status) {
    case 400: return HttpResponse::text(400, "Bad Request");
    case 404: return HttpResponse::text(404, "Not Found");
    case 413: return HttpResponse{413, {{"content-type", "application/json"}}, R"({"message":"Request body too large"})"};
    default: return HttpResponse::text(500, "Internal Server Error");
    }
}

// Good for one call: the first moves onDone out of the wrapper.
std::function<void(Status)> onThreadOf(ThreadTarget context, std::function<void(Status)> onDone) {
    return [context = std::move(context), onDone = std::move(onDone)](Status outcome) mutable {
        if (context.gone() || !onDone) return;
        context.post([onDone = std::move(onDone), outcome = std::move(outcome)] { onDone(outcome); });
    };
}

void deliverBody(const ThreadTarget& context, QThreadPool& decoders, BodyReader onRead, Result<QByteArray> body) {
    if (context.gone()) return;
    decoders.start([context, onRead = std::move(onRead), body = std::move(body)]() mutable {
        std::function<void()> next = onRead(std::move(body));
        context.post(std::move(next));
    });
}

}  // namespace qm::httpserver
