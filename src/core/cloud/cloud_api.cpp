/*
 * Turns operations on the user's cloud devices and storage configurations into backend requests
 * and their answers into typed records. Methods that need a payload give api_.record a reader and
 * return RespOf; those that need only the outcome use api_.envelope and return Resp.
 * registerDevice uses api_'s own call and reads the answer here, because device and token come
 * mixed in one object. The helpers above the methods hold the payload shapes, so a changed field
 * is edited there.
 */
#include "core/cloud/cloud_api.h"

#include "core/backend/kvo_api_record.h"
#include "core/backend/kvo_api_requests.h"
#include "core/foundation/peer_text.h"

namespace qm {
namespace {

using kvo::withBody;
using kvo::withoutBody;

// The registered device with the messaging user signature; "allIps" comes as one
// comma-separated text or null.
Result<ImStateData> readImState(const OrderedJson& data) {
    if (!data.is_object()) return Error{QStringLiteral("The device registration's answer holds no device")};
    // Device::fromJson gets a reshaped copy, with allIps as a list and without the token. `data`
    // itself stays as it came, because the token is read from it below.
    OrderedJson deviceJson = data;
    const auto allIps = data.find("allIps");
    std::optional<QString> allIpsText;
    // A missing, null or non-text allIps leaves the optional empty, and toIPList decides what that
    // yields; none of these cases fails the registration.
    if (allIps != data.end() && allIps->is_string()) allIpsText = fromJsonText(*allIps);
    OrderedJson list = OrderedJson::array();
    for (const QString& ip : Device::toIPList(allIpsText)) list.push_back(toJsonText(ip));
    deviceJson["allIps"] = std::move(list);
    deviceJson.erase("token");
    Result<Device> device = Device::fromJson(deviceJson);
    if (!device.ok()) return device.error();
    JsonFields f(data, QStringLiteral("ImStateData"));
    // The token is required: without it the whole answer is an error, even though the device was
    // read.
    const QString token = f.requiredText("token");
    if (f.failed()) return f.error();
    return ImStateData{std::move(device).value(), token};
}

QUrlQuery idQuery(qint64 id) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QString::number(id));
    return query;
}

// The body shared by create and update. Unset optional fields are meant to go out as null, not to
// be left out. The id is not among them, since a new configuration has none.
OrderedJson storageBody(const StorageAccessConfig& config) {
    return {{"type", toJsonText(config.type)},
            {"accessKey", nullableJson(config.accessKey)},
            {"secretKey", nullableJson(config.secretKey)},
            {"bucketName", nullableJson(config.bucketName)},
            {"serverUrl", nullableJson(config.serverUrl)},
            {"region", nullableJson(config.region)},
            {"pathStyle", config.pathStyle}};
}

// No configuration chosen yet is an answer of its own, not a payload that failed to read.
Result<std::optional<StorageAccessConfig>> currentConfigOf(const OrderedJson& data) {
    // Both null and {} mean that nothing is chosen. The result then succeeds with an empty
    // optional, which keeps this case apart from an object that fromJson rejects.
    if (data.is_null() || (data.is_object() && data.empty())) return std::optional<StorageAccessConfig>();
    Result<StorageAccessConfig> config = StorageAccessConfig::fromJson(data);
    if (!config.ok()) return config.error();
    return std::optional<StorageAccessConfig>(std::move(config).value());
}

}  // namespace

Future<RespOf<ImStateData>> CloudApi::registerDevice(const Device& device) const {
    auto [future, promise] = Future<RespOf<ImStateData>>::make();
    api_.registerDevice(device).then(&api_, [promise](Resp resp) {
        // A refused registration keeps the backend's own response and has no value; its data is
        // not read.
        if (!resp.isSuccess()) return promise.set({std::move(resp), std::nullopt});
        Result<ImStateData> state = readImState(resp.data);
        if (!state.ok()) {
            kvo::log().info(QStringLiteral("registerDevice error：") + peerText(state.error().message));
            // A successful response with unreadable data is turned into a failure, so a caller
            // never gets a success without a value.
            return promise.set({Resp::failure(state.error().message), std::nullopt});
        }
        promise.set({std::move(resp), std::move(state).value()});
    });
    return future;
}

