#include "standin/backend_store.h"

#include "core/db/db_error.h"
#include "core/db/owner_only_database.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qm::standin {
namespace {

constexpr const char* kSchema = R"SQL(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY, mobile TEXT NOT NULL UNIQUE, password_salt TEXT NOT NULL, password_hash TEXT NOT NULL,
  nickname TEXT NOT NULL DEFAULT '', avatar TEXT NOT NULL DEFAULT '', point INTEGER NOT NULL DEFAULT 0,
  storage_config_id INTEGER, enable_auto_download INTEGER NOT NULL DEFAULT 1,
  max_wifi_auto_download_size INTEGER NOT NULL DEFAULT 209715200,
  max_other_net_auto_download_size INTEGER NOT NULL DEFAULT 1048576);
CREATE TABLE IF NOT EXISTS sms_codes (
  mobile TEXT NOT NULL, scene INTEGER NOT NULL, code TEXT NOT NULL, expires_at INTEGER NOT NULL,
  PRIMARY KEY (mobile, scene));
CREATE TABLE IF NOT EXISTS sessions (
  access_token TEXT PRIMARY KEY, refresh_token TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, expires_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS devices (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  uuid TEXT NOT NULL, did TEXT NOT NULL, ip TEXT NOT NULL, version TEXT NOT NULL, port INTEGER NOT NULL,
  https INTEGER NOT NULL, fingerprint TEXT NOT NULL, alias TEXT NOT NULL, device_model TEXT NOT NULL,
  device_type TEXT NOT NULL, all_ips TEXT NOT NULL, im_token TEXT NOT NULL, valid INTEGER NOT NULL,
  UNIQUE (user_id, did));
CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  msg_id TEXT NOT NULL, msg_type INTEGER NOT NULL, msg_data TEXT NOT NULL, create_time INTEGER NOT NULL,
  sender_device_id TEXT NOT NULL, receiver_device_id TEXT NOT NULL, chat_search_key TEXT NOT NULL,
  UNIQUE (user_id, msg_id));
CREATE INDEX IF NOT EXISTS messages_by_conversation ON messages (user_id, chat_search_key, create_time);
CREATE TABLE IF NOT EXISTS message_objects (
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE, file_id TEXT NOT NULL,
  object_key TEXT NOT NULL, storage_config_id INTEGER NOT NULL, PRIMARY KEY (message_id, file_id));
CREATE TABLE IF NOT EXISTS storage_reports (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  msg_id TEXT NOT NULL, file_id TEXT NOT NULL, byte_size INTEGER NOT NULL, success INTEGER NOT NULL,
  message TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS storage_configs (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL, access_key TEXT, secret_key TEXT, bucket_name TEXT, server_url TEXT, region TEXT,
  path_style INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS drive_types (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, logo_url TEXT NOT NULL, server_url TEXT,
  official_url TEXT);
INSERT OR IGNORE INTO drive_types VALUES
  (1, 'WebDAV', 'webdav', '', NULL, NULL),
  (2, 'Nextcloud', 'webdav', '', NULL, 'https://nextcloud.com');
CREATE TABLE IF NOT EXISTS drives (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  uuid TEXT NOT NULL, custom_name TEXT NOT NULL, pwd TEXT, pan_id INTEGER NOT NULL REFERENCES drive_types(id),
  server_url TEXT, account TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS uploads (
  name TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content_type TEXT NOT NULL);
)SQL";

constexpr int kPbkdf2Iterations = 100000;

QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), size) != 1) {
        throw DbError(QStringLiteral("the system has no random bytes to give"));
    }
    return bytes;
}

QString passwordHash(const QString& password, const QByteArray& salt) {
    QByteArray hash(32, '\0');
    const QByteArray utf8 = password.toUtf8();
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          kPbkdf2Iterations, EVP_sha256(), static_cast<int>(hash.size()),
                          reinterpret_cast<unsigned char*>(hash.data())) != 1) {
        throw DbError(QStringLiteral("the password cannot be hashed"));
    }
    return QString::fromLatin1(hash.toHex());
}

UserRow readUser(Statement& s) { return UserRow{s.integer(0), s.text(1), s.text(2), s.text(3), s.integer(4)}; }

constexpr const char* kUserColumns = "SELECT id, mobile, nickname, avatar, point FROM users ";

}  // namespace

BackendStore::BackendStore(const QString& databasePath) : db_(ownerOnlyDatabaseFile(databasePath), nullptr) { db_.exec(kSchema); }

