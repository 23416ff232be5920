#include "core/backend/kvo_api.h"

#include "core/backend/kvo_api_record.h"
#include "core/backend/kvo_api_requests.h"

namespace qm {

QString enumText(SmsSceneEnum scene) {
    return scene == SmsSceneEnum::login ? QStringLiteral("SmsSceneEnum.login") : QStringLiteral("SmsSceneEnum.resetPassword");
}

KvoApi::KvoApi(KvoApiServices services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

void KvoApi::exchange(ClientRequest request, OnEnvelope onEnvelope) {
    const std::shared_ptr<const HttpClient> client = services_.client ? services_.client() : nullptr;
    if (!client) {
        onEnvelope(kvo::missingService("backend client"));
        return;
    }
    client->send(std::move(request), this, [onEnvelope = std::move(onEnvelope)](const ClientResult& result) {
        if (!result.ok()) {
            onEnvelope(Error{result.failure().message});
            return;
        }
        const Result<OrderedJson> json = result.response().json();
        if (!json.ok()) {
            onEnvelope(Error{QStringLiteral("The backend's answer is not JSON: ") + json.error().message});
            return;
        }
        onEnvelope(Resp::fromJson(json.value()));
    });
}

Future<Resp> KvoApi::envelope(ClientRequest request, const QString& label, OrderedJson failureData) {
    auto [future, promise] = Future<Resp>::make();
    exchange(std::move(request), [label, failureData = std::move(failureData), promise](Result<Resp> answer) {
        if (!answer.ok()) {
            kvo::log().info(label + QStringLiteral(" error："), answer.error().message);
            promise.set(Resp::failure(answer.error().message, failureData));
            return;
        }
        kvo::logAnswer(label, answer.value());
        promise.set(std::move(answer).value());
    });
    return future;
}

void KvoApi::afterLoginPage(const Resp& resp, std::function<void()> then) {
    if (resp.code != Resp::kNotSignedIn || !services_.openLoginPage) {
        then();
        return;
    }
    services_.openLoginPage().then(this, [then = std::move(then)](Status) { then(); });
}

}  // namespace qm
