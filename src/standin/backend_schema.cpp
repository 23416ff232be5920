#include "standin/backend_schema.h"

#include <string>

namespace qm::standin {
namespace {

// 1: ids never given twice (AUTOINCREMENT), and the wrong tries an SMS code has had.
// 2: the place (store, bucket, region, path style) each message object was presigned for.
constexpr int kSchemaVersion = 2;

constexpr const char* kMessageObjectColumns =
    "message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE, file_id TEXT NOT NULL, "
    "object_key TEXT NOT NULL, storage_config_id INTEGER NOT NULL, server_url TEXT NOT NULL, bucket_name TEXT NOT NULL, "
    "region TEXT NOT NULL, path_style INTEGER NOT NULL, PRIMARY KEY (message_id, file_id)";

struct Table {
    const char* name;
    const char* columns;
    bool idsOfItsOwn;  // an INTEGER PRIMARY KEY "id" that must never be given twice
};

constexpr Table kTables[] = {
    {"users",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, mobile TEXT NOT NULL UNIQUE, password_salt TEXT NOT NULL, "
     "password_hash TEXT NOT NULL, nickname TEXT NOT NULL DEFAULT '', avatar TEXT NOT NULL DEFAULT '', "
     "point INTEGER NOT NULL DEFAULT 0, storage_config_id INTEGER, enable_auto_download INTEGER NOT NULL DEFAULT 1, "
     "max_wifi_auto_download_size INTEGER NOT NULL DEFAULT 209715200, "
     "max_other_net_auto_download_size INTEGER NOT NULL DEFAULT 1048576",
     true},
    {"sms_codes",
     "mobile TEXT NOT NULL, scene INTEGER NOT NULL, code TEXT NOT NULL, expires_at INTEGER NOT NULL, "
     "failed_tries INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (mobile, scene)",
     false},
    {"sessions",
     "access_token TEXT PRIMARY KEY, refresh_token TEXT NOT NULL, "
     "user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, expires_time INTEGER NOT NULL",
     false},
    {"devices",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
     "uuid TEXT NOT NULL, did TEXT NOT NULL, ip TEXT NOT NULL, version TEXT NOT NULL, port INTEGER NOT NULL, "
     "https INTEGER NOT NULL, fingerprint TEXT NOT NULL, alias TEXT NOT NULL, device_model TEXT NOT NULL, "
     "device_type TEXT NOT NULL, all_ips TEXT NOT NULL, im_token TEXT NOT NULL, valid INTEGER NOT NULL, "
     "UNIQUE (user_id, did)",
     true},
    {"messages",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
     "msg_id TEXT NOT NULL, msg_type INTEGER NOT NULL, msg_data TEXT NOT NULL, create_time INTEGER NOT NULL, "
     "sender_device_id TEXT NOT NULL, receiver_device_id TEXT NOT NULL, chat_search_key TEXT NOT NULL, "
     "UNIQUE (user_id, msg_id)",
     true},
    {"message_objects", kMessageObjectColumns, false},
    {"storage_reports",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
     "msg_id TEXT NOT NULL, file_id TEXT NOT NULL, byte_size INTEGER NOT NULL, success INTEGER NOT NULL, "
     "message TEXT NOT NULL",
     true},
    {"storage_configs",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
     "type TEXT NOT NULL, access_key TEXT, secret_key TEXT, bucket_name TEXT, server_url TEXT, region TEXT, "
     "path_style INTEGER NOT NULL",
     true},
    {"drive_types",
     "id INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, logo_url TEXT NOT NULL, server_url TEXT, "
     "official_url TEXT",
     false},
    {"drives",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
     "uuid TEXT NOT NULL, custom_name TEXT NOT NULL, pwd TEXT, pan_id INTEGER NOT NULL REFERENCES drive_types(id), "
     "server_url TEXT, account TEXT NOT NULL",
     true},
    {"uploads",
     "name TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
     "content_type TEXT NOT NULL",
     false},
};

constexpr const char* kAfterTables = R"SQL(
CREATE INDEX IF NOT EXISTS messages_by_conversation ON messages (user_id, chat_search_key, create_time);
INSERT OR IGNORE INTO drive_types VALUES
  (1, 'WebDAV', 'webdav', '', NULL, NULL),
  (2, 'Nextcloud', 'webdav', '', NULL, 'https://nextcloud.com');
)SQL";

qint64 singleInteger(SqliteConnection& db, const std::string& sql) {
    StatementUse statement(db, sql);
    return statement->step() ? statement->integer(0) : 0;
}

// A store of the first version: its ids were the largest one plus one, so a deleted last row's id
// came back. Each such table is copied into its current form, which keeps every row and its id;
// the next id then follows the largest one ever given from here on.
void migrateFromFirstVersion(SqliteConnection& db) {
    db.exec("PRAGMA foreign_keys = OFF");  // the copies replace tables that others refer to
    db.transaction([&db] {
        for (const Table& table : kTables) {
            if (!table.idsOfItsOwn) continue;
            const std::string name = table.name;
            const std::string copy = name + "_current";
            db.exec("CREATE TABLE " + copy + " (" + table.columns + ");" +
                    "INSERT INTO " + copy + " SELECT * FROM " + name + ";" +
                    "DROP TABLE " + name + ";" +
                    "ALTER TABLE " + copy + " RENAME TO " + name + ";");
        }
        db.exec("ALTER TABLE sms_codes ADD COLUMN failed_tries INTEGER NOT NULL DEFAULT 0");
    });
}

// A store of a version before 2 kept no place with its objects: each takes the one its configuration
// names now, the best record there is; an object whose configuration is gone takes none and can
// no longer be signed for.
void recordObjectPlaces(SqliteConnection& db) {
    db.exec("PRAGMA foreign_keys = OFF");
    db.transaction([&db] {
        db.exec(std::string("CREATE TABLE message_objects_current (") + kMessageObjectColumns + ");" +
                "INSERT INTO message_objects_current SELECT o.message_id, o.file_id, o.object_key, o.storage_config_id, "
                "coalesce(c.server_url, ''), coalesce(c.bucket_name, ''), coalesce(c.region, ''), coalesce(c.path_style, 1) "
                "FROM message_objects o LEFT JOIN storage_configs c ON c.id = o.storage_config_id;"
                "DROP TABLE message_objects;"
                "ALTER TABLE message_objects_current RENAME TO message_objects;");
    });
}

}  // namespace

void prepareBackendSchema(SqliteConnection& db) {
    db.exec("PRAGMA journal_mode = WAL");
    const qint64 version = singleInteger(db, "PRAGMA user_version");
    const bool earlierStore =
        version < kSchemaVersion &&
        singleInteger(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'users'") == 1;
    if (earlierStore && version == 0) migrateFromFirstVersion(db);
    if (earlierStore && version < 2) recordObjectPlaces(db);
    db.exec("PRAGMA foreign_keys = ON");
    for (const Table& table : kTables) {
        db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + table.name + " (" + table.columns + ")");
    }
    db.exec(kAfterTables);
    db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
}

}  // namespace qm::standin
