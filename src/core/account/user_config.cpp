#include "core/account/user_config.h"

namespace qm {

QString UserConfig::toString() const {
    return QStringLiteral("UserConfig(storageAccessConfigId: %1, enableAutoDownload: %2, maxWifiAutoDownloadSize: %3, "
                          "maxOtherNetAutoDownloadSize: %4)")
        .arg(storageAccessConfigId ? QString::number(*storageAccessConfigId) : QStringLiteral("null"),
             enableAutoDownload ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(maxWifiAutoDownloadSize)
        .arg(maxOtherNetAutoDownloadSize);
}

OrderedJson UserConfig::toJson() const {
    return {{"storageAccessConfigId", nullableJson(storageAccessConfigId)},
            {"enableAutoDownload", enableAutoDownload},
            {"maxWifiAutoDownloadSize", maxWifiAutoDownloadSize},
            {"maxOtherNetAutoDownloadSize", maxOtherNetAutoDownloadSize}};
}

Result<UserConfig> UserConfig::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("UserConfig"));
    UserConfig config{f.optionalInt("storageAccessConfigId"), f.optionalBool("enableAutoDownload").value_or(false),
                      f.optionalInt("maxWifiAutoDownloadSize").value_or(kDefaultMaxWifiAutoDownloadSize),
                      f.optionalInt("maxOtherNetAutoDownloadSize").value_or(kDefaultMaxOtherNetAutoDownloadSize)};
    if (f.failed()) return f.error();
    return config;
}

}  // namespace qm
