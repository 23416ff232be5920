// The database file: its tables as created, the upgrade of older files, and broken files.
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/db/select_file_dao.h"
#include "core/foundation/start_notices.h"
#include "db_test_support.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace qm::test {
namespace {

const QString kCurrentSchema = QStringLiteral(
    R"(CREATE TABLE IF NOT EXISTS "local_msg_data_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "msg_id" TEXT NOT NULL UNIQUE, "msg_type" INTEGER NOT NULL, "source_type" INTEGER NOT NULL DEFAULT 0, "msg_data" TEXT NOT NULL, "sender_device_id" TEXT NOT NULL DEFAULT '', "receiver_device_id" TEXT NOT NULL DEFAULT 'all', "chat_search_key" TEXT NOT NULL DEFAULT 'all', "timestamp" INTEGER NOT NULL, "user_id" INTEGER NOT NULL, "status" INTEGER NOT NULL);
CREATE TABLE sqlite_sequence(name,seq);
CREATE TABLE IF NOT EXISTS "local_file_msg_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "file_id" TEXT NOT NULL UNIQUE, "msg_id" TEXT NOT NULL, "file_name" TEXT NOT NULL, "file_type" INTEGER NOT NULL, "file_size" INTEGER NOT NULL, "no_wait" INTEGER NOT NULL CHECK ("no_wait" IN (0, 1)), "max_download_times" INTEGER NOT NULL DEFAULT 10, "get_url" TEXT NOT NULL, "put_url" TEXT NULL, "file_local_path" TEXT NOT NULL, "is_upload" INTEGER NOT NULL CHECK ("is_upload" IN (0, 1)), "percent" REAL NOT NULL, "file_handle_state" INTEGER NULL DEFAULT 0, "file_handle_msg" TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS "clipboard_content_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "content" TEXT NOT NULL, "create_time" INTEGER NOT NULL, "sender" TEXT NOT NULL, "base64_encoded" INTEGER NOT NULL CHECK ("base64_encoded" IN (0, 1)));
CREATE TABLE IF NOT EXISTS "device_setting_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "did" TEXT NOT NULL UNIQUE, "enable_clipboard_sync" INTEGER NOT NULL DEFAULT 0 CHECK ("enable_clipboard_sync" IN (0, 1)));
CREATE TABLE IF NOT EXISTS "message_entity_tb" ("entity_id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "msg_entity_type" TEXT NOT NULL, "id" TEXT NOT NULL, "file_name" TEXT NOT NULL, "file_type" TEXT NOT NULL, "media_id" TEXT NOT NULL, "path" TEXT NOT NULL, "saved_to_gallery" INTEGER NOT NULL CHECK ("saved_to_gallery" IN (0, 1)), "file_size" INTEGER NOT NULL, "data" TEXT NOT NULL, "status" INTEGER NOT NULL, "message_type" INTEGER NOT NULL, "base64_encoded" INTEGER NOT NULL CHECK ("base64_encoded" IN (0, 1)), "sender_alias" TEXT NOT NULL, "sender_device_id" TEXT NOT NULL, "receiver_alias" TEXT NOT NULL, "receiver_device_id" TEXT NOT NULL, "timestamp" INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS "pan_local_entity_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "file_name" TEXT NOT NULL, "file_type" TEXT NOT NULL, "file_size" INTEGER NOT NULL, "webdav_client_id" TEXT NOT NULL, "pan_path" TEXT NOT NULL, "local_path" TEXT NOT NULL, "timestamp" INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS "select_file_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "file_name" TEXT NOT NULL, "file_path" TEXT NOT NULL);
CREATE INDEX "message_entity_tb_id" ON "message_entity_tb" ("id");
CREATE INDEX "message_entity_tb_timestamp" ON "message_entity_tb" ("timestamp");
)");

