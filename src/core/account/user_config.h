#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QString>

#include <optional>

namespace qm {

// The user's cloud settings as the backend keeps them.
struct UserConfig {
    static constexpr qint64 kDefaultMaxWifiAutoDownloadSize = 209715200;
    static constexpr qint64 kDefaultMaxOtherNetAutoDownloadSize = 1048576;

    std::optional<qint64> storageAccessConfigId;
    bool enableAutoDownload = false;
    qint64 maxWifiAutoDownloadSize = kDefaultMaxWifiAutoDownloadSize;
    qint64 maxOtherNetAutoDownloadSize = kDefaultMaxOtherNetAutoDownloadSize;

    bool operator==(const UserConfig&) const = default;

    // "UserConfig(storageAccessConfigId: 3, enableAutoDownload: true, ...)".
    QString toString() const;

    // All four keys.
    OrderedJson toJson() const;
    // Missing or null values read as the defaults.
    static Result<UserConfig> fromJson(const OrderedJson& json);
};

}  // namespace qm
