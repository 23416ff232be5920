/*
 * Binds each UserConfig member to its JSON key in one table, which reading and writing both walk,
 * so the two directions cannot drift apart.
 */
#include "core/account/user_config.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

// toString prints what toJson writes, so a member left out here would be missing from the log text
// as well as from the stored form.
constexpr JsonField<UserConfig> kUserConfigFields[] = {
    nullableKey<&UserConfig::storageAccessConfigId>("storageAccessConfigId"),
    defaultedKey<&UserConfig::enableAutoDownload>("enableAutoDownload"),
    defaultedKey<&UserConfig::maxWifiAutoDownloadSize>("maxWifiAutoDownloadSize"),
    defaultedKey<&UserConfig::maxOtherNetAutoDownloadSize>("maxOtherNetAutoDownloadSize"),
};

}  // namespace

QString UserConfig::toString() const { return describeRecord(QStringLiteral("UserConfig"), toJson()); }

OrderedJson UserConfig::toJson() const { return writeRecord(*this, kUserConfigFields); }

Result<UserConfig> UserConfig::fromJson(const OrderedJson& json) {
    return readRecord<UserConfig>(json, QStringLiteral("UserConfig"), kUserConfigFields);
}

}  // namespace qm
