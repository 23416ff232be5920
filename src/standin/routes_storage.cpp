/*
 * Manages a user's object storage configurations and the settings that pick one of them. Create
 * and update bodies pass through configIn, which reads and checks them before the store is
 * touched, and configurations on their way out pass through shown. Each store call carries the
 * caller's user id, so an id is looked up for that user. The two settings routes share one
 * handler.
 */
#include "standin/backend_service.h"

#include <QUrl>

namespace qm::standin {
namespace {

// The comparison is exact, so "S3" is refused. The error text in configIn lists these values again
// and has to follow a change here.
const QStringList kStorageTypes{QStringLiteral("s3"), QStringLiteral("bitful"), QStringLiteral("minio")};

// What the program may see of a configuration: never its secret key.
OrderedJson shown(StorageAccessConfig config) {
    // config is a copy, so the caller's configuration keeps its key.
    config.secretKey.reset();
    return config.toJson();
}

bool isHttpAddress(const std::optional<QString>& address) {
    // The address is optional, so a missing one passes, while an empty one fails for lack of a
    // host. "localhost:9000" fails as well, because QUrl reads localhost as its scheme.
    if (!address) return true;
    const QUrl url(*address, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
}

// The configuration in a create or update body; `id` is read for updates only.
Result<StorageAccessConfig> configIn(const OrderedJson& body, bool withId) {
    JsonFields f(body, QStringLiteral("storage-access-config"));
    StorageAccessConfig config;
    if (withId) config.id = f.requiredInt("id");
    config.type = f.requiredText("type");
    config.accessKey = f.optionalText("accessKey");
    config.secretKey = f.optionalText("secretKey");
    config.bucketName = f.optionalText("bucketName");
    config.serverUrl = f.optionalText("serverUrl");
    config.region = f.optionalText("region");
    // A missing pathStyle means false, whereas S3Location starts out with true.
    config.pathStyle = f.optionalBool("pathStyle").value_or(false);
    // This comes before the checks of single values, so that a missing type is reported as such
    // and not as a wrong one.
    if (f.failed()) return f.error();
    if (!kStorageTypes.contains(config.type)) return Error{QStringLiteral("type must be s3, bitful or minio")};
    if (!isHttpAddress(config.serverUrl)) return Error{QStringLiteral("serverUrl is not an http(s) address")};
    return config;
}

}  // namespace

void BackendService::addStorageRoutes(HttpRouter& router) {
    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig"), [this](const Call& call) {
        const std::optional<qint64> id = store_.userConfig(call.userId).storageAccessConfigId;
        // With no configuration chosen, or the chosen one not found, the answer is still a
        // success, with null as its data.
        const std::optional<StorageAccessConfig> config = id ? store_.storageConfig(call.userId, *id) : std::nullopt;
        return success(config ? shown(*config) : OrderedJson());
    });

    // Both settings routes change only the values they are given (null leaves one as it is).
    const auto updateUserConfig = [this](const Call& call) {
        JsonFields f(call.body, QStringLiteral("user-config"));
        const std::optional<qint64> configId = f.optionalInt("accessConfigId");
        const std::optional<bool> autoDownload = f.optionalBool("enableAutoDownload");
        const std::optional<qint64> wifiLimit = f.optionalInt("maxWifiAutoDownloadSize");
        const std::optional<qint64> otherLimit = f.optionalInt("maxOtherNetAutoDownloadSize");
        if (f.failed()) return badRequest(f.error().message);
        // All checks come before the write. A body with a valid accessConfigId and a wifi limit of
        // -1 therefore changes nothing, not even the configuration.
        if (configId && !store_.storageConfig(call.userId, *configId)) return notFound(QStringLiteral("the storage configuration"));
        if ((wifiLimit && *wifiLimit < 0) || (otherLimit && *otherLimit < 0)) return badRequest(QStringLiteral("a size limit is negative"));
        // The settings are written back as a whole, so fields the body leaves out must come from
        // the stored ones. A body with only enableAutoDownload keeps both limits and the chosen
        // configuration. As null counts as left out, a choice can be replaced here but not
        // cleared.
        UserConfig config = store_.userConfig(call.userId);
        if (configId) config.storageAccessConfigId = configId;
        if (autoDownload) config.enableAutoDownload = *autoDownload;
        if (wifiLimit) config.maxWifiAutoDownloadSize = *wifiLimit;
        if (otherLimit) config.maxOtherNetAutoDownloadSize = *otherLimit;
        store_.putUserConfig(call.userId, config);
        return success(true);
    };
    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/msg/setUserStorageAccessConfig"), updateUserConfig);
    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/user-config/update"), updateUserConfig);

    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/kvo/user-config/get"), [this](const Call& call) {
        return success(store_.userConfig(call.userId).toJson());
    });

    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/kvo/storage-access-config/page"), [this](const Call& call) {
        OrderedJson list = OrderedJson::array();
        for (const StorageAccessConfig& config : store_.storageConfigs(call.userId)) list.push_back(shown(config));
        // Counted before the move, after which list can no longer be relied on.
        const auto total = static_cast<qint64>(list.size());
        return success(OrderedJson{{"list", std::move(list)}, {"total", total}});
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/storage-access-config/create"), [this](const Call& call) {
        const Result<StorageAccessConfig> config = configIn(call.body, false);
        if (!config.ok()) return badRequest(config.error().message);
        return success(store_.createStorageConfig(call.userId, *config));
    });

    addRoute(router, QStringLiteral("PUT"), QStringLiteral("/app-api/kvo/storage-access-config/update"), [this](const Call& call) {
        // Unlike the settings above, nothing is filled in from the stored configuration here:
        // optional texts the body leaves out reach the store unset, and a missing pathStyle
        // reaches it as false.
        const Result<StorageAccessConfig> config = configIn(call.body, true);
        if (!config.ok()) return badRequest(config.error().message);
        if (!store_.updateStorageConfig(call.userId, *config)) return notFound(QStringLiteral("the storage configuration"));
        return success(true);
    });

    addRoute(router, QStringLiteral("DELETE"), QStringLiteral("/app-api/kvo/storage-access-config/delete"), [this](const Call& call) {
        bool isNumber = false;
        // Missing or malformed text gives 0, so isNumber decides and not the value.
        const qint64 id = call.request.queryValue(QStringLiteral("id")).value_or(QString()).toLongLong(&isNumber);
        if (!isNumber) return badRequest(QStringLiteral("id is needed"));
        if (!store_.deleteStorageConfig(call.userId, id)) return notFound(QStringLiteral("the storage configuration"));
        return success(true);
    });
}

}  // namespace qm::standin
