// Clipboard history and per-device clipboard settings.
#include "core/db/clipboard_content.h"
#include "core/db/clipboard_dao.h"
#include "core/db/device_setting_dao.h"
#include "db_test_support.h"

namespace qm::test {
namespace {

// Runs the clipboard history and device-setting DAOs against an SQLite database and checks the
// rows and counts they report. A DAO call hands back a future: await waits for its result, and
// valueOf takes the value out where success is expected. Items are built as ClipboardContent,
// saved through toCompanion and turned back with fromRow, so both conversions are covered on the
// way. The Base64 decoding test needs no database and works on values alone.
class ClipboardDaoTest : public DatabaseTest {};

ClipboardContent item(const QString& content) {
    return {.content = content, .createTime = QDateTime::fromSecsSinceEpoch(1700000000), .sender = QStringLiteral("Phone")};
}

// Both items carry the same createTime, so "newest first" has to be settled by the key: the second
// insert gets the higher one and must come back as rows[0].
TEST_F(ClipboardDaoTest, StoresListsNewestFirstAndDeletes) {
    ClipboardDao dao(database());
    EXPECT_TRUE(valueOf(await(dao.getList())).empty());
    EXPECT_EQ(valueOf(await(dao.clear())), 0);
    const qint64 first = valueOf(await(dao.addRecord(item(QStringLiteral("one")).toCompanion())));
    const qint64 second = valueOf(await(dao.addRecord(item(QStringLiteral("two")).toCompanion())));

    const auto rows = valueOf(await(dao.getList()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ClipboardContent::fromRow(rows[0]), (ClipboardContent{second, QStringLiteral("two"),
                                                                    QDateTime::fromSecsSinceEpoch(1700000000),
                                                                    QStringLiteral("Phone"), false}));
    // Deletes report how many rows went. The first call removes "one", repeating it finds nothing
    // and gives 0 rather than an error, and clear then counts the single row left.
    EXPECT_EQ(valueOf(await(dao.deleteById(first))), 1);
    EXPECT_EQ(valueOf(await(dao.deleteById(first))), 0);
    EXPECT_EQ(valueOf(await(dao.clear())), 1);
}

// With keys 1 to 10005 in each table, a list of 10,000 in falling key order starts at 10005 and
// ends at 6, which leaves out the five oldest rows.
TEST_F(ClipboardDaoTest, ListsOfBothTablesStopAtTenThousandHighestKeys) {
    // The SQL below only inserts, so both tables have to exist before the shell runs.
    touch();
    sqliteShell(databaseFile(), QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10005) "
        "INSERT INTO clipboard_content_tb (content, create_time, sender, base64_encoded) SELECT 'c' || i, i, 's', 0 FROM n;\n"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10005) "
        "INSERT INTO device_setting_tb (did) SELECT 'd' || i FROM n;\n"));
    const auto clips = valueOf(await(ClipboardDao(database()).getList()));
    ASSERT_EQ(clips.size(), 10'000u);
    EXPECT_EQ(clips.front().id, 10005);
    EXPECT_EQ(clips.back().id, 6);
    const auto settings = valueOf(await(DeviceSettingDao(database()).getList()));
    ASSERT_EQ(settings.size(), 10'000u);
    EXPECT_EQ(settings.front().id, 10005);
    EXPECT_EQ(settings.back().id, 6);
}

TEST(ClipboardContent, RealContentDecodesOnlyFlaggedItems) {
    struct Case {
        const char* content;
        bool base64;
        std::optional<QString> expected;  // nothing: a format error
    };
    const std::vector<Case> cases{
        {"aGVsbG8=", false, QStringLiteral("aGVsbG8=")},  // valid Base64, but not flagged
        {"aGVsbG8=", true, QStringLiteral("hello")},
        {"w6k=", true, QStringLiteral("\u00e9")},
        {"", true, QString()},
        {"not base64!", true, std::nullopt},
        {"/w==", true, std::nullopt},  // the byte 0xFF is no UTF-8
    };
    for (const auto& c : cases) {
        ClipboardContent content{.content = QString::fromUtf8(c.content), .base64Encoded = c.base64};
        const auto real = content.realContent();
        // A format error must show as a failed result, not as empty text: the empty flagged item
        // is a success with an empty string. Asserting here also keeps value() from being called
        // on a failed result.
        ASSERT_EQ(real.ok(), c.expected.has_value()) << c.content;
        if (c.expected) {
            EXPECT_EQ(real.value(), *c.expected) << c.content;
        }
    }
}

class DeviceSettingDaoTest : public DatabaseTest {};

// The returned number has two meanings: the key of the new row when the device was unknown, and
// the count of changed rows when it was already there. The list at the end proves that the second
// call added no row.
TEST_F(DeviceSettingDaoTest, EnablingInsertsOnceThenUpdatesTheFlag) {
    DeviceSettingDao dao(database());
    const qint64 key = valueOf(await(dao.enableDeviceClipboard(QStringLiteral("sp_peer"), true)));
    EXPECT_EQ(valueOf(await(dao.getByDid(QStringLiteral("sp_peer")))), (DeviceSettingTbData{key, QStringLiteral("sp_peer"), true}));
    EXPECT_EQ(valueOf(await(dao.enableDeviceClipboard(QStringLiteral("sp_peer"), false))), 1);

    const auto rows = valueOf(await(dao.getList()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (DeviceSettingTbData{key, QStringLiteral("sp_peer"), false}));
}

TEST_F(DeviceSettingDaoTest, ADeviceAddedWithoutAFlagIsNotAllowedAndCannotBeAddedTwice) {
    DeviceSettingDao dao(database());
    valueOf(await(dao.addRecord({.did = QStringLiteral("sp_peer")})));
    const auto row = valueOf(await(dao.getByDid(QStringLiteral("sp_peer"))));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->enableClipboardSync);
    // The result is kept without valueOf because failure is the expected outcome and its error
    // text is checked.
    const auto twice = await(dao.addRecord({.did = QStringLiteral("sp_peer")}));
    ASSERT_FALSE(twice.ok());
    EXPECT_TRUE(twice.error().message.startsWith(QStringLiteral("UNIQUE constraint failed")));
    // Updates find their row by did, as no id is given. An unknown did changes 0 rows, and the
    // lookup after it shows that the update did not insert one.
    EXPECT_EQ(valueOf(await(dao.updateRecord({.did = QStringLiteral("sp_peer"), .enableClipboardSync = true}))), 1);
    EXPECT_EQ(valueOf(await(dao.updateRecord({.did = QStringLiteral("sp_none"), .enableClipboardSync = true}))), 0);
    EXPECT_FALSE(valueOf(await(dao.getByDid(QStringLiteral("sp_none")))));
}

}  // namespace
}  // namespace qm::test
