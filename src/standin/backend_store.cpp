/*
 * Keeps accounts, SMS codes, sessions and upload records in SQLite. Statements that change rows go
 * through run(), which reports how many changed, and queries go through rows(), whose reader takes
 * columns by position. Single-row lookups return nullopt when nothing matches. The present time is
 * not read here: callers pass it in or judge expiry themselves. Checking an SMS code takes several
 * statements, so these share one transaction.
 */
#include "standin/backend_store.h"

#include "core/db/db_error.h"
#include "core/db/owner_only_database.h"
#include "standin/backend_schema.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qm::standin {
namespace {

// This count shapes each stored hash but is not saved beside it. With another value here,
// passwords hashed before the change would no longer match.
constexpr int kPbkdf2Iterations = 100000;

// Throws when the generator fails, so that a buffer of zeros is not used as a salt.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), size) != 1) {
        throw DbError(QStringLiteral("the system has no random bytes to give"));
    }
    return bytes;
}

// Derives 32 bytes with PBKDF2-HMAC-SHA256 and returns them as 64 hexadecimal characters. The salt
// is expected as raw bytes, not as the hexadecimal text the table holds; the same password and
// salt give the same result, which passwordMatches() relies on.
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

// Reads by position, so the order must stay that of kUserColumns: id, mobile, nickname, avatar,
// point.
UserRow readUser(Statement& s) { return UserRow{s.integer(0), s.text(1), s.text(2), s.text(3), s.integer(4)}; }

// The space at the end lets callers append their WHERE clause directly.
constexpr const char* kUserColumns = "SELECT id, mobile, nickname, avatar, point FROM users ";

}  // namespace

// The schema is prepared before the constructor returns, so the other methods can count on their
// tables being there.
BackendStore::BackendStore(const QString& databasePath) : db_(ownerOnlyDatabaseFile(databasePath), nullptr) {
    prepareBackendSchema(db_);
}

// Steps until the statement is done, dropping any rows it yields, then returns the connection's
// change count. An UPDATE or DELETE that matches no row gives 0, which takeSmsCode() uses to learn
// whether a code was removed.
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

// Each account gets a fresh salt, so equal passwords are stored as different hashes. The id is
// read right after the insert because it is that of the connection's latest one; another insert in
// between would replace it.
qint64 BackendStore::createUser(const QString& mobile, const QString& password) {
    const QByteArray salt = randomBytes(16);
    run("INSERT INTO users (mobile, password_salt, password_hash) VALUES (?, ?, ?)",
        {mobile, QString::fromLatin1(salt.toHex()), passwordHash(password, salt)});
    return db_.lastInsertRowId();
}

// Hashes the given password with the stored salt, decoded from hexadecimal, and compares the two
// texts. An unknown user gives false.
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
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // buffers.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

// Replaces salt and hash in one statement, so they cannot get out of step. Sessions stay as they
// are; ending them is a separate call to removeSessionsOf().
void BackendStore::setPassword(qint64 userId, const QString& password) {
    const QByteArray salt = randomBytes(16);
    run("UPDATE users SET password_salt = ?, password_hash = ? WHERE id = ?",
        {QString::fromLatin1(salt.toHex()), passwordHash(password, salt), userId});
}

// An absent value is bound as NULL, and coalesce then keeps the column's old one: a nickname given
// without an avatar changes the nickname alone.
void BackendStore::updateProfile(qint64 userId, const std::optional<QString>& nickname,
                                 const std::optional<QString>& avatar) {
    run("UPDATE users SET nickname = coalesce(?, nickname), avatar = coalesce(?, avatar) WHERE id = ?",
        {toSql(nickname), toSql(avatar), userId});
}

void BackendStore::deleteUser(qint64 userId) { run("DELETE FROM users WHERE id = ?", {userId}); }