// A file as an older version left it: the two cloud tables of the first version with one row
// each, and what every later version added, written independently of the upgrade code.
QString fixtureSql(int layoutVersion, int storedVersion) {
    // Each later layout is this one plus the additions below, in order. Both rows are inserted
    // first, so they get the added columns through their defaults and not through values of their
    // own.
    QString sql = QStringLiteral(
        R"(CREATE TABLE "local_msg_data_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "msg_id" TEXT NOT NULL UNIQUE, "msg_type" INTEGER NOT NULL, "msg_data" TEXT NOT NULL, "timestamp" INTEGER NOT NULL, "user_id" INTEGER NOT NULL, "status" INTEGER NOT NULL);
CREATE TABLE "local_file_msg_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "file_id" TEXT NOT NULL UNIQUE, "msg_id" TEXT NOT NULL, "file_name" TEXT NOT NULL, "file_type" INTEGER NOT NULL, "file_size" INTEGER NOT NULL, "no_wait" INTEGER NOT NULL CHECK ("no_wait" IN (0, 1)), "max_download_times" INTEGER NOT NULL DEFAULT 10, "get_url" TEXT NOT NULL, "file_local_path" TEXT NOT NULL, "is_upload" INTEGER NOT NULL CHECK ("is_upload" IN (0, 1)), "percent" REAL NOT NULL);
INSERT INTO local_msg_data_tb (msg_id, msg_type, msg_data, timestamp, user_id, status) VALUES ('msg-000001', 1, 'body', 1700000000, 7, 1);
INSERT INTO local_file_msg_tb (file_id, msg_id, file_name, file_type, file_size, no_wait, get_url, file_local_path, is_upload, percent) VALUES ('file-000001', 'msg-000001', 'a.png', 10, 42, 0, '', '/tmp/a.png', 1, 0.5);
)");
    // SQLite adds a NOT NULL column only with a default that is not null, as rows already there
    // need a value.
    if (layoutVersion >= 2) sql += QStringLiteral(R"(ALTER TABLE "local_msg_data_tb" ADD COLUMN "sender_device_id" TEXT NOT NULL DEFAULT '';)") + u'\n';
    if (layoutVersion >= 3) sql += QStringLiteral(R"(ALTER TABLE "local_file_msg_tb" ADD COLUMN "file_handle_msg" TEXT NOT NULL DEFAULT '';)") + u'\n';
    if (layoutVersion >= 4) sql += QStringLiteral(R"(ALTER TABLE "local_file_msg_tb" ADD COLUMN "put_url" TEXT NULL;)") + u'\n';
    if (layoutVersion >= 5) sql += QStringLiteral(R"(ALTER TABLE "local_file_msg_tb" ADD COLUMN "file_handle_state" INTEGER NULL DEFAULT 0;)") + u'\n';
    // The clipboard row lets the upgrade test tell a table that was kept from one that was made
    // anew and empty.
    if (layoutVersion >= 6) {
        sql += QStringLiteral(
            R"(CREATE TABLE "clipboard_content_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "content" TEXT NOT NULL, "create_time" INTEGER NOT NULL, "sender" TEXT NOT NULL, "base64_encoded" INTEGER NOT NULL CHECK ("base64_encoded" IN (0, 1)));
CREATE TABLE "device_setting_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "did" TEXT NOT NULL UNIQUE, "enable_clipboard_sync" INTEGER NOT NULL DEFAULT 0 CHECK ("enable_clipboard_sync" IN (0, 1)));
CREATE TABLE "message_entity_tb" ("entity_id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "msg_entity_type" TEXT NOT NULL, "id" TEXT NOT NULL, "file_name" TEXT NOT NULL, "file_type" TEXT NOT NULL, "media_id" TEXT NOT NULL, "path" TEXT NOT NULL, "saved_to_gallery" INTEGER NOT NULL CHECK ("saved_to_gallery" IN (0, 1)), "file_size" INTEGER NOT NULL, "data" TEXT NOT NULL, "status" INTEGER NOT NULL, "message_type" INTEGER NOT NULL, "base64_encoded" INTEGER NOT NULL CHECK ("base64_encoded" IN (0, 1)), "sender_alias" TEXT NOT NULL, "sender_device_id" TEXT NOT NULL, "receiver_alias" TEXT NOT NULL, "receiver_device_id" TEXT NOT NULL, "timestamp" INTEGER NOT NULL);
CREATE TABLE "pan_local_entity_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "file_name" TEXT NOT NULL, "file_type" TEXT NOT NULL, "file_size" INTEGER NOT NULL, "webdav_client_id" TEXT NOT NULL, "pan_path" TEXT NOT NULL, "local_path" TEXT NOT NULL, "timestamp" INTEGER NOT NULL);
INSERT INTO clipboard_content_tb (content, create_time, sender, base64_encoded) VALUES ('copied', 1700000000, 'phone', 0);
)");
    }
    if (layoutVersion >= 8) {
        sql += QStringLiteral(R"(CREATE TABLE "select_file_tb" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "file_name" TEXT NOT NULL, "file_path" TEXT NOT NULL);)") + u'\n';
    }
    if (layoutVersion >= 10) {
        sql += QStringLiteral(R"(ALTER TABLE "local_msg_data_tb" ADD COLUMN "receiver_device_id" TEXT NOT NULL DEFAULT 'all';
ALTER TABLE "local_msg_data_tb" ADD COLUMN "source_type" INTEGER NOT NULL DEFAULT 0;
)");
    }
    if (layoutVersion >= 11) sql += QStringLiteral(R"(ALTER TABLE "local_msg_data_tb" ADD COLUMN "chat_search_key" TEXT NOT NULL DEFAULT 'all';)") + u'\n';
    // The version number is set apart from the layout, so a file can claim another version than
    // its tables show. arg() applies to this last string only, not to the SQL before it.
    return sql + QStringLiteral("PRAGMA user_version = %1;\n").arg(storedVersion);
}

