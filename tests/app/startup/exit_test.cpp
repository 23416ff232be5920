/*
 * Leaves work pending, such as slow inserts, thousands of log lines and a half-received file, and
 * then calls exitApplication, which must settle it and end with code 0. Database and log writes
 * have to be on disk, finished files keep their names and partial ones disappear. Memory changed
 * in the child does not reach the parent, so the checks rely on files alone.
 */
#include "core/db/app_database.h"
#include "core/foundation/exit_hooks.h"
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"
#include "core/foundation/logger_manager.h"
#include "core/lan/received_file.h"

#include "support/event_loop.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>

namespace qm {
namespace {

// Each exit runs in a forked child (so it shares this test's temporary home) that ends through
// exitApplication; the parent then looks at what reached the disk.
class ExitDeathTest : public test::TempHome {
protected:
    void SetUp() override {
        // The fast style forks and goes straight on with the statement. The threadsafe style would
        // start the test program again and run SetUp once more, so the child would write to a
        // different home from the one the parent inspects.
        GTEST_FLAG_SET(death_test_style, "fast");
        TempHome::SetUp();
    }
    QString supportDir() const { return homePath() + QStringLiteral("/.local/share/Quillmoss"); }
    // The hidden files uploads are written to until they are complete.
    static QStringList partialFiles(const QString& folder) {
        // Names that begin with a dot are listed only with QDir::Hidden; without it the result
        // would be empty whatever the folder holds.
        return QDir(folder).entryList({QStringLiteral(".quillmoss-*.part")}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(ExitDeathTest, QueuedDatabaseWritesReachTheFile) {
    EXPECT_EXIT(
        {
            AppDatabase& database = DatabaseHolder::get();
            (void)database.run([](SqliteConnection& connection) {
                // The inserts need this table, so the test also relies on queued work running in
                // the order it was handed in.
                connection.exec("CREATE TABLE exit_probe (n INTEGER)");
            });
            for (int i = 0; i < 20; ++i) {
                (void)database.run([i](SqliteConnection& connection) {
                    // Twenty inserts at 10 ms each make at least 200 ms of work, so an exit that
                    // did not wait for the queue would leave fewer than twenty rows.
                    QThread::msleep(10);  // slower than the exit itself would be
                    connection.exec("INSERT INTO exit_probe VALUES (" + std::to_string(i) + ")");
                });
            }
            exitApplication();
        },
        ::testing::ExitedWithCode(0), "");

    sqlite3* db = nullptr;
    // Opened with plain SQLite, so the count comes from the file and not from the program's own
    // database object.
    ASSERT_EQ(sqlite3_open((supportDir() + QStringLiteral("/kvo.db")).toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM exit_probe", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 20);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

TEST_F(ExitDeathTest, QueuedLogLinesReachTheFile) {
    EXPECT_EXIT(
        {
            LoggerManager& logs = LoggerManager::instance();
            (void)logs.init();
            logs.attachToRoot();
            const Logger log(QStringLiteral("Main"));
            for (int i = 0; i < 3000; ++i) log.info(QStringLiteral("line %1").arg(i));
            exitApplication();
        },
        ::testing::ExitedWithCode(0), "");

    QFile file(supportDir() + QStringLiteral("/kvo/log/") + logFileName(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The 3000 lines logged in the child and the one written on leaving make 3001, so both a lost
    // and an extra line are noticed.
    EXPECT_EQ(content.count('\n'), 3001);
    EXPECT_TRUE(content.contains("[INFO] [Main] line 2999\n")) << "the last line is the program's leaving";
}

// The child logs nothing itself, so the line looked for must come from the exit.
TEST_F(ExitDeathTest, TheLogSaysTheProgramIsLeaving) {
    EXPECT_EXIT(
        {
            LoggerManager& logs = LoggerManager::instance();
            (void)logs.init();
            logs.attachToRoot();
            exitApplication();
        },
        ::testing::ExitedWithCode(0), "");

    QFile file(supportDir() + QStringLiteral("/kvo/log/") + logFileName(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("[INFO] [ExitHooks] The program is leaving"));
}

TEST_F(ExitDeathTest, PartlyReceivedFilesAreRemovedAndFinishedOnesKept) {
    const QString folder = homePath() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The second sink never gets a finish call, so its file stays incomplete. Before leaving, the
    // child waits until the first file is saved and the second has its ".part" file on disk;
    // otherwise there might be nothing to remove and the checks below would prove little.
    EXPECT_EXIT(
        {
            const auto wholeSink = std::make_shared<ReceivedFileSink>(folder, QStringLiteral("whole.txt"), SaveFileOptions{},
                                                                      QCoreApplication::instance());
            wholeSink->write("all of it", [] {});
            std::atomic<bool> saved{false};
            wholeSink->finish(Status(), [&saved](Status outcome) { saved = outcome.ok(); });

            const auto partialSink = std::make_shared<ReceivedFileSink>(folder, QStringLiteral("partial.bin"),
                                                                        SaveFileOptions{}, QCoreApplication::instance());
            partialSink->write("the first half", [] {});
            test::processEventsUntil([&] { return saved.load() && !partialFiles(folder).isEmpty(); });
            exitApplication();
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/whole.txt")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/partial.bin")));
    // An unfinished file lies under its hidden name, so the absence of "partial.bin" alone would
    // not show that it was removed.
    EXPECT_EQ(partialFiles(folder), QStringList());
}

}  // namespace
}  // namespace qm