qint64 BackendStore::run(const std::string& sql, const std::vector<SqlValue>& values) {
    StatementUse statement(db_, sql);
    statement->bindAll(values);
    while (statement->step()) {
    }
    return db_.changes();
}

std::optional<UserRow> BackendStore::userByMobile(const QString& mobile) {
    auto found = rows<UserRow>(std::string(kUserColumns) + "WHERE mobile = ?", {mobile}, readUser);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<UserRow> BackendStore::user(qint64 userId) {
    auto found = rows<UserRow>(std::string(kUserColumns) + "WHERE id = ?", {userId}, readUser);
    if (found.empty()) return std::nullopt;
    return found.front();
}

qint64 BackendStore::createUser(const QString& mobile, const QString& password) {
    const QByteArray salt = randomBytes(16);
    run("INSERT INTO users (mobile, password_salt, password_hash) VALUES (?, ?, ?)",
        {mobile, QString::fromLatin1(salt.toHex()), passwordHash(password, salt)});
    return db_.lastInsertRowId();
}

bool BackendStore::passwordMatches(qint64 userId, const QString& password) {
    struct Stored {
        QString salt;
        QString hash;
    };
    const auto stored = rows<Stored>("SELECT password_salt, password_hash FROM users WHERE id = ?", {userId},
                                     [](Statement& s) { return Stored{s.text(0), s.text(1)}; });
    if (stored.empty()) return false;
    const QString given = passwordHash(password, QByteArray::fromHex(stored.front().salt.toLatin1()));
    // Constant-time comparison: the hashes are of equal length.
    const QByteArray a = given.toLatin1();
    const QByteArray b = stored.front().hash.toLatin1();
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

void BackendStore::setPassword(qint64 userId, const QString& password) {
    const QByteArray salt = randomBytes(16);
    run("UPDATE users SET password_salt = ?, password_hash = ? WHERE id = ?",
        {QString::fromLatin1(salt.toHex()), passwordHash(password, salt), userId});
}

void BackendStore::updateProfile(qint64 userId, const std::optional<QString>& nickname,
                                 const std::optional<QString>& avatar) {
    run("UPDATE users SET nickname = coalesce(?, nickname), avatar = coalesce(?, avatar) WHERE id = ?",
        {toSql(nickname), toSql(avatar), userId});
}

void BackendStore::deleteUser(qint64 userId) { run("DELETE FROM users WHERE id = ?", {userId}); }

void BackendStore::putSmsCode(const QString& mobile, int scene, const QString& code, qint64 expiresAt) {
    run("INSERT OR REPLACE INTO sms_codes VALUES (?, ?, ?, ?)", {mobile, qint64{scene}, code, expiresAt});
}

std::optional<QString> BackendStore::smsCode(const QString& mobile, int scene, qint64 now) {
    auto found = rows<QString>("SELECT code FROM sms_codes WHERE mobile = ? AND scene = ? AND expires_at > ?",
                               {mobile, qint64{scene}, now}, [](Statement& s) { return s.text(0); });
    if (found.empty()) return std::nullopt;
    return found.front();
}

bool BackendStore::takeSmsCode(const QString& mobile, int scene, const QString& code, qint64 now) {
    return run("DELETE FROM sms_codes WHERE mobile = ? AND scene = ? AND code = ? AND expires_at > ?",
               {mobile, qint64{scene}, code, now}) == 1;
}

void BackendStore::putSession(const SessionRow& session) {
    run("INSERT INTO sessions VALUES (?, ?, ?, ?)",
        {session.accessToken, session.refreshToken, session.userId, session.expiresTime});
}

std::optional<SessionRow> BackendStore::sessionByAccessToken(const QString& accessToken) {
    auto found = rows<SessionRow>(
        "SELECT user_id, access_token, refresh_token, expires_time FROM sessions WHERE access_token = ?", {accessToken},
        [](Statement& s) { return SessionRow{s.integer(0), s.text(1), s.text(2), s.integer(3)}; });
    if (found.empty()) return std::nullopt;
    return found.front();
}

void BackendStore::removeSession(const QString& accessToken) {
    run("DELETE FROM sessions WHERE access_token = ?", {accessToken});
}

void BackendStore::addUpload(const QString& name, qint64 userId, const QString& contentType) {
    run("INSERT INTO uploads VALUES (?, ?, ?)", {name, userId, contentType});
}

std::optional<QString> BackendStore::uploadContentType(const QString& name) {
    auto found = rows<QString>("SELECT content_type FROM uploads WHERE name = ?", {name},
                               [](Statement& s) { return s.text(0); });
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace qm::standin