// Columns come in table order, so comparing the lists checks their order too. A table that does
// not exist gives an empty list, not an error.
QStringList columns(const QString& file, const QString& table) {
    return sqliteShell(file, QStringLiteral("SELECT name FROM pragma_table_info('%1');").arg(table))
        .split(u'\n', Qt::SkipEmptyParts);
}

// Ordering by rowid gives the order of creation. The name filter leaves out SQLite's own tables,
// such as sqlite_sequence, which AUTOINCREMENT brings in.
QStringList tables(const QString& file) {
    return sqliteShell(file, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                            "'sqlite_%' ORDER BY rowid;"))
        .split(u'\n', Qt::SkipEmptyParts);
}

int userVersion(const QString& file) { return sqliteShell(file, QStringLiteral("PRAGMA user_version;")).trimmed().toInt(); }

const QStringList kAllTables{QStringLiteral("local_msg_data_tb"),  QStringLiteral("local_file_msg_tb"),
                             QStringLiteral("clipboard_content_tb"), QStringLiteral("device_setting_tb"),
                             QStringLiteral("message_entity_tb"),  QStringLiteral("pan_local_entity_tb"),
                             QStringLiteral("select_file_tb")};

class SchemaTest : public DatabaseTest {
protected:
    // The old file must go first, or the CREATE TABLE statements would meet existing tables.
    // reopen() then drops any connection to the former file; the new object has opened nothing
    // yet, so the upgrade runs at the test's next statement.
    void writeFixture(int layoutVersion, int storedVersion) {
        QFile::remove(databaseFile());
        sqliteShell(databaseFile(), fixtureSql(layoutVersion, storedVersion));
        reopen();
    }
};

TEST_F(SchemaTest, FirstStartCreatesTheSevenTablesAtVersion11InWalMode) {
    LogCapture logs;
    EXPECT_FALSE(QFile::exists(databaseFile())) << "nothing is opened before the first statement";
    touch();

    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral(".schema")), kCurrentSchema);
    EXPECT_EQ(userVersion(databaseFile()), 11);
    // WAL mode is recorded in the file, so another process sees it; a mode set for one connection
    // only would not show here.
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("PRAGMA journal_mode;")).trimmed(), QStringLiteral("wal"));
    const auto records = logs.records(QStringLiteral("database"));
    ASSERT_FALSE(records.empty());
    // The path is logged first. The upgrade tests count on this one record and add the records of
    // the failed steps.
    EXPECT_EQ(records.front().message, QStringLiteral("database localtion: ") + databaseFile());
}

TEST_F(SchemaTest, ReopeningACurrentFileChangesNothing) {
    touch();
    valueOf(await(LocalMsgDao(database()).saveCloudMsg(7, {.msgId = QStringLiteral("msg-000001")}, 1)));
    reopen();
    // reopen() only makes a new object; this statement is what opens the file again and would run
    // any creation or upgrade.
    touch();
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral(".schema")), kCurrentSchema);
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("SELECT count(*) FROM local_msg_data_tb;")).trimmed(),
              QStringLiteral("1"));
}

struct UpgradeCase {
    friend void PrintTo(const UpgradeCase& c, std::ostream* out) {
        *out << "layout " << c.layoutVersion << ", stored " << c.storedVersion;
    }

    int layoutVersion;  // what the file holds
    int storedVersion;  // what its user_version says
    QStringList messageColumnsAfter;
    QStringList fileColumnsAfter;
    int infoRecords;  // guarded steps that failed because their column was there
};

