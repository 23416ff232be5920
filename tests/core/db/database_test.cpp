// The connection: where statements run, the exit drain, stored values and the integrity check.
#include "core/db/clipboard_content.h"
#include "core/db/clipboard_dao.h"
#include "core/db/database_worker.h"
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/db/message_db.h"
#include "core/db/select_file_dao.h"
#include "db_test_support.h"

#include <QThread>
#include <QTimeZone>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Exercises the connection under the DAOs: statements run on one database thread, results travel
// back to the caller, and writes are checked before SQLite sees them. Work is queued as tasks;
// drain blocks until the queue is done or its time is up, without needing the caller's event loop.
// Several tests read the file through a separate SQLite shell, so they see what was really stored
// and not what the DAO reports. Others change a write set by hand to reach the table's own
// constraints. The last tests cover the shared database holder and the bare worker.
class ConnectionTest : public DatabaseTest {};

TEST_F(ConnectionTest, StatementsRunOnTheDatabaseThreadAndResultsArriveOnTheCaller) {
    std::mutex mutex;
    // The observer fills this from the database thread while the test reads it here, hence the
    // mutex. Both are declared before the database, so they outlive it and the observer cannot
    // touch destroyed objects.
    std::vector<std::thread::id> statementThreads;
    AppDatabase observed(AppDatabase::Options{.statementObserver = [&](const char*) {
        const std::lock_guard lock(mutex);
        statementThreads.push_back(std::this_thread::get_id());
    }});
    ClipboardDao clipboard(observed);
    MessageEntityDao history(observed);

    // Passing an object as context makes the continuation run in that object's thread, which is
    // the test's. Delivery goes through the event loop, so the results only arrive while events
    // are being processed.
    QObject receiver;
    std::vector<QThread*> resultThreads;
    clipboard.addRecord({.content = QStringLiteral("x"), .createTime = QDateTime::currentDateTime(),
                         .sender = QStringLiteral("phone"), .base64Encoded = false})
        .then(&receiver, [&](Result<qint64>) { resultThreads.push_back(QThread::currentThread()); });
    MessageDB::saveTxtMessage(history, {.id = QStringLiteral("m1"), .data = QStringLiteral("hi")})
        .then(&receiver, [&](Status) { resultThreads.push_back(QThread::currentThread()); });
    ASSERT_TRUE(processEventsUntil([&] { return resultThreads.size() == 2; }));

    EXPECT_EQ(resultThreads, (std::vector<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    // The lock is still needed after both results are in, because the observer belongs to another
    // thread that may still be running.
    const std::lock_guard lock(mutex);
    ASSERT_GT(statementThreads.size(), 5u);  // opening, upgrade check, the two writes
    EXPECT_NE(observed.threadId(), std::this_thread::get_id());
    for (const auto id : statementThreads) EXPECT_EQ(id, observed.threadId());
}

// The 300 returned futures are dropped without waiting. That must not cancel the writes: once
// accepted, a task is run, and drain returns only after the last one is done.
TEST_F(ConnectionTest, DrainWritesEverythingAcceptedBeforeReturning) {
    ClipboardDao clipboard(database());
    for (int i = 0; i < 300; ++i) {
        clipboard.addRecord({.content = QString::number(i), .createTime = QDateTime::currentDateTime(),
                             .sender = QStringLiteral("phone"), .base64Encoded = false});
    }
    ASSERT_TRUE(database().drain(20s));
    // No event was processed: the rows are in the file all the same.
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("SELECT count(*) FROM clipboard_content_tb;")).trimmed(),
              QStringLiteral("300"));
}

// The task holds the database thread until release is set, so a 20 ms drain must return false
// instead of waiting on. Giving up does not discard the task.
TEST_F(ConnectionTest, DrainGivesUpAfterItsTime) {
    std::atomic<bool> release = false;
    database().run([&](SqliteConnection&) {
        while (!release) std::this_thread::sleep_for(1ms);
    });
    EXPECT_FALSE(database().drain(20ms));
    release = true;
    // A successful drain also means that the task has finished with release, a local variable it
    // holds by reference.
    EXPECT_TRUE(database().drain(10s));
}

