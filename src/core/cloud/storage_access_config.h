#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QString>

#include <optional>

namespace qm {

// One of the user's object-storage configurations as the backend keeps it.
struct StorageAccessConfig {
    qint64 id = 0;
    QString type;  // "s3", "bitful" or "minio"
    std::optional<QString> accessKey;
    std::optional<QString> secretKey;  // a secret: never logged
    std::optional<QString> bucketName;
    std::optional<QString> serverUrl;
    std::optional<QString> region;
    bool pathStyle = false;

    bool operator==(const StorageAccessConfig&) const = default;

    // All eight keys.
    OrderedJson toJson() const;
    // `pathStyle` missing or null reads false.
    static Result<StorageAccessConfig> fromJson(const OrderedJson& json);
};

}  // namespace qm
