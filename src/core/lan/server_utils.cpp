/*
 * Answers a request with an asset built into the program, and describes the browser that sent a
 * request. Neither needs the server state.
 */
#include "core/lan/server_utils.h"

#include "core/lan/user_agent_analyzer.h"

#include <QFile>

namespace qm {

void ServerUtils::responseAsset(HttpExchange& exchange, int status, const QString& assetPath,
                                const std::string& contentType) {
    // The ":/" prefix makes Qt read its compiled-in resources, not the disk; a path not found
    // there is answered with 500.
    QFile asset(QStringLiteral(":/") + assetPath);
    if (!asset.open(QIODevice::ReadOnly)) return exchange.respond(HttpResponse::text(500, "Internal Server Error"));
    exchange.respond(HttpResponse::text(status, asset.readAll(), contentType));
}

QString ServerUtils::deviceInfo(const HttpRequest& request) {
    const auto userAgent = request.header("user-agent");
    return UserAgentAnalyzer::describe(userAgent ? std::optional(QString::fromStdString(*userAgent)) : std::nullopt);
}

}  // namespace qm
