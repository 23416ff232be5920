// LAN history rows written in batches.
#include "core/db/history_row_writer.h"
#include "core/db/message_db.h"
#include "core/foundation/exit_hooks.h"
#include "db_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

namespace qm::test {
namespace {

MessageEntityTbCompanion receivedRow(const QString& id) {
    return MessageDB::toCompanion(ReceivedFileRecord{.id = id, .fileName = id + QStringLiteral(".bin"),
                                                     .fileType = QStringLiteral("other"), .path = QStringLiteral("/r/") + id,
                                                     .fileSize = 4096, .senderAlias = QStringLiteral("Phone"),
                                                     .timestamp = QDateTime::fromSecsSinceEpoch(1700000000)});
}

class HistoryRowWriterTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        database_ = std::make_unique<AppDatabase>(AppDatabase::Options{.statementObserver = [this](const char* sql) {
            if (std::strcmp(sql, "BEGIN IMMEDIATE") == 0) ++transactions_;
        }});
        dao_ = std::make_unique<MessageEntityDao>(*database_);
        writer_ = std::make_unique<HistoryRowWriter>(*dao_, &context_);
        run([](SqliteConnection&) {});  // opens the file and makes the tables
        transactions_ = 0;
    }
    void TearDown() override {
        writer_.reset();
        database_.reset();
        TempHome::TearDown();
    }

    void run(std::function<void(SqliteConnection&)> work) { ASSERT_TRUE(await(database_->run(std::move(work))).ok()); }
    std::vector<QString> storedIds() {
        std::vector<QString> ids;
        for (const MessageEntityTbData& row : valueOf(await(dao_->getList()))) ids.push_back(row.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Hands every id over before any answer can come back; the answers in the same order.
    std::vector<Status> saveAll(const std::vector<QString>& ids) {
        std::vector<Future<Status>> pending;
        for (const QString& id : ids) {
            auto [future, promise] = Future<Status>::make();
            writer_->save(receivedRow(id), [promise = promise](Status status) { promise.set(status); });
            pending.push_back(future);
        }
        std::vector<Status> answers;
        for (const Future<Status>& future : pending) answers.push_back(await(future));
        return answers;
    }

    QObject context_;
    std::atomic<int> transactions_ = 0;
    std::unique_ptr<AppDatabase> database_;
    std::unique_ptr<MessageEntityDao> dao_;
    std::unique_ptr<HistoryRowWriter> writer_;
};

TEST_F(HistoryRowWriterTest, RowsArrivingWhileABatchIsWrittenGoTogetherInTheNextTransaction) {
    std::vector<QString> ids;
    for (int i = 0; i < 2000; ++i) ids.push_back(QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0')));
    ids.push_back(QStringLiteral("r0001"));  // a second save of an id in the same batch replaces its row

    for (const Status& answer : saveAll(ids)) EXPECT_TRUE(answer.ok());
    // A full batch goes out at once; all the others arrive while it is being written.
    EXPECT_EQ(transactions_.load(), 2);
    ids.pop_back();
    EXPECT_EQ(storedIds(), ids);

    // Once the writer is idle, a lone row goes out after its moment of waiting, in a transaction of its own.
    ASSERT_TRUE(saveAll({QStringLiteral("later")}).front().ok());
    EXPECT_EQ(transactions_.load(), 3);
}

TEST_F(HistoryRowWriterTest, RowsHandedOverAMomentApartGoTogether) {
    // One row every 2 ms, as a receiver of small files hands them over, the answers coming meanwhile.
    // The wait for company is long here, so a busy machine's late turns cannot split the rows.
    writer_ = std::make_unique<HistoryRowWriter>(*dao_, &context_, std::chrono::seconds(2));
    std::vector<Future<Status>> pending;
    for (int i = 0; i < 5; ++i) {
        auto [future, promise] = Future<Status>::make();
        writer_->save(receivedRow(QStringLiteral("r%1").arg(i)), [promise = promise](Status status) { promise.set(status); });
        pending.push_back(future);
        QElapsedTimer spacing;
        spacing.start();
        while (spacing.elapsed() < 2) QCoreApplication::processEvents();
    }
    for (const Future<Status>& future : pending) EXPECT_TRUE(await(future).ok());
    EXPECT_EQ(transactions_.load(), 1);
    EXPECT_EQ(storedIds().size(), 5u);
}

TEST_F(HistoryRowWriterTest, TheExitPathWritesTheRowsStillWaiting) {
    const struct {
        const char* name;
        int rows;
    } cases[] = {
        {"rows waiting for company", 3},
        {"rows waiting behind a batch being written", 600},  // the first 512 went out at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run([](SqliteConnection& connection) { connection.exec("DELETE FROM message_entity_tb"); });
        for (int i = 0; i < c.rows; ++i) writer_->save(receivedRow(QStringLiteral("r%1").arg(i)), {});
        // No event runs from here on, as on the way out of the program: no timer, no batch's answer.
        runExitHooks(QDeadlineTimer(std::chrono::seconds(5)));
        EXPECT_EQ(sqliteShell(QDir(appSupportDir()).filePath(QStringLiteral("kvo.db")),
                              QStringLiteral("SELECT count(*) FROM message_entity_tb;"))
                      .trimmed(),
                  QString::number(c.rows));
        await(database_->run([](SqliteConnection&) {}));  // the batches' answers arrive before the next case
    }
}

TEST_F(HistoryRowWriterTest, ARowThatFailsFailsAloneAndAFailedBatchFailsEachOfItsRows) {
    const struct {
        const char* name;
        const char* raise;            // what the trigger does to row "bad"
        std::vector<QString> failed;  // rows of the batch answered with the trigger's error
    } cases[] = {
        {"a row refused alone", "ABORT", {QStringLiteral("bad")}},
        {"the whole transaction lost", "ROLLBACK", {QStringLiteral("a"), QStringLiteral("bad"), QStringLiteral("c")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run([](SqliteConnection& connection) { connection.exec("DELETE FROM message_entity_tb"); });
        run([&c](SqliteConnection& connection) {
            connection.exec("DROP TRIGGER IF EXISTS refuse_bad");
            connection.exec(std::string("CREATE TRIGGER refuse_bad BEFORE INSERT ON message_entity_tb WHEN NEW.id = 'bad' "
                                        "BEGIN SELECT RAISE(") + c.raise + ", 'the disk refused the row'); END");
        });
        // A row of an earlier batch stays; the three rows handed over together make up one batch.
        ASSERT_TRUE(saveAll({QStringLiteral("first")}).front().ok());
        const std::vector<QString> ids{QStringLiteral("a"), QStringLiteral("bad"), QStringLiteral("c")};
        const std::vector<Status> answers = saveAll(ids);
        std::vector<QString> expectedStored{QStringLiteral("first")};
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const bool fails = std::find(c.failed.begin(), c.failed.end(), ids[i]) != c.failed.end();
            EXPECT_EQ(answers[i].ok(), !fails) << ids[i].toStdString();
            if (fails) EXPECT_TRUE(answers[i].error().message.contains(QStringLiteral("the disk refused the row")));
            else expectedStored.push_back(ids[i]);
        }
        std::sort(expectedStored.begin(), expectedStored.end());
        EXPECT_EQ(storedIds(), expectedStored);
        // The writer goes on after a failure.
        ASSERT_TRUE(saveAll({QStringLiteral("after")}).front().ok());
    }
}

}  // namespace
}  // namespace qm::test
