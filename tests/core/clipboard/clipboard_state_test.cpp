// The pairing agreements and the received-text history over a real database file.
#include "core/clipboard/clipboard_history_notifier.h"
#include "core/clipboard/device_setting_notifier.h"
#include "core/db/device_setting_dao.h"
#include "core/db/db_test_support.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Each test builds a second notifier over the same database to stand for a restart: what it knows
// can only have come from the table.
class ClipboardStateTest : public DatabaseTest {};

TEST_F(ClipboardStateTest, AgreementsAreKeptInTheTableAndReadThroughTheMap) {
    const QString phone = QStringLiteral("sp_phone");
    {
        DeviceSettingNotifier fresh(database());
        // A fresh installation answers no for everybody and cannot tell the list anything yet.
        EXPECT_FALSE(await(fresh.isDeviceDidClipboardEnabled(phone)));
        // A device without an id gets the same no as an unknown one, not an error.
        EXPECT_FALSE(await(fresh.isDeviceDidClipboardEnabled(std::nullopt)));
        // No value means "not loaded yet", which is different from a no.
        EXPECT_EQ(fresh.cachedSetting(phone), std::nullopt);
        ASSERT_TRUE(await(fresh.initHistory()).ok());
        // Once the table is loaded, a device without a row is a definite no.
        EXPECT_EQ(fresh.cachedSetting(phone), std::optional<bool>(false));

        int changes = 0;
        QObject context;
        fresh.watch(&context, [&](const DeviceSettings&) { ++changes; });
        ASSERT_TRUE(await(fresh.enableDeviceSyncClipboard(phone, true)).ok());
        // Exactly one: registering the watcher does not call it, and the one switch reports one
        // change.
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(await(fresh.isDeviceDidClipboardEnabled(phone)));
        EXPECT_EQ(fresh.cachedSetting(phone), std::optional<bool>(true));
        // No id: nothing stored, nothing changed.
        ASSERT_TRUE(await(fresh.enableDeviceSyncClipboard(std::nullopt, true)).ok());
        // An absent id and an empty one are both accepted with success, so callers need not check
        // first.
        ASSERT_TRUE(await(fresh.enableDeviceSyncClipboard(QString(), true)).ok());
        EXPECT_EQ(changes, 1);
    }
    // Read through a separate DAO, past the notifier's map. The single row also shows that the two
    // calls without an id left none behind.
    const auto rows = valueOf(await(DeviceSettingDao(database()).getList()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].did, phone);
    EXPECT_TRUE(rows[0].enableClipboardSync);

    // After a restart the table answers before the agreements are loaded.
    DeviceSettingNotifier restarted(database());
    // initHistory() was not called on this notifier, so the yes comes from the table.
    EXPECT_TRUE(await(restarted.isDeviceDidClipboardEnabled(phone)));
    EXPECT_TRUE(restarted.state().devices.empty());  // a lookup does not fill the map
    // Ending an agreement rewrites the device's row: it is neither deleted nor joined by a second
    // one.
    ASSERT_TRUE(await(restarted.enableDeviceSyncClipboard(phone, false)).ok());
    EXPECT_FALSE(await(restarted.isDeviceDidClipboardEnabled(phone)));
    EXPECT_EQ(valueOf(await(DeviceSettingDao(database()).getList())).size(), 1u);  // one row per device
}

TEST_F(ClipboardStateTest, TheHistoryIsEditedNewestFirstAndSurvivesARestart) {
    const auto record = [](const QString& text) {
        return ClipboardContent{.content = text, .createTime = QDateTime::currentDateTime(), .sender = QStringLiteral("Phone")};
    };
    auto texts = [](const ClipboardHistoryNotifier& history) {
        QStringList shown;
        for (const ClipboardContent& r : history.records()) shown << r.content;
        return shown;
    };
    {
        ClipboardHistoryNotifier history(database());
        int changes = 0;
        QObject::connect(&history, &NotifierSignals::changed, [&] { ++changes; });
        for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(await(history.add(record(QString::fromLatin1(text)))).ok());
        EXPECT_EQ(texts(history), (QStringList{QStringLiteral("three"), QStringLiteral("two"), QStringLiteral("one")}));
        // Index 1 of three, two, one is "two", so the removal is tried in the middle of the list.
        ASSERT_TRUE(await(history.remove(history.records()[1])).ok());
        EXPECT_EQ(texts(history), (QStringList{QStringLiteral("three"), QStringLiteral("one")}));
        // Three additions and one removal, each reported once.
        EXPECT_EQ(changes, 4);
    }
    ClipboardHistoryNotifier restarted(database());
    EXPECT_TRUE(restarted.records().empty());  // empty until loaded
    ASSERT_TRUE(await(restarted.initHistory()).ok());
    // "two" stays away after reloading, so the removal reached the table and not just the list in
    // memory.
    EXPECT_EQ(texts(restarted), (QStringList{QStringLiteral("three"), QStringLiteral("one")}));
    EXPECT_EQ(restarted.records().front().sender, QStringLiteral("Phone"));
    ASSERT_TRUE(await(restarted.clear()).ok());
    EXPECT_TRUE(restarted.records().empty());
    // The count comes from the database file through the sqlite shell, so clear() must have
    // emptied the table too; trimming removes the line end of the shell's output.
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("SELECT count(*) FROM clipboard_content_tb;")).trimmed(), QStringLiteral("0"));
}

}  // namespace
}  // namespace qm::test
