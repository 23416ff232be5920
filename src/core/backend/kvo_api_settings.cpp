/*
 * Reads and changes the user's storage configurations and settings, and asks for update data.
 * Calls that need a typed payload go through record, and plain changes go through envelope. The
 * update query uses exchange directly, because its result tells "no update" apart from an error
 * instead of returning a Resp.
 */
#include "core/backend/kvo_api.h"
#include "core/backend/kvo_api_record.h"
#include "core/backend/kvo_api_requests.h"

namespace qm {
namespace {

using kvo::withBody;
using kvo::withoutBody;

QUrlQuery idQuery(qint64 id) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QString::number(id));
    return query;
}

// Holds no id: creating sends this body as it is, and updating adds the id itself.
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
    // Null and {} both give a successful result holding an empty optional. Passing them to
    // fromJson would instead make "none chosen" depend on how it treats missing fields.
    if (data.is_null() || (data.is_object() && data.empty())) return std::optional<StorageAccessConfig>();
    Result<StorageAccessConfig> config = StorageAccessConfig::fromJson(data);
    if (!config.ok()) return config.error();
    return std::optional<StorageAccessConfig>(std::move(config).value());
}

}  // namespace

Future<RespOf<std::optional<StorageAccessConfig>>> KvoApi::getUserStorageAccessConfig() {
    using Current = std::optional<StorageAccessConfig>;
    auto [future, promise] = Future<RespOf<Current>>::make();
    record<Current>(withoutBody("GET", QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig")),
                    QStringLiteral("getUserStorageAccessConfig："), &currentConfigOf)
        .then(this, [promise](RespOf<Current> answer) {
            // answer.value is the outer optional, set whenever the payload was read, even when the
            // inner one says that nothing is chosen. In that case code becomes 0 and msg is
            // emptied while data is kept; failures pass unchanged.
            if (answer.value) answer.resp = Resp{0, QString(), answer.resp.data};
            promise.set(std::move(answer));
        });
    return future;
}

// Only the chosen configuration carries a value. The other settings are sent as explicit nulls,
// not left out.
Future<Resp> KvoApi::setUserStorageAccessConfig(qint64 accessConfigId) {
    return envelope(withBody("POST", QStringLiteral("/app-api/kvo/msg/setUserStorageAccessConfig"),
                             {{"accessConfigId", accessConfigId},
                              {"enableAutoDownload", nullptr},
                              {"maxWifiAutoDownloadSize", nullptr},
                              {"maxOtherNetAutoDownloadSize", nullptr}}),
                    QStringLiteral("setUserStorageAccessConfig："));
}

Future<RespOf<std::vector<StorageAccessConfig>>> KvoApi::getStorageAccessConfigList() {
    QUrlQuery query;
    // A single page of 100 is requested and no further page is fetched, so the result covers only
    // what that page holds.
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("100"));
    return record<std::vector<StorageAccessConfig>>(
        withoutBody("GET", QStringLiteral("/app-api/kvo/storage-access-config/page"), query),
        QStringLiteral("getStorageAccessConfigList："), [](const OrderedJson& data) {
            // An answer without "list" yields null, which readList refuses, so it becomes a
            // failure and not an empty result. One unreadable configuration likewise fails the
            // whole list.
            return kvo::readList<StorageAccessConfig>(kvo::pageList(data), &StorageAccessConfig::fromJson);
        });
}

Future<Resp> KvoApi::createStorageAccessConfig(const StorageAccessConfig& config) {
    return envelope(withBody("POST", QStringLiteral("/app-api/kvo/storage-access-config/create"), storageBody(config)),
                    QStringLiteral("createStorageAccessConfig："));
}

Future<Resp> KvoApi::updateStorageAccessConfig(const StorageAccessConfig& config) {
    // The merge keeps the id because storageBody has no key of that name; adding one there would
    // overwrite it.
    OrderedJson body{{"id", config.id}};
    body.update(storageBody(config));
    return envelope(withBody("PUT", QStringLiteral("/app-api/kvo/storage-access-config/update"), body),
                    QStringLiteral("updateStorageAccessConfig："));
}

Future<Resp> KvoApi::deleteStorageAccessConfig(qint64 id) {
    // The id travels in the address and not in a body: id 7 is sent as "?id=7".
    return envelope(withoutBody("DELETE", QStringLiteral("/app-api/kvo/storage-access-config/delete"), idQuery(id)),
                    QStringLiteral("deleteStorageAccessConfig："));
}

Future<RespOf<UserConfig>> KvoApi::getUserConfig() {
    return record<UserConfig>(withoutBody("GET", QStringLiteral("/app-api/kvo/user-config/get")),
                              QStringLiteral("getUserConfig："), &UserConfig::fromJson);
}

// The counterpart of setUserStorageAccessConfig on another path: here only enableAutoDownload
// carries a value and accessConfigId is null.
Future<Resp> KvoApi::setUserConfig(bool enableAutoDownload) {
    return envelope(withBody("POST", QStringLiteral("/app-api/kvo/user-config/update"),
                             {{"accessConfigId", nullptr},
                              {"enableAutoDownload", enableAutoDownload},
                              {"maxWifiAutoDownloadSize", nullptr},
                              {"maxOtherNetAutoDownloadSize", nullptr}}),
                    QStringLiteral("setUserConfig："));
}

// Gives three outcomes: an error when the exchange or the reading fails, an empty optional when
// there is nothing to offer, and otherwise the update data.
Future<Result<std::optional<AppUpdateData>>> KvoApi::getAppUpdateData(qint64 versionCode) {
    using Answer = Result<std::optional<AppUpdateData>>;
    auto [future, promise] = Future<Answer>::make();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("versionCode"), QString::number(versionCode));
    exchange(withoutBody("GET", QStringLiteral("/app-api/kvo/api/get-app-update-data"), query), [promise](Result<Resp> answer) {
        if (!answer.ok()) return promise.set(answer.error());
        kvo::logAnswer(QStringLiteral("getAppUpdateData："), answer.value());
        // A refusal of any code counts as "no update" here, as null data does. The caller cannot
        // tell them apart; only the log line above keeps the code.
        if (!answer->isSuccess() || answer->data.is_null()) return promise.set(std::optional<AppUpdateData>());
        Result<AppUpdateData> data = AppUpdateData::fromJson(answer->data);
        // Data that is present but unreadable is an error, so it is not mistaken for "no update".
        if (!data.ok()) return promise.set(data.error());
        promise.set(std::optional<AppUpdateData>(std::move(data).value()));
    });
    return future;
}

}  // namespace qm
