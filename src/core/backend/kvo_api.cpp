/*
 * The common path of backend calls. exchange sends a request and reads the answer as an envelope;
 * envelope builds on it, logs the outcome and completes a future. afterLoginPage lets an operation
 * hold its result back while the user signs in.
 */
#include "core/backend/kvo_api.h"

#include "core/backend/kvo_api_record.h"
#include "core/backend/kvo_api_intercepter.h"
#include "core/backend/kvo_api_requests.h"

#include <QUrl>

namespace qm {

QString enumText(SmsSceneEnum scene) {
    return scene == SmsSceneEnum::login ? QStringLiteral("SmsSceneEnum.login") : QStringLiteral("SmsSceneEnum.resetPassword");
}

KvoApi::KvoApi(KvoApiServices services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

void KvoApi::exchange(ClientRequest request, OnEnvelope onEnvelope) {
    exchangeDecoded<Result<Resp>>(std::move(request), [](Result<Resp> envelope) { return envelope; }, std::move(onEnvelope));
}

bool KvoApi::carriesToken(const ClientRequest& request) {
    // Uses the interceptor's own list and the same path comparison as its onRequest, so both agree
    // on which requests go out with a token.
    return !KvoApiIntercepter::noTokenPaths().contains(QUrl(request.url).path());
}

Result<Resp> KvoApi::readEnvelope(const ClientResponse& response) {
    Result<Resp> envelope = kvo::readEnvelope(response.body);
    // The parse error alone does not tell which route answered, so the URL is added.
    if (!envelope.ok()) return Error{envelope.error().message + QStringLiteral(" (") + response.url + u')'};
    return envelope;
}

Future<Resp> KvoApi::envelope(ClientRequest request, const QString& label, OrderedJson failureData) {
    auto [future, promise] = Future<Resp>::make();
    exchange(std::move(request), [label, failureData = std::move(failureData), promise](Result<Resp> answer) {
        if (!answer.ok()) {
            kvo::log().info(label + QStringLiteral(" error："), answer.error().message);
            // The future yields a Resp in either case, so failureData lets a route keep the
            // payload type its callers expect: logout passes an empty string in place of the
            // array.
            promise.set(Resp::failure(answer.error().message, failureData));
            return;
        }
        kvo::logAnswer(label, answer.value());
        promise.set(std::move(answer).value());
    });
    return future;
}

void KvoApi::afterLoginPage(const Resp& resp, std::function<void()> then) {
    // Any other code, or no login handler, runs then at once, before this call returns. After a
    // 401 it runs whatever Status the login screen ends with.
    if (resp.code != Resp::kNotSignedIn || !services_.openLoginPage) {
        then();
        return;
    }
    services_.openLoginPage().then(this, [then = std::move(then)](Status) { then(); });
}

}  // namespace qm
