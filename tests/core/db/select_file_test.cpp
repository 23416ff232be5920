// The stored pending-send list.
#include "core/db/select_file_dao.h"
#include "db_test_support.h"

namespace qm::test {
namespace {

class SelectFileDaoTest : public DatabaseTest {};

SelectFileTbCompanion entry(const QString& name, const QString& path) { return {.fileName = name, .filePath = path}; }

// The same path may be added twice, and every row counts. The counts and positions checked below
// are exact only because clear() first answers 0, which shows that the list starts out empty.
TEST_F(SelectFileDaoTest, OnePathMayStandInSeveralRows) {
    SelectFileDao dao(database());
    EXPECT_EQ(valueOf(await(dao.clear())), 0);
    valueOf(await(dao.addRecord(entry(QStringLiteral("a"), QStringLiteral("/p/a")))));
    valueOf(await(dao.addRecord(entry(QStringLiteral("a again"), QStringLiteral("/p/a")))));
    valueOf(await(dao.addRecord(entry(QStringLiteral("b"), QStringLiteral("/p/b")))));

    const auto rows = valueOf(await(dao.getList()));
    ASSERT_EQ(rows.size(), 3u);
    // getList() answers the last added row first: "b", "a again", "a". The third insert is
    // therefore at index 0 and the first at index 2.
    EXPECT_EQ(rows[0].fileName, QStringLiteral("b"));
    EXPECT_EQ(rows[2].fileName, QStringLiteral("a"));
    // Deleting goes by path and not by row, so both rows with /p/a go in one call. That leaves one
    // row for clear() to remove and count.
    EXPECT_EQ(valueOf(await(dao.deleteByFilePath(QStringLiteral("/p/a")))), 2);
    EXPECT_EQ(valueOf(await(dao.clear())), 1);
    EXPECT_TRUE(valueOf(await(dao.getList())).empty());
}

TEST_F(SelectFileDaoTest, ABatchIsStoredInOrderAllOrNothing) {
    SelectFileDao dao(database());
    // An empty batch counts as a success, so callers need not check for it.
    EXPECT_TRUE(await(dao.batchAddRecords({})).ok());
    ASSERT_TRUE(await(dao.batchAddRecords({entry(QStringLiteral("1"), QStringLiteral("/1")),
                                           entry(QStringLiteral("2"), QStringLiteral("/2"))}))
                    .ok());

    // The entry without a path stands between two good ones, so the row check at the end would
    // show "3" or "4" if part of a refused batch were kept.
    const auto refused = await(dao.batchAddRecords({entry(QStringLiteral("3"), QStringLiteral("/3")),
                                                    {.fileName = QStringLiteral("no path")},
                                                    entry(QStringLiteral("4"), QStringLiteral("/4"))}));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("• filePath: This value was required, but isn't present")));

    // A statement failing inside the transaction rolls back the rows before it.
    sqliteShell(databaseFile(), QStringLiteral(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON select_file_tb WHEN NEW.file_path = '/bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n"));
    // The trigger lets /5 through and aborts on /bad. The error then carries the trigger's own
    // text.
    const auto rolledBack = await(dao.batchAddRecords({entry(QStringLiteral("5"), QStringLiteral("/5")),
                                                       entry(QStringLiteral("bad"), QStringLiteral("/bad"))}));
    ASSERT_FALSE(rolledBack.ok());
    EXPECT_EQ(rolledBack.error().message, QStringLiteral("refused"));

    // Just the first batch is left. Newest first gives /2 and then /1, which shows that the batch
    // was inserted in the order it was given.
    const auto rows = valueOf(await(dao.getList()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].filePath, QStringLiteral("/2"));
    EXPECT_EQ(rows[1].filePath, QStringLiteral("/1"));
}

}  // namespace
}  // namespace qm::test