const QStringList kMessageV1{QStringLiteral("id"), QStringLiteral("msg_id"), QStringLiteral("msg_type"),
                             QStringLiteral("msg_data"), QStringLiteral("timestamp"), QStringLiteral("user_id"),
                             QStringLiteral("status")};
const QStringList kFileV1{QStringLiteral("id"),        QStringLiteral("file_id"),   QStringLiteral("msg_id"),
                          QStringLiteral("file_name"), QStringLiteral("file_type"), QStringLiteral("file_size"),
                          QStringLiteral("no_wait"),   QStringLiteral("max_download_times"), QStringLiteral("get_url"),
                          QStringLiteral("file_local_path"), QStringLiteral("is_upload"), QStringLiteral("percent")};
// Added columns stand at the end in the order the steps add them, since SQLite appends them. A new
// file has source_type right after msg_type, so old and new files differ in column order, and
// positions must not be taken as fixed across the two.
const QStringList kMessageAdded{QStringLiteral("sender_device_id"), QStringLiteral("receiver_device_id"),
                                QStringLiteral("source_type"), QStringLiteral("chat_search_key")};
const QStringList kFileAdded{QStringLiteral("file_handle_msg"), QStringLiteral("put_url"),
                             QStringLiteral("file_handle_state")};

class UpgradeTest : public SchemaTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTest, UpgradesStepByStepKeepingRows) {
    const UpgradeCase& c = GetParam();
    writeFixture(c.layoutVersion, c.storedVersion);
    // The capture starts after the fixture is written and before the file is opened, so it holds
    // the records of this opening alone.
    LogCapture logs;
    touch();

    EXPECT_EQ(userVersion(databaseFile()), 11);
    EXPECT_EQ(tables(databaseFile()), kAllTables);
    EXPECT_EQ(columns(databaseFile(), QStringLiteral("local_msg_data_tb")), c.messageColumnsAfter);
    EXPECT_EQ(columns(databaseFile(), QStringLiteral("local_file_msg_tb")), c.fileColumnsAfter);
    // One record for the path, plus one for each step that found its column already there; a case
    // with 2 gives 3.
    EXPECT_EQ(logs.records(QStringLiteral("database")).size(), size_t(1 + c.infoRecords));

    const auto message = valueOf(await(LocalMsgDao(database()).getByMsgId(QStringLiteral("msg-000001"))));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->msgData, QStringLiteral("body"));
    // The row is older than these columns, so it must show their defaults. putUrl has none and
    // reads as no value; 0.5 is exact in binary, so it can be compared for equality.
    EXPECT_EQ(message->senderDeviceId, QString());
    EXPECT_EQ(message->receiverDeviceId, QStringLiteral("all"));
    EXPECT_EQ(message->chatSearchKey, QStringLiteral("all"));
    const auto file = valueOf(await(LocalFileMsgDao(database()).getByFileId(QStringLiteral("file-000001"))));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileHandleMsg, QString());
    EXPECT_EQ(file->fileHandleState, 0);
    EXPECT_EQ(file->putUrl, std::nullopt);
    EXPECT_EQ(file->percent, 0.5);
    if (c.layoutVersion >= 6) {
        EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("SELECT content FROM clipboard_content_tb;")),
                  QStringLiteral("copied\n"));
    }
}

QStringList plus(QStringList base, const QStringList& added) { return base + added; }

