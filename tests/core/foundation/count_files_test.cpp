// Counting the files of a folder tree: limits, links and missing folders.
#include "core/foundation/count_files.h"

#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace qm {
namespace {

// Creates the folder with its missing parents and fills it with empty files f0.txt, f1.txt and so
// on; a count of 0 leaves just the folder. A failed ASSERT returns from this helper alone, so the
// calling test goes on after it.
void makeFiles(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/f%1.txt").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

TEST(CountFiles, CountsRegularFilesOfTheWholeTreeAndStopsPastTheLimit) {
    QTemporaryDir dir;
    makeFiles(dir.path() + QStringLiteral("/a"), 3);
    makeFiles(dir.path() + QStringLiteral("/a/b/c"), 4);
    makeFiles(dir.path() + QStringLiteral("/empty/deeper"), 0);
    struct Case {
        int64_t stopAbove;
        int64_t expected;
    };
    // The tree holds 3 + 4 = 7 files. Counting ends at the first file past the limit, so a result
    // of stopAbove + 1 means "more than the limit": 6 gives 7, 2 gives 3 and 0 gives 1. A limit of
    // exactly 7 is not passed.
    for (const Case& c : {Case{kNoFileCountLimit, 7}, Case{7, 7}, Case{6, 7}, Case{2, 3}, Case{0, 1}}) {
        const Result<int64_t> counted = countFilesInDirectory(dir.path(), c.stopAbove);
        ASSERT_TRUE(counted.ok());
        EXPECT_EQ(*counted, c.expected) << "stopAbove " << c.stopAbove;
    }
}

TEST(CountFiles, FollowsFolderLinksOnceAndEndsOnLinkCycles) {
    QTemporaryDir dir;
    makeFiles(dir.path() + QStringLiteral("/tree/inner"), 2);
    makeFiles(dir.path() + QStringLiteral("/outside"), 5);
    // This link leads back to its own ancestor, so a walk that did not remember visited folders
    // would go round in it.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/tree"), dir.path() + QStringLiteral("/tree/inner/loop")));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), dir.path() + QStringLiteral("/tree/linked")));
    // A second link to the same folder adds nothing: the sum below is 2 + 5, not 2 + 5 + 5. The
    // dangling link is no error either.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), dir.path() + QStringLiteral("/tree/again")));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/gone"), dir.path() + QStringLiteral("/tree/dangling")));

    const Result<int64_t> counted = countFilesInDirectory(dir.path() + QStringLiteral("/tree"));
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(*counted, 2 + 5);
}

TEST(CountFiles, AMissingFolderOrAFileIsAnError) {
    QTemporaryDir dir;
    makeFiles(dir.path(), 1);
    for (const QString& path : {dir.path() + QStringLiteral("/nothing"), dir.path() + QStringLiteral("/f0.txt")}) {
        const Result<int64_t> counted = countFilesInDirectory(path);
        ASSERT_FALSE(counted.ok());
        EXPECT_EQ(counted.error().message, QStringLiteral("文件夹不存在：") + path);
    }
}

TEST(CountFiles, TheBackgroundCountAnswersOnTheReceiversThread) {
    QTemporaryDir dir;
    makeFiles(dir.path(), 4);
    QObject receiver;
    std::optional<Result<int64_t>> answer;
    // The receiver ties the continuation to its thread, where it runs from the event loop; that is
    // why the test must process events before it can read the answer. With 4 files and a limit of
    // 2 the count ends at 3.
    countFilesRecursively(dir.path(), 2).then(&receiver, [&](Result<int64_t> counted) {
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        answer = std::move(counted);
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->value(), 3);
}

}  // namespace
}  // namespace qm
