#include "core/backend/kvo_api.h"
#include "core/backend/kvo_api_record.h"
#include "core/backend/kvo_api_requests.h"
#include "core/i18n/translations.h"

namespace qm {
namespace {

using kvo::withBody;
using kvo::withoutBody;

// The registered device with the messaging user signature; "allIps" comes as one
// comma-separated text or null.
Result<ImStateData> readImState(const OrderedJson& data) {
    if (!data.is_object()) return Error{QStringLiteral("The device registration's answer holds no device")};
    OrderedJson deviceJson = data;
    const auto allIps = data.find("allIps");
    std::optional<QString> allIpsText;
    if (allIps != data.end() && allIps->is_string()) allIpsText = fromJsonText(*allIps);
    OrderedJson list = OrderedJson::array();
    for (const QString& ip : Device::toIPList(allIpsText)) list.push_back(toJsonText(ip));
    deviceJson["allIps"] = std::move(list);
    deviceJson.erase("token");
    Result<Device> device = Device::fromJson(deviceJson);
    if (!device.ok()) return device.error();
    JsonFields f(data, QStringLiteral("ImStateData"));
    const QString token = f.requiredText("token");
    if (f.failed()) return f.error();
    return ImStateData{std::move(device).value(), token};
}

OrderedJson didBody(const QString& did) { return {{"did", toJsonText(did)}}; }

}  // namespace

// The device goes with this device's real certificate fingerprint: the other devices check a
// peer claiming this id against it.
Future<RespOf<ImStateData>> KvoApi::registerDevice(const Device& device) {
    OrderedJson body = device.toJson();
    body["did"] = toJsonText(device.did.value_or(QString()).trimmed());
    body["ip"] = "-";
    body["port"] = 0;
    body["allIps"] = "-";

    auto [future, promise] = Future<RespOf<ImStateData>>::make();
    exchange(withBody("POST", QStringLiteral("/app-api/kvo/device/register"), body), [this, promise](Result<Resp> answer) {
        if (!answer.ok()) {
            kvo::log().info(QStringLiteral("registerDevice error：") + answer.error().message);
            return promise.set({Resp::failure(answer.error().message), std::nullopt});
        }
        const Resp resp = std::move(answer).value();
        kvo::logAnswer(QStringLiteral("registerDevice："), resp);
        if (resp.code == Resp::kTooManyDevices) {
            const auto refuse = [promise] {
                promise.set({Resp::failure(t().accountNotices.tooManyDevices()), std::nullopt});
            };
            if (!services_.logout) return refuse();
            services_.logout().then(this, [refuse](Status) { refuse(); });
            return;
        }
        if (!resp.isSuccess()) {
            afterLoginPage(resp, [promise, resp] {
                kvo::log().info(QStringLiteral("设备注册失败，返回结果：") + kvo::answerText(resp));
                promise.set({resp, std::nullopt});
            });
            return;
        }
        kvo::log().info(QStringLiteral("设备注册成功"));
        Result<ImStateData> state = readImState(resp.data);
        if (!state.ok()) {
            kvo::log().info(QStringLiteral("registerDevice error：") + state.error().message);
            return promise.set({Resp::failure(state.error().message), std::nullopt});
        }
        promise.set({resp, std::move(state).value()});
    });
    return future;
}

Future<Resp> KvoApi::unregisterDevice(const QString& did) {
    auto [future, promise] = Future<Resp>::make();
    envelope(withBody("POST", QStringLiteral("/app-api/kvo/device/unregister"), didBody(did)),
             QStringLiteral("unregisterDevice："))
        .then(this, [promise](Resp resp) {
            kvo::log().info(resp.isSuccess() ? QStringLiteral("设备取消注册成功") : QStringLiteral("设备取消注册失败"));
            promise.set(std::move(resp));
        });
    return future;
}

Future<RespOf<std::vector<CloudDevice>>> KvoApi::getUserDevices() {
    return record<std::vector<CloudDevice>>(withoutBody("GET", QStringLiteral("/app-api/kvo/device/list")),
                                            QStringLiteral("getUserDevices："), [](const OrderedJson& data) {
                                                return kvo::readList<CloudDevice>(data, &CloudDevice::fromJson);
                                            });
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
            if (!resp.isSuccess()) return promise.set(std::move(resp));
            if (!resp.data.is_boolean()) {
                return promise.set(Resp::failure(QStringLiteral("The device check's answer is not a truth value")));
            }
            if (resp.data.get<bool>() || !services_.logout) return promise.set(std::move(resp));
            kvo::log().info(QStringLiteral("当前登录设备不合法，强制退出登录"));
            services_.logout().then(this, [promise, resp](Status) { promise.set(resp); });
        });
    return future;
}

}  // namespace qm
