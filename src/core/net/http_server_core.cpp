#include "core/net/http_server_core.h"

namespace qm::httpserver {

QString fromStd(const std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

HttpResponse genericError(int status) {
    switch (status) {
    case 404: return HttpResponse::text(404, "Not Found");
    case 413: return HttpResponse{413, {{"content-type", "application/json"}}, R"({"message":"Request body too large"})"};
    default: return HttpResponse::text(500, "Internal Server Error");
    }
}

std::function<void(Status)> onThreadOf(ThreadTarget context, std::function<void(Status)> onDone) {
    return [context = std::move(context), onDone = std::move(onDone)](Status outcome) mutable {
        if (context.gone() || !onDone) return;
        context.post([onDone = std::move(onDone), outcome = std::move(outcome)] { onDone(outcome); });
    };
}

void deliverBody(const ThreadTarget& context, BodyReader& onRead, Result<QByteArray> body) {
    if (context.gone()) return;
    std::function<void()> next = onRead(std::move(body));
    context.post(std::move(next));
}

}  // namespace qm::httpserver
