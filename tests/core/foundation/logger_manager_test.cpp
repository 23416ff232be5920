/*
 * Runs LoggerManager against a temporary home and reads back the files it leaves there. Text takes
 * two routes into today's file: addLog hands over a finished line, while a Logger record arrives
 * through the root listener after attachToRoot. A background writer does the writing, so a test
 * either polls for a marker it logged last or calls close before it reads. The root listener and
 * root level are static and shared by the tests, which is why the fixture resets them after each
 * one.
 */
#include "core/foundation/log_line.h"
#include "core/foundation/logger_manager.h"

#include "support/event_loop.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gmock/gmock.h>

#include <thread>
#include <vector>

namespace qm {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class LoggerManagerTest : public test::TempHome {
protected:
    void TearDown() override {
        // A test's manager is a local that is already gone here, while the listener and level live
        // on. Without the reset a later test would start with this one's threshold, such as the
        // one set for -v.
        Logger::setRootListener(nullptr);
        Logger::setRootLevel(LogLevel::Info);
        TempHome::TearDown();
    }

    QString logDir() const { return homePath() + QStringLiteral("/.local/share/Quillmoss/kvo/log"); }
    // Built from the home path rather than asked of the manager, so that the tests can hold the
    // manager's own paths against it.
    QString todayFile() const { return logDir() + QLatin1Char('/') + logFileName(QDate::currentDate()); }

    static std::string readAll(const QString& path) {
        QFile file(path);
        // A file that can't be opened reads as empty text, so polling may begin before the file
        // exists.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().toStdString();
    }