// Writing the row anew puts failed_tries back to 0, so a new code starts with its full number of
// tries.
void BackendStore::putSmsCode(const QString& mobile, int scene, const QString& code, qint64 expiresAt) {
    run("INSERT OR REPLACE INTO sms_codes (mobile, scene, code, expires_at, failed_tries) VALUES (?, ?, ?, ?, 0)",
        {mobile, qint64{scene}, code, expiresAt});
}

// Only looks: it neither spends the code nor counts a try. An expired code reads as none, and one
// with expires_at 5000 is already gone at 5000.
std::optional<QString> BackendStore::smsCode(const QString& mobile, int scene, qint64 now) {
    auto found = rows<QString>("SELECT code FROM sms_codes WHERE mobile = ? AND scene = ? AND expires_at > ?",
                               {mobile, qint64{scene}, now}, [](Statement& s) { return s.text(0); });
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Reading, comparing and counting form one transaction, so a failure partway leaves neither a
// spent code nor a lone count behind.
BackendStore::SmsCodeCheck BackendStore::takeSmsCode(const QString& mobile, int scene, const QString& code, qint64 now,
                                                     int maxWrongTries) {
    return db_.transaction([&] {
        const std::optional<QString> expected = smsCode(mobile, scene, now);
        // Without a live code there is nothing to count against, so the answer is a plain wrong.
        if (!expected) return SmsCodeCheck::wrong;
        if (*expected == code) {
            run("DELETE FROM sms_codes WHERE mobile = ? AND scene = ?", {mobile, qint64{scene}});
            return SmsCodeCheck::accepted;
        }
        // The try is counted before the limit is tested. With maxWrongTries 5, the fourth wrong
        // code sets the count to 4 and the DELETE matches nothing; the fifth sets it to 5, the row
        // goes and the result is voided. From then on even the right code is wrong, until a new
        // one is put.
        run("UPDATE sms_codes SET failed_tries = failed_tries + 1 WHERE mobile = ? AND scene = ?", {mobile, qint64{scene}});
        const qint64 voided = run("DELETE FROM sms_codes WHERE mobile = ? AND scene = ? AND failed_tries >= ?",
                                  {mobile, qint64{scene}, qint64{maxWrongTries}});
        return voided == 1 ? SmsCodeCheck::voided : SmsCodeCheck::wrong;
    });
}

// The insert names no columns, so the values must follow the table's order, which starts with the
// access token, unlike SessionRow.
void BackendStore::putSession(const SessionRow& session) {
    run("INSERT INTO sessions VALUES (?, ?, ?, ?)",
        {session.accessToken, session.refreshToken, session.userId, session.expiresTime});
}

// Returns expired sessions too, with their expiry time, and leaves the decision to the caller.
std::optional<SessionRow> BackendStore::sessionByAccessToken(const QString& accessToken) {
    auto found = rows<SessionRow>(
        "SELECT user_id, access_token, refresh_token, expires_time FROM sessions WHERE access_token = ?", {accessToken},
        [](Statement& s) { return SessionRow{s.integer(0), s.text(1), s.text(2), s.integer(3)}; });
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The refresh token lies in the same row and goes with it.
void BackendStore::removeSession(const QString& accessToken) {
    run("DELETE FROM sessions WHERE access_token = ?", {accessToken});
}

void BackendStore::removeSessionsOf(qint64 userId, const QString& kept) {
    run("DELETE FROM sessions WHERE user_id = ? AND access_token <> ?", {userId, kept});
}

// Records the name, the uploader and the type, not the file's content. As with sessions, the
// values follow the table's column order.
void BackendStore::addUpload(const QString& name, qint64 userId, const QString& contentType) {
    run("INSERT INTO uploads VALUES (?, ?, ?)", {name, userId, contentType});
}

// Looks by name alone; nullopt means that no upload was recorded under it.
std::optional<QString> BackendStore::uploadContentType(const QString& name) {
    auto found = rows<QString>("SELECT content_type FROM uploads WHERE name = ?", {name},
                               [](Statement& s) { return s.text(0); });
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace qm::standin
