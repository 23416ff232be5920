#pragma once

#include "core/account/user_config.h"
#include "core/cloud/cloud_device.h"
#include "core/cloud/storage_access_config.h"
#include "core/db/sqlite_connection.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm::standin {

struct UserRow {
    qint64 id = 0;
    QString mobile;
    QString nickname;
    QString avatar;
    qint64 point = 0;
};

struct SessionRow {
    qint64 userId = 0;
    QString accessToken;
    QString refreshToken;
    qint64 expiresTime = 0;  // milliseconds since the epoch
};

struct DeviceRow {
    CloudDevice device;  // as the device list shows it
    QString imToken;     // the messaging signature handed to the device; a secret
    bool valid = true;   // false once another device kicked it off
};

struct MessageRow {
    QString msgId;
    qint64 msgType = 0;
    QString msgData;  // Base64, as the sender sent it
    qint64 createTime = 0;
    QString senderDeviceId;
    QString receiverDeviceId;
    QString chatSearchKey;
};

// Where one file of a file message lies: the store, bucket and key its upload address was presigned
// for. Its configuration gives the keys to sign with, never another place.
struct StoredObject {
    QString fileId;
    QString objectKey;
    qint64 storageConfigId = 0;
    QString serverUrl;
    QString bucket;
    QString region;
    bool pathStyle = true;
};

struct DriveRow {
    qint64 id = 0;
    QString uuid;
    QString customName;
    std::optional<QString> pwd;
    qint64 panId = 0;
    std::optional<QString> serverUrl;
    QString account;
};

struct DriveTypeRow {
    qint64 id = 0;
    QString name;
    QString type;
    QString logoUrl;
    std::optional<QString> serverUrl;
    std::optional<QString> officialUrl;
};

// A text column that may hold NULL.
inline std::optional<QString> optionalColumnText(Statement& statement, int column) {
    if (statement.isNull(column)) return std::nullopt;
    return statement.text(column);
}

// Everything the stand-in keeps, in one SQLite file. Used on one thread only.
class BackendStore {
public:
    explicit BackendStore(const QString& databasePath);

    // Accounts. Passwords are kept as salted PBKDF2 hashes.
    std::optional<UserRow> userByMobile(const QString& mobile);
    std::optional<UserRow> user(qint64 userId);
    qint64 createUser(const QString& mobile, const QString& password);
    bool passwordMatches(qint64 userId, const QString& password);
    void setPassword(qint64 userId, const QString& password);
    void updateProfile(qint64 userId, const std::optional<QString>& nickname, const std::optional<QString>& avatar);
    // The user and everything of theirs.
    void deleteUser(qint64 userId);

    // One SMS code per number and purpose; a new one replaces it. The right code is spent by its
    // use; a wrong one counts against the code, which is void after `maxWrongTries` of them.
    void putSmsCode(const QString& mobile, int scene, const QString& code, qint64 expiresAt);
    std::optional<QString> smsCode(const QString& mobile, int scene, qint64 now);
    enum class SmsCodeCheck { accepted, wrong, voided };
    SmsCodeCheck takeSmsCode(const QString& mobile, int scene, const QString& code, qint64 now, int maxWrongTries);

    void putSession(const SessionRow& session);
    std::optional<SessionRow> sessionByAccessToken(const QString& accessToken);
    void removeSession(const QString& accessToken);
    // Every session of the user but `kept` (none when empty).
    void removeSessionsOf(qint64 userId, const QString& kept);

    // Devices, one row per user and device id.
    std::optional<DeviceRow> device(qint64 userId, const QString& did);
    std::vector<DeviceRow> devices(qint64 userId);
    qint64 validDeviceCount(qint64 userId);
    void putDevice(const DeviceRow& device);  // by user and did
    bool removeDevice(qint64 userId, const QString& did);
    bool setDeviceValid(qint64 userId, const QString& did, bool valid);

    // Messages.
    bool messageExists(qint64 userId, const QString& msgId);
    void addMessage(qint64 userId, const MessageRow& message, const std::vector<StoredObject>& objects);
    // Newer than `syncTimestamp`, oldest first; or older, newest first.
    std::vector<MessageRow> messagePage(qint64 userId, const QString& chatSearchKey, qint64 syncTimestamp,
                                        bool newer, int pageSize);
    std::vector<StoredObject> storedObjects(qint64 userId, const QString& msgId);
    bool deleteMessage(qint64 userId, const QString& msgId);
    void addStorageReport(qint64 userId, const QString& msgId, const QString& fileId, qint64 byteSize, bool success,
                          const QString& message);
    qint64 storageReportCount(qint64 userId);

    // Storage access configurations (with their secret keys) and the user's settings.
    std::vector<StorageAccessConfig> storageConfigs(qint64 userId);
    std::optional<StorageAccessConfig> storageConfig(qint64 userId, qint64 configId);
    qint64 createStorageConfig(qint64 userId, const StorageAccessConfig& config);
    // A config whose secret key is absent keeps its old one.
    bool updateStorageConfig(qint64 userId, const StorageAccessConfig& config);
    bool deleteStorageConfig(qint64 userId, qint64 configId);
    UserConfig userConfig(qint64 userId);
    void putUserConfig(qint64 userId, const UserConfig& config);

    // Cloud drives and the drive types offered.
    std::vector<DriveRow> drives(qint64 userId);
    std::optional<DriveRow> drive(qint64 userId, qint64 driveId);
    qint64 createDrive(qint64 userId, const DriveRow& drive);
    bool updateDrive(qint64 userId, const DriveRow& drive);
    bool deleteDrive(qint64 userId, qint64 driveId);
    std::vector<DriveTypeRow> driveTypes();
    std::optional<DriveTypeRow> driveType(qint64 typeId);

    // Files uploaded through the upload route, by their generated name.
    void addUpload(const QString& name, qint64 userId, const QString& contentType);
    std::optional<QString> uploadContentType(const QString& name);

private:
    qint64 run(const std::string& sql, const std::vector<SqlValue>& values);
    template <typename Row, typename Read>
    std::vector<Row> rows(const std::string& sql, const std::vector<SqlValue>& values, Read read);

    SqliteConnection db_;
};

template <typename Row, typename Read>
std::vector<Row> BackendStore::rows(const std::string& sql, const std::vector<SqlValue>& values, Read read) {
    StatementUse statement(db_, sql);
    statement->bindAll(values);
    std::vector<Row> found;
    while (statement->step()) found.push_back(read(*statement));
    return found;
}

}  // namespace qm::standin