// Values must reach SQLite as bound parameters, never as part of the statement text. The sample
// mixes both kinds of quote, a statement separator, a comment mark, an accented letter and a
// character outside the basic Unicode plane, so an encoding error would show as well.
TEST_F(ConnectionTest, TextsWithQuotesAndStatementsAreStoredAsTheyAre) {
    const QString hostile = QStringLiteral("it's \"quoted\" '; DROP TABLE local_msg_data_tb; -- \u00e9\U0001F600");
    LocalMsgDao messages(database());
    const CloudMsgData message{.msgId = QStringLiteral("msg-'; DROP TABLE x; --"),
                               .msgData = hostile,
                               .timestamp = QDateTime::fromSecsSinceEpoch(1700000000),
                               .senderDeviceId = hostile,
                               .receiverDeviceId = QStringLiteral("'"),
                               .chatSearchKey = QStringLiteral("\"")};
    valueOf(await(messages.saveCloudMsg(7, message, 1)));

    const auto stored = valueOf(await(messages.getByMsgId(message.msgId)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->msgId, message.msgId);
    EXPECT_EQ(stored->msgData, hostile);
    EXPECT_EQ(stored->senderDeviceId, hostile);
    EXPECT_EQ(stored->receiverDeviceId, QStringLiteral("'"));
    EXPECT_EQ(stored->chatSearchKey, QStringLiteral("\""));
    // Pasted into the query text, this id would make the condition true for the stored row. As a
    // bound value it is just an id that no row has.
    EXPECT_FALSE(valueOf(await(messages.getByMsgId(QStringLiteral("x' OR '1'='1")))));
    EXPECT_EQ(valueOf(await(messages.getList(QStringLiteral("\""), 0, 7))).size(), 1u);
}

// The 900 milliseconds are cut off, not rounded: 12:00:00.900 reads back as 12:00:00. Code that
// compares a saved time with its original has to allow for this.
TEST_F(ConnectionTest, DateTimesAreStoredAsWholeSecondsAndReadBackLocal) {
    ClipboardDao clipboard(database());
    const QDateTime noonAndABit(QDate(2024, 5, 17), QTime(12, 0, 0, 900));
    valueOf(await(clipboard.addRecord(
        {.content = QStringLiteral("x"), .createTime = noonAndABit, .sender = QStringLiteral("s"), .base64Encoded = false})));

    const auto rows = valueOf(await(clipboard.getList()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].createTime, QDateTime(QDate(2024, 5, 17), QTime(12, 0, 0)));
    EXPECT_EQ(rows[0].createTime.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("SELECT create_time FROM clipboard_content_tb;")).trimmed(),
              QString::number(noonAndABit.toSecsSinceEpoch()));
}

TEST_F(ConnectionTest, BooleansAreZeroOrOneAndTheCheckRefusesOtherValues) {
    ClipboardDao clipboard(database());
    valueOf(await(clipboard.addRecord(
        {.content = QStringLiteral("x"), .createTime = QDateTime::currentDateTime(), .sender = QStringLiteral("s"), .base64Encoded = true})));
    EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("SELECT base64_encoded FROM clipboard_content_tb;")).trimmed(),
              QStringLiteral("1"));

    WriteSet two = ClipboardContentTbCompanion{.content = QStringLiteral("y"), .createTime = QDateTime::currentDateTime(),
                                               .sender = QStringLiteral("s"), .base64Encoded = false}
                       .toWriteSet();
    // The companion's field is a bool and cannot hold 2, so the value is put straight into the
    // write set. Slots follow column order, counted from 0: id, content, create_time, sender,
    // base64_encoded.
    two.slotValues[4] = SqlValue{qint64{2}};
    const auto refused = await(database().run([two](SqliteConnection& c) { return insertRow(c, two); }));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.startsWith(QStringLiteral("CHECK constraint failed")));
    EXPECT_EQ(valueOf(await(clipboard.getList())).size(), 1u);
}

