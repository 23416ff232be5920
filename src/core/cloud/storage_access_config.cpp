#include "core/cloud/storage_access_config.h"

namespace qm {

OrderedJson StorageAccessConfig::toJson() const {
    return {{"id", id},
            {"type", toJsonText(type)},
            {"accessKey", nullableJson(accessKey)},
            {"secretKey", nullableJson(secretKey)},
            {"bucketName", nullableJson(bucketName)},
            {"serverUrl", nullableJson(serverUrl)},
            {"region", nullableJson(region)},
            {"pathStyle", pathStyle}};
}

Result<StorageAccessConfig> StorageAccessConfig::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("StorageAccessConfig"));
    StorageAccessConfig config{f.requiredInt("id"),          f.requiredText("type"),      f.optionalText("accessKey"),
                               f.optionalText("secretKey"),  f.optionalText("bucketName"), f.optionalText("serverUrl"),
                               f.optionalText("region"),     f.optionalBool("pathStyle").value_or(false)};
    if (f.failed()) return f.error();
    return config;
}

}  // namespace qm