// All cases end with the same columns, whatever step they start from; what differs is the number
// of logged steps. Versions 7 and 9 have no layout of their own in the fixture, so they are paired
// with 6 and 8.
INSTANTIATE_TEST_SUITE_P(
    EveryOlderVersion, UpgradeTest,
    ::testing::Values(
        // version 1: every step runs
        UpgradeCase{1, 1, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        UpgradeCase{2, 2, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        UpgradeCase{3, 3, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        UpgradeCase{4, 4, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        // version 5 gains the four tables, select_file_tb and three message columns
        UpgradeCase{5, 5, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        UpgradeCase{6, 6, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        UpgradeCase{6, 7, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        UpgradeCase{8, 8, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        UpgradeCase{8, 9, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        // version 9 that already has the two columns of version 10: both guarded steps log
        UpgradeCase{10, 9, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 2},
        // version 10 gains only chat_search_key
        UpgradeCase{10, 10, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        // above the current version: no step, marked current
        UpgradeCase{11, 12, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0},
        // tables present but version 0: they are kept as they are and the file is marked current
        UpgradeCase{11, 0, plus(kMessageV1, kMessageAdded), plus(kFileV1, kFileAdded), 0}),
    [](const auto& info) {
        // A test name must be unique and may hold only letters, digits and underscores. Layouts
        // such as 6 and 10 occur twice, so the stored version is part of the name, as in
        // Layout10StoredAs9.
        return "Layout" + std::to_string(info.param.layoutVersion) + "StoredAs" + std::to_string(info.param.storedVersion);
    });

TEST_F(SchemaTest, GuardedStepFailuresAreLoggedWithTheirError) {
    // The file has receiver_device_id and source_type but says version 9, so the upgrade tries to
    // add both again and fails twice without being stopped by it.
    writeFixture(10, 9);
    LogCapture logs;
    touch();
    const auto records = logs.records(QStringLiteral("database"));
    ASSERT_EQ(records.size(), 3u);
    for (size_t i = 1; i < records.size(); ++i) {
        EXPECT_EQ(records[i].level, LogLevel::Info);
        EXPECT_TRUE(records[i].message.startsWith(QStringLiteral("duplicate column name"))) << records[i].message.toStdString();
        EXPECT_EQ(records[i].error, records[i].message);
    }
}

TEST_F(SchemaTest, AFailedUpgradeKeepsTheStoredVersionAndFailsEveryStatement) {
    // A version 1 file whose message table is missing: the first step cannot add its column.
    QFile::remove(databaseFile());
    // The table is dropped after the fixture is built, and the stored version stays 1, so the
    // upgrade starts and fails at once.
    sqliteShell(databaseFile(), fixtureSql(1, 1) + QStringLiteral("DROP TABLE local_msg_data_tb;\n"));
    reopen();
    LocalFileMsgDao files(database());

    // local_file_msg_tb is there and has the row, yet the statement fails with the error about the
    // other table: it is the opening that failed, and the statement does not run on a file whose
    // upgrade broke off.
    const auto first = await(files.getByFileId(QStringLiteral("file-000001")));
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().message, QStringLiteral("no such table: local_msg_data_tb"));
    const auto second = await(files.getByFileId(QStringLiteral("file-000001")));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message, first.error().message);

    // The number still says 1, so the steps not done remain due, and the row in the other table is
    // still there.
    EXPECT_EQ(userVersion(databaseFile()), 1);
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("SELECT file_name FROM local_file_msg_tb;")),
              QStringLiteral("a.png\n"));
}

struct BrokenFileCase {
    friend void PrintTo(const BrokenFileCase& c, std::ostream* out) { *out << c.name; }

    const char* name;
    std::function<void(const QString& file)> make;
    const char* error;
};

class BrokenFileTest : public SchemaTest, public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(BrokenFileTest, FailsWithALoggedErrorAndLeavesTheFileAlone) {
    // SetUp made the database object but has run no statement, so nothing is open and the path is
    // still free.
    GetParam().make(databaseFile());
    // A folder cannot be opened as a file, so in that case nothing is read here and the comparison
    // at the end is passed over.
    const QByteArray before = [&] {
        QFile file(databaseFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    LogCapture logs;

    const auto result = await(LocalMsgDao(database()).getByMsgId(QStringLiteral("msg-000001")));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.contains(QString::fromUtf8(GetParam().error))) << result.error().message.toStdString();
    const auto records = logs.records(QStringLiteral("database"));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().level, LogLevel::Severe);
    EXPECT_TRUE(records.back().message.contains(result.error().message));

    QFile file(databaseFile());
    if (file.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(file.readAll(), before);
    }
}

// A folder at the path of kvo.db is there but cannot be opened as a database. The case's name
// becomes part of the test's name, so it must hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(BrokenFileCase{"AFolderInItsPlace", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
                                     "unable to open database file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Notices stay until they are taken, so whatever earlier tests left is discarded first; otherwise
// the comparison at the end could see it.
TEST_F(SchemaTest, ADamagedFileIsKeptAsideAndAFreshDatabaseServes) {
    (void)takeStartNotices();
    // The text is 44 bytes long, so this makes 1,760 bytes: more than the 100-byte header of a
    // SQLite file, whose opening signature it lacks.
    const QByteArray garbage = QByteArray("these are not the bytes of a database file, ").repeated(40);
    // The write-ahead log beside the file is filled with garbage as well. It must not get in the
    // way of the new database made under the same name.
    for (const QString& path : {databaseFile(), databaseFile() + QStringLiteral("-wal")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    LogCapture logs;

    // The very statement that finds the damage succeeds, since it runs on the fresh database that
    // took the file's place.
    valueOf(await(LocalMsgDao(database()).saveCloudMsg(7, {.msgId = QStringLiteral("msg-000001")}, 1)));
    const auto read = await(LocalMsgDao(database()).getByMsgId(QStringLiteral("msg-000001")));
    ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
    EXPECT_TRUE(read.value().has_value());
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("PRAGMA user_version;")).trimmed(), QStringLiteral("11"));

    // The name ends in a group of eight digits and one of six. Exactly one file may match, and it
    // holds the damaged bytes unchanged.
    const QStringList kept = QDir(appSupportDir()).entryList({QStringLiteral("kvo.db.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^kvo\\.db\\.damaged-\\d{8}-\\d{6}$")).match(kept[0]).hasMatch()) << kept[0].toStdString();
    QFile copy(QDir(appSupportDir()).filePath(kept[0]));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), garbage);

    const auto records = logs.records(QStringLiteral("database"));
    const auto severe = std::find_if(records.begin(), records.end(), [](const LogRecord& r) { return r.level == LogLevel::Severe; });
    ASSERT_NE(severe, records.end());
    EXPECT_TRUE(severe->message.contains(kept[0])) << severe->message.toStdString();
    EXPECT_TRUE(severe->message.contains(QStringLiteral("file is not a database"))) << severe->message.toStdString();
    // Nothing could be read from the garbage, hence historyLost; the next test, where some rows
    // survive, gets historyPartlySaved.
    EXPECT_EQ(takeStartNotices(), std::vector<StartNotice>{StartNotice::historyLost});
}

TEST_F(SchemaTest, AHalfCutFileGivesBackTheRowsStillReadableAndTheUserHearsOfIt) {
    (void)takeStartNotices();
    // 400 rows of 300 characters are 120,000 bytes of text alone. With ids, index and page
    // overhead the file passes the 122,880 bytes asked for below, so half of it still holds many
    // pages.
    for (int i = 0; i < 400; ++i) {
        valueOf(await(LocalMsgDao(database()).saveCloudMsg(
            7, {.msgId = QStringLiteral("msg-%1").arg(i, 6, 10, QLatin1Char('0')), .msgData = QString(300, u'x')}, 1)));
    }
    reopen();  // the connection closes: its log is folded into the file
    touch();
    // Closes the connection opened by touch(), so the database object does not have the file open
    // when it is cut.
    reopen();
    QFile file(databaseFile());
    const qint64 whole = file.size();
    // Makes sure that the rows are in the file itself and not still in its log; cutting a small
    // file would prove nothing.
    ASSERT_GT(whole, 120 * 1024);
    ASSERT_TRUE(file.resize(whole / 2));
    EXPECT_TRUE(takeStartNotices().empty());

    // This first statement triggers the rescue, and the count is taken from the database that
    // comes out of it.
    const qint64 kept = valueOf(await(database().run([](SqliteConnection& c) {
        StatementUse count(c, "SELECT COUNT(*) FROM local_msg_data_tb");
        count->step();
        return count->integer(0);
    })));
    // Which rows survive depends on the pages before the cut, so only the bounds are checked: some
    // rows, but not all.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 400);
    EXPECT_EQ(takeStartNotices(), std::vector<StartNotice>{StartNotice::historyPartlySaved});
    EXPECT_EQ(QDir(appSupportDir()).entryList({QStringLiteral("kvo.db.damaged-*")}, QDir::Files).size(), 1);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

TEST_F(SchemaTest, ARowWithNullInANotNullColumnFailsToRead) {
    // A file made elsewhere whose pending-send table lets a NULL through.
    QFile::remove(databaseFile());
    // Both text columns lack NOT NULL, so SQLite accepts the NULL. The table is already there when
    // the file is opened, and is kept as it is, not made again with its constraints.
    sqliteShell(databaseFile(), QStringLiteral(
        "CREATE TABLE \"select_file_tb\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"file_name\" TEXT, \"file_path\" TEXT);\n"
        "INSERT INTO select_file_tb (file_name, file_path) VALUES ('a', NULL);\n"));
    reopen();
    const auto result = await(SelectFileDao(database()).getList());
    // One bad value fails the whole list: no row is skipped and no empty text put in its place.
    // The error names table and column.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, QStringLiteral("Column select_file_tb.file_path is NOT NULL but holds NULL"));
}

}  // namespace
}  // namespace qm::test