// A long-running program writes a history row for every file; what it keeps of the file must not
// grow with them. The rows here take several times the page cache's bound, written as the
// transfers write them and read back whole as the file manager does.
TEST_F(ConnectionTest, PageCacheStaysWithinItsBoundHoweverLargeTheHistoryGrows) {
    // 20 batches of 250 make the 5000 rows expected below. Each batch is awaited before the next
    // one is built, so no backlog of rows piles up in memory.
    const MessageEntityDao dao(database());
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<MessageEntityTbCompanion> rows;
        for (int i = 0; i < 250; ++i) {
            const QString id = QStringLiteral("file-%1-%2").arg(batch).arg(i);
            rows.push_back(MessageDB::toCompanion(ReceivedFileRecord{
                .id = id,
                .fileName = id + QStringLiteral(".jpg"),
                .fileType = QStringLiteral("image"),
                .path = QStringLiteral("/home/user/Downloads/") + id + QStringLiteral(".jpg"),
                .fileSize = 4096,
                .senderAlias = QStringLiteral("Phone"),
                .senderDeviceId = QStringLiteral("sp_0123456789abcdef"),
                .timestamp = QDateTime::currentDateTime()}));
        }
        valueOf(await(MessageDB::saveRows(dao, std::move(rows))));
    }
    EXPECT_EQ(valueOf(await(dao.getList())).size(), 5000u);

    // Both figures are taken in one task on the database thread, which is where the connection is
    // used, so no other statement can come between them.
    const auto [fileBytes, cacheBytes] = valueOf(await(database().run([](SqliteConnection& c) {
        // Page count times page size is the size of the database, in the same unit as the cache
        // figure.
        StatementUse pages(c, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
        pages->step();
        return std::pair(pages->integer(0), c.pageCacheBytes());
    })));
    constexpr qint64 bound = AppDatabase::kPageCacheKiB * 1024;
    // Without this check the next one could pass merely because the whole database fits into the
    // cache.
    EXPECT_GT(fileBytes, 4 * bound) << "the history did not outgrow the cache";
    // Each cached page carries a few hundred bytes of SQLite's own besides its copy.
    EXPECT_LE(cacheBytes, bound + bound / 8) << "the file holds " << fileBytes << " bytes";
}

// One refused write: the call that tries it and the complete error text it must give.
struct IntegrityCase {
    const char* name;
    std::function<Future<Result<qint64>>(AppDatabase&)> write;
    QString expected;
    // GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
    // dump the bytes of the struct.
    friend void PrintTo(const IntegrityCase& c, std::ostream* out) { *out << c.name; }
};

class IntegrityTest : public DatabaseTest, public ::testing::WithParamInterface<IntegrityCase> {};

// The text is compared in full, because it holds both the attempted values and the reason for each
// failing column. All three tables are then counted through the shell to prove that nothing was
// written.
TEST_P(IntegrityTest, RefusesTheWriteWithTheExactTextAndStoresNothing) {
    const auto result = await(GetParam().write(database()));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, GetParam().expected);
    for (const char* table : {"local_msg_data_tb", "local_file_msg_tb", "select_file_tb"}) {
        EXPECT_EQ(sqliteShell(databaseFile(), QStringLiteral("SELECT count(*) FROM %1;").arg(QString::fromUtf8(table))).trimmed(),
                  QStringLiteral("0"));
    }
}

// Leaves sourceType and the three optional texts absent, so they appear as Value.absent() in the
// error text. The time is given in UTC while the expected text formats the same instant in local
// time, which checks the conversion too.
LocalMsgDataTbCompanion message(const QString& msgId) {
    return {.msgId = msgId, .msgType = 0, .msgData = QStringLiteral("d"),
            .timestamp = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()), .userId = 1, .status = 1};
}

