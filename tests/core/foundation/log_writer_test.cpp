// The log writer's queue when the file falls behind.
#include "core/foundation/log_writer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace qm {
namespace {

// A log file that takes nothing for a while (a pipe nobody reads yet): the caller never waits,
// the oldest entries past the queue's bound are dropped, and the file says how many, where they were.
TEST(LogWriterTest, EntriesDroppedWhileTheFileStallsAreCountedInOneLineWhereTheyWere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("stalled.log")));
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    // Opened without waiting for a writer, then made to wait on reads.
    const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    // More than the queue and a batch in flight can hold: entries must be dropped.
    constexpr int kAdded = 100000;
    std::string written;
    std::thread drain;
    {
        LogWriter writer(path.toStdString());
        ASSERT_EQ(::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK), 0);
        for (int i = 0; i < kAdded; ++i) writer.add(QStringLiteral("entry %1").arg(i));
        drain = std::thread([&] {
            char buffer[65536];
            for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<size_t>(got));
        });
    }  // writes what is queued, then closes the pipe
    drain.join();
    ::close(reader);

    static const QRegularExpression droppedLine(
        QStringLiteral(R"(\[LogWriter\] (\d+) log entries were dropped: the log file fell behind$)"));
    static const QRegularExpression entryLine(QStringLiteral(R"(^entry (\d+)$)"));
    int kept = 0;
    qint64 dropped = 0;
    qint64 next = 0;          // the entry expected next
    qint64 droppedHere = 0;   // told since the last entry
    for (const QString& line : QString::fromStdString(written).split(u'\n', Qt::SkipEmptyParts)) {
        if (const QRegularExpressionMatch m = droppedLine.match(line); m.hasMatch()) {
            droppedHere += m.captured(1).toLongLong();
            continue;
        }
        const QRegularExpressionMatch m = entryLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const qint64 number = m.captured(1).toLongLong();
        EXPECT_EQ(number - next, droppedHere) << "a gap before entry " << number << " without its count";
        dropped += droppedHere;
        droppedHere = 0;
        next = number + 1;
        ++kept;
    }
    EXPECT_EQ(next, kAdded) << "the newest entries are kept";
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(kept + dropped, kAdded);
}

}  // namespace
}  // namespace qm