    // Waits until the background writer has put `marker` into today's file.
    std::string contentAfter(const std::string& marker) const {
        std::string content;
        // The outcome of the wait is not checked here. The content of the last poll is returned
        // either way, and the caller's expectations must notice that something is absent.
        test::processEventsUntil([&] {
            content = readAll(todayFile());
            return content.find(marker) != std::string::npos;
        });
        return content;
    }
};

TEST_F(LoggerManagerTest, InitMakesTodaysFileAndDeletesEverythingElse) {
    ASSERT_TRUE(QDir().mkpath(logDir() + QStringLiteral("/old/nested")));
    ASSERT_TRUE(QDir().mkpath(logDir() + QStringLiteral("/empty")));
    // One entry of each kind: an older log, a foreign file, a hidden file and a file two folders
    // down. The last makes old/nested non-empty, so removing it takes a recursive delete.
    for (const char* name : {"kvo-app-2020-1-1.log", "notes.txt", ".hidden", "old/nested/x.log"}) {
        QFile file(logDir() + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    LoggerManager manager;
    ASSERT_TRUE(manager.init().ok());

    EXPECT_EQ(manager.logDir(), logDir());
    EXPECT_EQ(manager.logFile(), todayFile());
    // QDir::Hidden is needed, or a surviving .hidden would go unseen. Today's file must be there
    // although nothing has been logged yet, so init itself creates it.
    EXPECT_EQ(QDir(logDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{logFileName(QDate::currentDate())});
}

TEST_F(LoggerManagerTest, SecondStartOnOneDayAppends) {
    {
        LoggerManager first;
        ASSERT_TRUE(first.init().ok());
        first.addLog(QStringLiteral("first start"));
        // Closing, and leaving the scope, finishes the first manager's writing before the second
        // one opens the same file.
        first.close();
    }
    LoggerManager second;
    ASSERT_TRUE(second.init().ok());
    second.addLog(QStringLiteral("second start"));
    // The exact match shows two things: init spares today's file while it clears the rest, and
    // addLog lines get no time or level in front.
    EXPECT_EQ(contentAfter("second start"), "first start\nsecond start\n");
}

TEST_F(LoggerManagerTest, RecordsBecomeLinesWithErrorAndStackTrace) {
    LoggerManager manager;
    ASSERT_TRUE(manager.init().ok());
    manager.attachToRoot();

    const Logger log(QStringLiteral("Main"));
    // This record takes four lines: the message, the error, and one for each of the two stack
    // trace lines. With the info record below, that makes the five expected.
    log.warning(QStringLiteral("copy failed"), QStringLiteral("disk full"), QStringLiteral("#0 a\n#1 b"));
    log.info(QStringLiteral("utf-8: 当前应用默认目录为：/tmp"));

    // The marker is part of the last record, so the earlier one is in the file too once it shows
    // up.
    const std::string content = contentAfter("默认目录");
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> split;
        // The text ends in a newline, which would otherwise yield an empty last entry and a count
        // of six.
        for (const QString& line : QString::fromStdString(content).split(u'\n', Qt::SkipEmptyParts))
            split.push_back(line.toStdString());
        return split;
    }();
    ASSERT_EQ(lines.size(), 5u) << content;
    EXPECT_THAT(lines[0], HasSubstr(" [WARNING] [Main] copy failed"));
    EXPECT_EQ(lines[1], "disk full");
    EXPECT_EQ(lines[2], "#0 a");
    EXPECT_EQ(lines[3], "#1 b");
    // The level is padded on the left to ten characters: four spaces and [INFO] here, one space
    // and [WARNING] above.
    EXPECT_THAT(lines[4], HasSubstr("    [INFO] [Main] utf-8: 当前应用默认目录为：/tmp"));
}

TEST_F(LoggerManagerTest, ThresholdAndContainerLoggerKeepRecordsOut) {
    LoggerManager manager;
    ASSERT_TRUE(manager.init().ok());
    manager.attachToRoot();
    const Logger log(QStringLiteral("Init"));
    const Logger container(stateContainerLoggerName());

    // Without -v the threshold stays above fine. The container logger is kept out whatever the
    // level, so even its severe record and error text must not appear.
    Logger::setRootLevel(rootLevelForArguments({QStringLiteral("autostart")}));
    log.fine(QStringLiteral("fine without verbose"));
    container.severe(QStringLiteral("container severe"), QStringLiteral("container error"));
    // Logged after the unwanted records. Lines keep their order, so once this one is in the file
    // the others would have been there as well.
    log.info(QStringLiteral("marker one"));
    std::string content = contentAfter("marker one");
    EXPECT_THAT(content, Not(HasSubstr("fine without verbose")));
    EXPECT_THAT(content, Not(HasSubstr("container")));

    Logger::setRootLevel(rootLevelForArguments({QStringLiteral("-v")}));
    log.fine(QStringLiteral("fine with verbose"));
    container.info(QStringLiteral("container info"));
    // Even finest passes with -v, which lets this record serve as the marker.
    log.finest(QStringLiteral("marker two"));
    content = contentAfter("marker two");
    EXPECT_THAT(content, HasSubstr("    [FINE] [Init] fine with verbose"));
    // The content is the whole file, so this covers the severe record from the first half again.
    EXPECT_THAT(content, Not(HasSubstr("container")));
}

TEST_F(LoggerManagerTest, ListsTheFilesOfTheFolder) {
    LoggerManager manager;
    ASSERT_TRUE(manager.init().ok());
    // 2047 characters and the newline make 2048 bytes, which is exactly 2.0 KB.
    manager.addLog(QString(2047, u'x'));
    // Called just for its wait: size and time are compared below, so the line must have been
    // written first.
    contentAfter("xxx");

    const std::vector<LogFile> logs = manager.getAllLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].name, logFileName(QDate::currentDate()));
    EXPECT_EQ(logs[0].path, todayFile());
    EXPECT_EQ(logs[0].size, QStringLiteral("2.0 KB"));
    const QDateTime modified = QFileInfo(todayFile()).lastModified();
    // The date follows the user's locale, while the time has a fixed 24-hour form with seconds.
    EXPECT_EQ(logs[0].modified, QLocale().toString(modified.date(), QLocale::ShortFormat) + u' ' +
                                    modified.toString(QStringLiteral("HH:mm:ss")));
}

TEST_F(LoggerManagerTest, WithoutAFileLinesAreDroppedQuietly) {
    // A plain file where the log folder should be: the folder cannot be made.
    ASSERT_TRUE(QDir().mkpath(homePath() + QStringLiteral("/.local/share/Quillmoss/kvo")));
    QFile blocker(logDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LoggerManager manager;
    const Status status = manager.init();
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().message.contains(logDir()));
    // The manager stays usable after a failed init: attaching, logging and listing must go through
    // without a file, and the list is simply empty.
    manager.attachToRoot();
    Logger(QStringLiteral("Main")).info(QStringLiteral("goes nowhere"));
    manager.addLog(QStringLiteral("also nowhere"));
    EXPECT_TRUE(manager.getAllLogs().empty());
}

TEST_F(LoggerManagerTest, CloseWritesEveryQueuedLineAndRecordInOrder) {
    LoggerManager manager;
    ASSERT_TRUE(manager.init().ok());
    manager.attachToRoot();
    const Logger log(QStringLiteral("Main"));
    for (int i = 0; i < 5000; ++i) {
        // Even numbers go through addLog and odd ones through the logger, so the check by index
        // below also proves the order between the two routes.
        if (i % 2 == 0) manager.addLog(QStringLiteral("line %1").arg(i));
        else log.info(QStringLiteral("record %1").arg(i));
    }
    // Returns after the queue has been written, so the file can be read at once without polling.
    manager.close();
    // Dropped, as the count of exactly 5000 lines shows.
    manager.addLog(QStringLiteral("after close"));

    const QStringList lines = QString::fromStdString(readAll(todayFile())).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5000);
    for (int i = 0; i < 5000; ++i) {
        // An addLog line is compared whole, a record by its end, because more text stands in front
        // of its level.
        if (i % 2 == 0) EXPECT_EQ(lines[i], QStringLiteral("line %1").arg(i));
        else EXPECT_TRUE(lines[i].endsWith(QStringLiteral("    [INFO] [Main] record %1").arg(i))) << lines[i].toStdString();
    }
}

TEST_F(LoggerManagerTest, LinesFromSeveralThreadsArriveWholeAndInTheirOrder) {
    LoggerManager manager;
    ASSERT_TRUE(manager.init().ok());
    constexpr int kThreads = 4;
    constexpr int kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&manager, t] {
            for (int i = 0; i < kLines; ++i) manager.addLog(QStringLiteral("thread %1 line %2").arg(t).arg(i));
        });
    // Joined before close, since a line added after close would be lost.
    for (std::thread& thread : threads) thread.join();
    manager.close();

    // Holds the next line number expected from each thread. Threads may interleave freely, but the
    // lines of one thread must come in rising order.
    std::vector<int> next(kThreads, 0);
    const QStringList lines = QString::fromStdString(readAll(todayFile())).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kLines);
    for (const QString& line : lines) {
        const QStringList words = line.split(u' ');
        ASSERT_EQ(words.size(), 4) << line.toStdString();
        const int thread = words[1].toInt();
        // Compares first and then counts up, so a lost, doubled or swapped line fails at the spot
        // where it happens.
        ASSERT_EQ(words[3].toInt(), next[thread]++) << line.toStdString();
    }
}

}  // namespace
}  // namespace qm