// The cases cover one missing column, all required columns missing, and a msgId of five characters
// where six are needed. An absent id is printed but never listed as a reason, since the database
// assigns it. The last argument turns the names into test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    WriteSets, IntegrityTest,
    ::testing::Values(
        IntegrityCase{"MissingRequiredValue",
                      [](AppDatabase& db) { return SelectFileDao(db).addRecord({.fileName = QStringLiteral("a.txt")}); },
                      QStringLiteral("Sorry, SelectFileTbCompanion(id: Value.absent(), fileName: Value(a.txt), filePath: "
                                     "Value.absent()) cannot be used for that because: \n"
                                     "• filePath: This value was required, but isn't present\n")},
        IntegrityCase{"EmptyWriteSet", [](AppDatabase& db) { return SelectFileDao(db).addRecord({}); },
                      QStringLiteral("Sorry, SelectFileTbCompanion(id: Value.absent(), fileName: Value.absent(), filePath: "
                                     "Value.absent()) cannot be used for that because: \n"
                                     "• fileName: This value was required, but isn't present\n"
                                     "• filePath: This value was required, but isn't present\n")},
        IntegrityCase{"MessageIdTooShort",
                      [](AppDatabase& db) { return LocalMsgDao(db).saveLocalMsg(message(QStringLiteral("abcde"))); },
                      QStringLiteral("Sorry, LocalMsgDataTbCompanion(id: Value.absent(), msgId: Value(abcde), msgType: "
                                     "Value(0), sourceType: Value.absent(), msgData: Value(d), senderDeviceId: "
                                     "Value.absent(), receiverDeviceId: Value.absent(), chatSearchKey: Value.absent(), "
                                     "timestamp: Value(") +
                          QDateTime::fromSecsSinceEpoch(0).toString(Qt::ISODate) +
                          QStringLiteral("), userId: Value(1), status: Value(1)) cannot be used for that because: \n"
                                         "• msgId: Must at least be 6 characters long.\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// Lengths 256 and 300 both exceed 255, and both columns must be named: the check goes on after the
// first failure. Only the end of the message is compared, as the part before it repeats the two
// long ids.
TEST_F(ConnectionTest, TooLongIdsListEveryFailingColumn) {
    const auto result = await(LocalFileMsgDao(database()).saveLocalFileMsg(
        {.fileId = QString(256, u'f'), .msgId = QString(300, u'm'), .fileName = QStringLiteral("n"), .fileType = 10,
         .fileSize = 1, .noWait = false, .getUrl = QString(), .fileLocalPath = QString(), .isUpload = true,
         .percent = 0.0, .fileHandleMsg = QString()}));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.endsWith(
        QStringLiteral(" cannot be used for that because: \n• fileId: Must at most be 255 characters long.\n"
                       "• msgId: Must at most be 255 characters long.\n")))
        << result.error().message.toStdString();
}

// The check is run as an update, so columns that are absent are not reported as missing. putUrl is
// present and null, which its column allows.
TEST(IntegrityCheck, NullInANotNullSlotIsRefusedAndNullInANullableSlotIsNot) {
    WriteSet writeSet = LocalFileMsgTbCompanion{.putUrl = std::optional<QString>()}.toWriteSet();
    EXPECT_EQ(integrityFailure(writeSet, WriteKind::Update), std::nullopt);
    // An empty SqlValue in a slot means an explicit null, which differs from leaving the slot
    // absent. Slot 3 follows id, fileId and msgId.
    writeSet.slotValues[3] = SqlValue{};  // fileName
    EXPECT_EQ(integrityFailure(writeSet, WriteKind::Update),
              QStringLiteral("Sorry, ") + textForm(writeSet) +
                  QStringLiteral(" cannot be used for that because: \n• fileName: This column is not nullable and "
                                 "doesn't have a default value. Null fields thus can't be inserted.\n"));
}

// Both bounds are inclusive: 6 and 255 characters pass, and 256 is the first length refused.
TEST_F(ConnectionTest, IdLengthBoundsAreSixAndTwoHundredFiftyFive) {
    LocalMsgDao messages(database());
    EXPECT_TRUE(await(messages.saveLocalMsg(message(QStringLiteral("abcdef")))).ok());
    EXPECT_TRUE(await(messages.saveLocalMsg(message(QString(255, u'x')))).ok());
    EXPECT_FALSE(await(messages.saveLocalMsg(message(QString(256, u'x')))).ok());
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Repeated calls must return the same object, since callers share one connection and one queue.
// Draining it at once succeeds because there is no work to wait for.
TEST(DatabaseHolder, HoldsOneDatabaseForTheProcess) {
    AppDatabase& first = DatabaseHolder::get();
    EXPECT_EQ(&first, &DatabaseHolder::get());
    EXPECT_TRUE(first.drain(std::chrono::seconds(1)));  // nothing is opened or queued by getting it
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Posts a task from its destructor, as a task whose captured reply goes back to the worker does.
struct PostsWhenReleased {
    DatabaseWorker* worker;
    std::atomic<bool>* ran;
    ~PostsWhenReleased() {
        // The pointer is copied into the task. Capturing this instead would leave the task with an
        // object that is already gone when it runs.
        if (worker) worker->post([ran = ran] { *ran = true; });
    }
};

// The destructor posts while the worker is letting go of a finished task, so the worker must not
// hold anything there that post has to wait for. The drain has to cover the late task too, or ran
// would still be false.
TEST(DatabaseWorkerTest, ATaskReleasedAfterItRanMayPostAgain) {
    DatabaseWorker worker;
    std::atomic<bool> ran = false;
    // make_shared builds the object in place. A temporary copy would post from its own destructor
    // and set ran too early, and the test would then prove nothing.
    auto holder = std::make_shared<PostsWhenReleased>(&worker, &ran);
    // Moving holder in gives the task the only reference, so the destructor runs when the task is
    // released and not at the end of the test. The body is empty because only that release
    // matters.
    worker.post([holder = std::move(holder)] {});
    EXPECT_TRUE(worker.drain(10s));
    EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace qm::test
