/*
 * Turns a storage configuration into JSON and back through one field table that both directions
 * share, so a key renamed there changes writing and reading together.
 */
#include "core/cloud/storage_access_config.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

// A member left out of this table would be neither written nor read, and nothing here would report
// it.
constexpr JsonField<StorageAccessConfig> kStorageAccessFields[] = {
    requiredKey<&StorageAccessConfig::id>("id"),
    requiredKey<&StorageAccessConfig::type>("type"),
    nullableKey<&StorageAccessConfig::accessKey>("accessKey"),
    nullableKey<&StorageAccessConfig::secretKey>("secretKey"),
    nullableKey<&StorageAccessConfig::bucketName>("bucketName"),
    nullableKey<&StorageAccessConfig::serverUrl>("serverUrl"),
    nullableKey<&StorageAccessConfig::region>("region"),
    defaultedKey<&StorageAccessConfig::pathStyle>("pathStyle"),
};

}  // namespace

OrderedJson StorageAccessConfig::toJson() const { return writeRecord(*this, kStorageAccessFields); }

Result<StorageAccessConfig> StorageAccessConfig::fromJson(const OrderedJson& json) {
    return readRecord<StorageAccessConfig>(json, QStringLiteral("StorageAccessConfig"), kStorageAccessFields);
}

}  // namespace qm