Future<RespOf<std::vector<CloudDevice>>> CloudApi::getUserDevices() const {
    return api_.record<std::vector<CloudDevice>>(withoutBody("GET", QStringLiteral("/app-api/kvo/device/list")),
                                                 QStringLiteral("getUserDevices："), [](const OrderedJson& data) {
                                                     return kvo::readList<CloudDevice>(data, &CloudDevice::fromJson);
                                                 });
}

Future<RespOf<std::optional<StorageAccessConfig>>> CloudApi::getUserStorageAccessConfig() const {
    using Current = std::optional<StorageAccessConfig>;
    auto [future, promise] = Future<RespOf<Current>>::make();
    api_.record<Current>(withoutBody("GET", QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig")),
                         QStringLiteral("getUserStorageAccessConfig："), &currentConfigOf)
        .then(&api_, [promise](RespOf<Current> answer) {
            // `value` is an optional around an optional, and only the outer one is tested: it is
            // set whenever the payload was read, even with no configuration chosen. The response
            // is then rebuilt with 0 and an empty text, keeping its data; otherwise it passes
            // through unchanged.
            if (answer.value) answer.resp = Resp{0, QString(), answer.resp.data};
            promise.set(std::move(answer));
        });
    return future;
}

Future<Resp> CloudApi::setUserStorageAccessConfig(qint64 accessConfigId) const {
    // Only the configuration id carries a value; the download settings are sent as explicit nulls.
    return api_.envelope(withBody("POST", QStringLiteral("/app-api/kvo/msg/setUserStorageAccessConfig"),
                                  {{"accessConfigId", accessConfigId},
                                   {"enableAutoDownload", nullptr},
                                   {"maxWifiAutoDownloadSize", nullptr},
                                   {"maxOtherNetAutoDownloadSize", nullptr}}),
                         QStringLiteral("setUserStorageAccessConfig："));
}

Future<RespOf<std::vector<StorageAccessConfig>>> CloudApi::getStorageAccessConfigList() const {
    QUrlQuery query;
    // One page is requested and no further one, so the list holds at most what a page of size 100
    // returns.
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("100"));
    return api_.record<std::vector<StorageAccessConfig>>(
        withoutBody("GET", QStringLiteral("/app-api/kvo/storage-access-config/page"), query),
        QStringLiteral("getStorageAccessConfigList："), [](const OrderedJson& data) {
            // This payload is a page around the list, so pageList takes the list out first;
            // getUserDevices reads its payload as the list directly.
            return kvo::readList<StorageAccessConfig>(kvo::pageList(data), &StorageAccessConfig::fromJson);
        });
}

Future<Resp> CloudApi::createStorageAccessConfig(const StorageAccessConfig& config) const {
    return api_.envelope(withBody("POST", QStringLiteral("/app-api/kvo/storage-access-config/create"), storageBody(config)),
                         QStringLiteral("createStorageAccessConfig："));
}

Future<Resp> CloudApi::updateStorageAccessConfig(const StorageAccessConfig& config) const {
    OrderedJson body{{"id", config.id}};
    // Merges the shared fields in after the id. storageBody has no "id" key, so the id set above
    // is not overwritten.
    body.update(storageBody(config));
    return api_.envelope(withBody("PUT", QStringLiteral("/app-api/kvo/storage-access-config/update"), body),
                         QStringLiteral("updateStorageAccessConfig："));
}

Future<Resp> CloudApi::deleteStorageAccessConfig(qint64 id) const {
    // The id travels in the query, not in a body: 42 gives "id=42".
    return api_.envelope(withoutBody("DELETE", QStringLiteral("/app-api/kvo/storage-access-config/delete"), idQuery(id)),
                         QStringLiteral("deleteStorageAccessConfig："));
}

}  // namespace qm
