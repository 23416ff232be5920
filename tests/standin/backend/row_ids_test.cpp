// Ids the stand-in gives out (accounts, storage configurations, drives) are never given twice: a
// client holding an old id must never reach someone else's new record with it.
#include "standin_fixture.h"

#include "core/db/sqlite_connection.h"

#include <functional>

namespace qm::test {
namespace {

using RowIds = StandinTest;

StorageAccessConfig someStorage() {
    return StorageAccessConfig{0, QStringLiteral("minio"), QStringLiteral("key"), QStringLiteral("secret"), QStringLiteral("bucket"),
                               QStringLiteral("http://127.0.0.1:9"), QStringLiteral("us-east-1"), true};
}

// The store's layout before ids were kept from coming back.
constexpr const char* kFirstLayout = R"SQL(
CREATE TABLE users (
  id INTEGER PRIMARY KEY, mobile TEXT NOT NULL UNIQUE, password_salt TEXT NOT NULL, password_hash TEXT NOT NULL,
  nickname TEXT NOT NULL DEFAULT '', avatar TEXT NOT NULL DEFAULT '', point INTEGER NOT NULL DEFAULT 0,
  storage_config_id INTEGER, enable_auto_download INTEGER NOT NULL DEFAULT 1,
  max_wifi_auto_download_size INTEGER NOT NULL DEFAULT 209715200,
  max_other_net_auto_download_size INTEGER NOT NULL DEFAULT 1048576);
CREATE TABLE sms_codes (
  mobile TEXT NOT NULL, scene INTEGER NOT NULL, code TEXT NOT NULL, expires_at INTEGER NOT NULL,
  PRIMARY KEY (mobile, scene));
CREATE TABLE sessions (
  access_token TEXT PRIMARY KEY, refresh_token TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, expires_time INTEGER NOT NULL);
CREATE TABLE devices (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  uuid TEXT NOT NULL, did TEXT NOT NULL, ip TEXT NOT NULL, version TEXT NOT NULL, port INTEGER NOT NULL,
  https INTEGER NOT NULL, fingerprint TEXT NOT NULL, alias TEXT NOT NULL, device_model TEXT NOT NULL,
  device_type TEXT NOT NULL, all_ips TEXT NOT NULL, im_token TEXT NOT NULL, valid INTEGER NOT NULL,
  UNIQUE (user_id, did));
CREATE TABLE messages (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  msg_id TEXT NOT NULL, msg_type INTEGER NOT NULL, msg_data TEXT NOT NULL, create_time INTEGER NOT NULL,
  sender_device_id TEXT NOT NULL, receiver_device_id TEXT NOT NULL, chat_search_key TEXT NOT NULL,
  UNIQUE (user_id, msg_id));
CREATE INDEX messages_by_conversation ON messages (user_id, chat_search_key, create_time);
CREATE TABLE message_objects (
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE, file_id TEXT NOT NULL,
  object_key TEXT NOT NULL, storage_config_id INTEGER NOT NULL, PRIMARY KEY (message_id, file_id));
CREATE TABLE storage_reports (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  msg_id TEXT NOT NULL, file_id TEXT NOT NULL, byte_size INTEGER NOT NULL, success INTEGER NOT NULL,
  message TEXT NOT NULL);
CREATE TABLE storage_configs (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL, access_key TEXT, secret_key TEXT, bucket_name TEXT, server_url TEXT, region TEXT,
  path_style INTEGER NOT NULL);
CREATE TABLE drive_types (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, logo_url TEXT NOT NULL, server_url TEXT,
  official_url TEXT);
INSERT INTO drive_types VALUES (1, 'WebDAV', 'webdav', '', NULL, NULL);
CREATE TABLE drives (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  uuid TEXT NOT NULL, custom_name TEXT NOT NULL, pwd TEXT, pan_id INTEGER NOT NULL REFERENCES drive_types(id),
  server_url TEXT, account TEXT NOT NULL);
CREATE TABLE uploads (
  name TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content_type TEXT NOT NULL);
INSERT INTO users (id, mobile, password_salt, password_hash) VALUES (5, '13800000059', '00', '00');
INSERT INTO storage_configs VALUES (3, 5, 'minio', 'key', 'secret', 'bucket', 'http://127.0.0.1:9', NULL, 1);
INSERT INTO messages VALUES (4, 5, 'old', 0, 'dGV4dA==', 1, 'sp_a', 'sp_b', 'sp_a-sp_b');
INSERT INTO message_objects VALUES (4, 'f1', 'u5/abc', 3);
INSERT INTO sms_codes VALUES ('13800000059', 4, '123456', 9999999999999);
)SQL";

// Creates a record, deletes it and creates another, whose id must be larger. SQLite by itself
// gives a plain INTEGER PRIMARY KEY the largest id present plus one, so deleting the newest row
// would free its id: after row 1 is deleted from a table that held only that row, the next one is
// 1 again.
TEST_F(RowIds, AreNeverGivenTwiceEvenWhenTheirRowIsDeleted) {
    signUp(QStringLiteral("13800000050"));
    // Counts across both creations, giving the numbers 13800000051 and 13800000052, so that the
    // second sign-up is not for a number used before.
    int accounts = 0;
    // The order matters: storage configurations and drives are made under the account signed up
    // above, while the account kind drops that token and deletes the accounts it makes, so it
    // comes last.
    const struct Kind {
        const char* what;
        std::function<qint64()> create;
        std::function<bool(qint64)> remove;
    } kinds[] = {
        {"storage configuration",
         [&] { return await(cloudApi().createStorageAccessConfig(someStorage())).data.get<qint64>(); },
         [&](qint64 id) { return await(cloudApi().deleteStorageAccessConfig(id)).isSuccess(); }},
        {"drive",
         [&] {
             const RespOf<UserPanInfo> made =
                 await(panApi().createUserPan(QStringLiteral("Home"), std::nullopt, 1, QStringLiteral("https://dav.example/"), QStringLiteral("ann")));
             // A failed creation gives -1, which fails the check for a positive id instead of
             // passing for one.
             return made.value ? made.value->id : qint64{-1};
         },
         [&](qint64 id) { return await(panApi().deleteUserPan(id)).isSuccess(); }},
        {"account",
         [&] {
             // The new account's token replaces the old one and carries its id. The matching
             // remove ignores the id it is handed, because deleteUser acts on the signed-in
             // account, which is the one made here.
             token_.reset();
             signUp(QStringLiteral("1380000005%1").arg(++accounts));
             return token_ ? token_->userId : qint64{-1};
         },
         [&](qint64) { return await(api_->deleteUser()); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const qint64 first = kind.create();
        ASSERT_GT(first, 0);
        // If the row stayed, the next id would be larger anyway and the comparison below would
        // prove nothing.
        ASSERT_TRUE(kind.remove(first));
        EXPECT_GT(kind.create(), first);
    }
}

TEST_F(RowIds, AStoreOfTheFirstLayoutKeepsItsRowsAndGivesNoIdTwiceFromThenOn) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("backend.sqlite"));
    SqliteConnection(path, nullptr).exec(kFirstLayout);
    standin::StandinOptions options;
    options.address = QStringLiteral("127.0.0.1");
    options.dataDir = folder.path();
    options.testRoutes = true;
    startStandin(options);

    signUp(QStringLiteral("13800000058"));
    EXPECT_EQ(token_->userId, 6) << "after the largest id kept";
    // Deleting account 6 makes 5 the largest id in the table again. The next sign-up must still
    // get 7; counting from the rows present would give 6 a second time.
    ASSERT_TRUE(await(api_->deleteUser()));
    token_.reset();
    signUp(QStringLiteral("13800000057"));
    EXPECT_EQ(token_->userId, 7);
    EXPECT_EQ(smsCode(QStringLiteral("13800000059"), SmsSceneEnum::resetPassword), QStringLiteral("123456"));

    SqliteConnection store(path, nullptr);
    // Gives the first column of the first row. A query without rows gives "(none)", which fails a
    // comparison with a readable value and is the wanted result of the last check.
    const auto single = [&store](const std::string& sql) {
        StatementUse statement(store, sql);
        return statement->step() ? statement->text(0) : QStringLiteral("(none)");
    };
    EXPECT_EQ(single("SELECT mobile FROM users WHERE id = 5"), QStringLiteral("13800000059"));
    // Follows the object to its message and its storage configuration, both under account 5. A
    // lost row or a changed id on either side would break a join and give "(none)".
    EXPECT_EQ(single("SELECT o.object_key FROM message_objects o JOIN messages m ON m.id = o.message_id "
                     "JOIN storage_configs c ON c.id = o.storage_config_id WHERE m.user_id = 5 AND c.user_id = 5"),
              QStringLiteral("u5/abc"));
    // The old layout has none of these columns in message_objects, so the values must have been
    // copied from configuration 3. Joining with || gives NULL as soon as one part is NULL, so a
    // single unfilled column fails the check. The region is left out because it is NULL in that
    // configuration.
    EXPECT_EQ(single("SELECT server_url || ' ' || bucket_name || ' ' || path_style FROM message_objects"),
              QStringLiteral("http://127.0.0.1:9 bucket 1"))
        << "an object kept before places were recorded takes its configuration's";
    EXPECT_EQ(single("PRAGMA foreign_key_check"), QStringLiteral("(none)"));
}

}  // namespace
}  // namespace qm::test
