/*
 * Registers, removes and checks devices at the backend. Two answers end the sign-in through
 * services_.logout: too many devices at registration, and a check that says this device is no
 * longer valid. In both cases the caller's future completes only after the sign-out has finished,
 * so code waiting on it runs in the signed-out state.
 */
#include "core/backend/kvo_api.h"
#include "core/backend/kvo_api_requests.h"
#include "core/i18n/translations.h"

namespace qm {
namespace {

using kvo::withBody;
using kvo::withoutBody;

OrderedJson didBody(const QString& did) { return {{"did", toJsonText(did)}}; }

}  // namespace

// The device goes with this device's real certificate fingerprint: the other devices check a
// peer claiming this id against it.
Future<Resp> KvoApi::registerDevice(const Device& device) {
    OrderedJson body = device.toJson();
    // Replaces the id that toJson wrote: a missing one becomes an empty text and outer blanks are
    // cut, so " ab1 " is sent as "ab1".
    body["did"] = toJsonText(device.did.value_or(QString()).trimmed());
    // These three keys are overwritten with placeholders, so whatever address and port the device
    // record holds are not sent to the backend under them.
    body["ip"] = "-";
    body["port"] = 0;
    body["allIps"] = "-";

    auto [future, promise] = Future<Resp>::make();
    exchange(withBody("POST", QStringLiteral("/app-api/kvo/device/register"), body), [this, promise](Result<Resp> answer) {
        if (!answer.ok()) {
            kvo::log().info(QStringLiteral("registerDevice error：") + answer.error().message);
            return promise.set(Resp::failure(answer.error().message));
        }
        const Resp resp = std::move(answer).value();
        kvo::logAnswer(QStringLiteral("registerDevice："), resp);
        // Tested before the general failure branch, which would pass the backend's own answer on
        // without signing out.
        if (resp.code == Resp::kTooManyDevices) {
            // Shared by both ways out: at once when there is no logout handler, otherwise after
            // the sign-out, whatever its Status. The caller sees code -1 with the translated
            // notice, not the backend's code.
            const auto refuse = [promise] { promise.set(Resp::failure(t().accountNotices.tooManyDevices())); };
            if (!services_.logout) return refuse();
            services_.logout().then(this, [refuse](Status) { refuse(); });
            return;
        }
        if (!resp.isSuccess()) {
            // resp is captured by copy, since after a 401 this runs long after the callback has
            // returned. The caller then still gets the 401: signing in does not repeat the
            // registration.
            afterLoginPage(resp, [promise, resp] {
                kvo::log().info(QStringLiteral("设备注册失败，返回结果：") + kvo::answerText(resp));
                promise.set(resp);
            });
            return;
        }
        kvo::log().info(QStringLiteral("设备注册成功"));
        promise.set(resp);
    });
    return future;
}

Future<Resp> KvoApi::unregisterDevice(const QString& did) {
    auto [future, promise] = Future<Resp>::make();
    envelope(withBody("POST", QStringLiteral("/app-api/kvo/device/unregister"), didBody(did)),
             QStringLiteral("unregisterDevice："))
        .then(this, [promise](Resp resp) {
            // The outcome is logged before resp is moved into the promise; the answer itself
            // passes unchanged.
            kvo::log().info(resp.isSuccess() ? QStringLiteral("设备取消注册成功") : QStringLiteral("设备取消注册失败"));
            promise.set(std::move(resp));
        });
    return future;
}

Future<Resp> KvoApi::kickOffDevice(const QString& did) {
    auto [future, promise] = Future<Resp>::make();
    envelope(withBody("POST", QStringLiteral("/app-api/kvo/device/kickoff"), didBody(did)), QStringLiteral("kickOffDevice："))
        .then(this, [promise](Resp resp) {
            kvo::log().info(resp.isSuccess() ? QStringLiteral("设备踢出成功") : QStringLiteral("设备踢出失败"));
            promise.set(std::move(resp));
        });
    return future;
}

Future<Resp> KvoApi::checkDeviceValid(const QString& did) {
    auto [future, promise] = Future<Resp>::make();
    envelope(withBody("POST", QStringLiteral("/app-api/kvo/device/check-device-valid"), didBody(did)),
             QStringLiteral("check-device-valid："))
        .then(this, [this, promise](Resp resp) {
            // A check that could not be made, for example while offline, does not sign the user
            // out; only a clear false from the backend does.
            if (!resp.isSuccess()) return promise.set(std::move(resp));
            if (!resp.data.is_boolean()) {
                return promise.set(Resp::failure(QStringLiteral("The device check's answer is not a truth value")));
            }
            // A valid device, or no logout handler, ends here. A false without a handler reaches
            // the caller as it is.
            if (resp.data.get<bool>() || !services_.logout) return promise.set(std::move(resp));
            kvo::log().info(QStringLiteral("当前登录设备不合法，强制退出登录"));
            // The caller gets the original envelope, which still counts as a success although the
            // device was refused, so it has to look at data and not only at isSuccess.
            services_.logout().then(this, [promise, resp](Status) { promise.set(resp); });
        });
    return future;
}

}  // namespace qm
