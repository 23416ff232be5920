/*
 * Keeps the object-storage configurations of each user and the user's own settings, one of which
 * is the choice of a configuration. The choice lives in the users table as a nullable id, so
 * deleting a configuration touches both tables. Configurations are looked up by user id and their
 * own id together.
 */
#include "standin/backend_store.h"

namespace qm::standin {
namespace {

// The positions feed readConfig; columns 2 to 6 are read there as optional text.
constexpr const char* kConfigColumns =
    "SELECT id, type, access_key, secret_key, bucket_name, server_url, region, path_style FROM storage_configs ";

StorageAccessConfig readConfig(Statement& s) {
    return StorageAccessConfig{s.integer(0),        s.text(1),           optionalColumnText(s, 2), optionalColumnText(s, 3),
                               optionalColumnText(s, 4), optionalColumnText(s, 5), optionalColumnText(s, 6), s.integer(7) != 0};
}

}  // namespace

std::vector<StorageAccessConfig> BackendStore::storageConfigs(qint64 userId) {
    return rows<StorageAccessConfig>(std::string(kConfigColumns) + "WHERE user_id = ? ORDER BY id", {userId},
                                     readConfig);
}

std::optional<StorageAccessConfig> BackendStore::storageConfig(qint64 userId, qint64 configId) {
    auto found = rows<StorageAccessConfig>(std::string(kConfigColumns) + "WHERE user_id = ? AND id = ?",
                                           {userId, configId}, readConfig);
    if (found.empty()) return std::nullopt;
    return found.front();
}

qint64 BackendStore::createStorageConfig(qint64 userId, const StorageAccessConfig& c) {
    run("INSERT INTO storage_configs (user_id, type, access_key, secret_key, bucket_name, server_url, region, "
        "path_style) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {userId, c.type, toSql(c.accessKey), toSql(c.secretKey), toSql(c.bucketName), toSql(c.serverUrl),
         toSql(c.region), toSql(c.pathStyle)});
    return db_.lastInsertRowId();
}

// coalesce keeps the stored secret key when c.secretKey is unset, so a caller can edit the rest
// without knowing it. The other optional columns have no such rule: an unset access key is written
// as NULL.
bool BackendStore::updateStorageConfig(qint64 userId, const StorageAccessConfig& c) {
    return run("UPDATE storage_configs SET type = ?, access_key = ?, secret_key = coalesce(?, secret_key), "
               "bucket_name = ?, server_url = ?, region = ?, path_style = ? WHERE user_id = ? AND id = ?",
               {c.type, toSql(c.accessKey), toSql(c.secretKey), toSql(c.bucketName), toSql(c.serverUrl),
                toSql(c.region), toSql(c.pathStyle), userId, c.id}) == 1;
}

bool BackendStore::deleteStorageConfig(qint64 userId, qint64 configId) {
    // The choice is cleared first and in the same transaction, so the user is never left pointing
    // at a deleted configuration. A user who chose another one keeps that choice. The result is
    // false if no configuration of this user had the id.
    return db_.transaction([&] {
        run("UPDATE users SET storage_config_id = NULL WHERE id = ? AND storage_config_id = ?", {userId, configId});
        return run("DELETE FROM storage_configs WHERE user_id = ? AND id = ?", {userId, configId}) == 1;
    });
}

UserConfig BackendStore::userConfig(qint64 userId) {
    auto found = rows<UserConfig>(
        "SELECT storage_config_id, enable_auto_download, max_wifi_auto_download_size, "
        "max_other_net_auto_download_size FROM users WHERE id = ?",
        {userId}, [](Statement& s) {
            // NULL means that no configuration is chosen, so it is tested before the column is
            // read as a number.
            return UserConfig{s.isNull(0) ? std::nullopt : std::optional<qint64>(s.integer(0)), s.integer(1) != 0,
                              s.integer(2), s.integer(3)};
        });
    // An unknown user gets the default settings, not an error.
    return found.empty() ? UserConfig{} : found.front();
}

// This is an update only: for an unknown user id nothing is stored and nothing is reported.
void BackendStore::putUserConfig(qint64 userId, const UserConfig& c) {
    run("UPDATE users SET storage_config_id = ?, enable_auto_download = ?, max_wifi_auto_download_size = ?, "
        "max_other_net_auto_download_size = ? WHERE id = ?",
        {toSql(c.storageAccessConfigId), toSql(c.enableAutoDownload), c.maxWifiAutoDownloadSize,
         c.maxOtherNetAutoDownloadSize, userId});
}

}  // namespace qm::standin
