/*
 * Adds one GET route that looks up the SMS code for a mobile number and scene as of the time
 * clock_ gives, and answers with it as JSON, or with 404 if there is none.
 */
#include "standin/backend_service.h"

namespace qm::standin {

// Only with --test-routes: what a person would read off their phone.
void BackendService::addTestRoutes(HttpRouter& router) {
    router.get(QStringLiteral("/test-only/sms-code"), [this](const std::shared_ptr<HttpExchange>& exchange) {
        const HttpRequest& request = exchange->request();
        const QString mobile = request.queryValue(QStringLiteral("mobile")).value_or(QString());
        // A missing or malformed scene is looked up as 0.
        const int scene = request.queryValue(QStringLiteral("scene")).value_or(QString()).toInt();
        const std::optional<QString> code = store_.smsCode(mobile, scene, clock_());
        if (!code) {
            exchange->respond(HttpResponse::text(404, "no code"));
            return;
        }
        exchange->respond(HttpResponse::text(200, jsonBytes(OrderedJson{{"code", toJsonText(*code)}}), "application/json"));
    });
}

}  // namespace qm::standin
