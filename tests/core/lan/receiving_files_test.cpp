/*
 * Checks that a list of files being received acts as a plain value while it keeps totals: changing
 * one copy leaves the others alone, and changedSince names just the positions that differ. The
 * tests build thousands of files, change them by id and compare the totals with worked-out
 * figures. Ids equal positions here, so the two can be compared directly.
 */
#include "core/lan/receiving_files.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// A session large enough that its files lie in several blocks and groups of the shared storage.
ReceivingFiles offered(int count) {
    std::vector<ReceivingFiles::Entry> entries;
    for (int i = 0; i < count; ++i) {
        ReceivingFile file;
        // The status is left at its default, which the tests expect to be FileStatus::queue.
        file.file.id = QString::number(i);
        file.file.fileName = QStringLiteral("f%1.bin").arg(i);
        entries.emplace_back(file.file.id, file);
    }
    return ReceivingFiles(entries);
}

// Returns a changed copy and ignores what change() answers, so an unknown id gives back an equal
// list.
ReceivingFiles withStatus(const ReceivingFiles& files, int id, FileStatus status) {
    ReceivingFiles changed = files;
    changed.change(QString::number(id), [status](ReceivingFile& file) { file.status = status; });
    return changed;
}

TEST(ReceivingFiles, TotalsFollowFilesThatEndOutOfOrder) {
    const ReceivingFiles start = offered(5000);
    // Finished, failed and skipped files all count as done, and failed ones are counted apart as
    // well; a file being sent is in none of the totals. Putting file 17 back in the queue takes
    // done from 4 to 3, failed from 1 to 0 and queued from 4996 to 4997.
    const struct {
        int id;
        FileStatus status;
        std::size_t done;
        std::size_t failed;
        std::size_t queued;
    } steps[] = {
        {4999, FileStatus::sending, 0, 0, 4999}, {4999, FileStatus::finished, 1, 0, 4999}, {17, FileStatus::failed, 2, 1, 4998},
        {2048, FileStatus::skipped, 3, 1, 4997}, {0, FileStatus::finished, 4, 1, 4996},    {17, FileStatus::failed, 4, 1, 4996},
        {17, FileStatus::queue, 3, 0, 4997},     {17, FileStatus::finished, 4, 0, 4996},   {2048, FileStatus::sending, 3, 0, 4996},
    };
    ReceivingFiles files = start;
    for (const auto& step : steps) {
        const ReceivingFiles before = files;
        files = withStatus(files, step.id, step.status);
        EXPECT_EQ(files.doneCount(), step.done) << "file " << step.id;
        EXPECT_EQ(files.failedCount(), step.failed) << "file " << step.id;
        EXPECT_EQ(files.queuedCount(), step.queued) << "file " << step.id;
        EXPECT_EQ(files.find(QString::number(step.id))->status, step.status);
        // Only the changed file reads as changed, and the earlier value keeps its own.
        const std::vector<std::size_t> changed = files.changedSince(before);
        // At most one, not exactly one: the sixth step sets file 17 to failed a second time, which
        // is no change.
        EXPECT_LE(changed.size(), 1u);
        if (!changed.empty()) {
            EXPECT_EQ(changed.front(), static_cast<std::size_t>(step.id));
        }
    }
    EXPECT_EQ(start.doneCount(), 0u);
    EXPECT_EQ(start.queuedCount(), 5000u);
    EXPECT_EQ(start.find(QStringLiteral("4999"))->status, FileStatus::queue);
    // Positions come in ascending order, not in the order of the changes.
    EXPECT_EQ(files.changedSince(start), (std::vector<std::size_t>{0, 17, 2048, 4999}));
    EXPECT_FALSE(files == start);
    EXPECT_TRUE(withStatus(files, 12345, FileStatus::failed) == files);  // an unknown id changes nothing
}

TEST(ReceivingFiles, ChangeInPlaceAnswersWhetherItChangedAndLeavesCopiesAlone) {
    ReceivingFiles files = offered(3000);
    const ReceivingFiles before = files;
    const auto setStatus = [&](int id, FileStatus status) {
        return files.change(QString::number(id), [status](ReceivingFile& file) { file.status = status; });
    };
    EXPECT_TRUE(setStatus(2500, FileStatus::failed));
    EXPECT_FALSE(setStatus(2500, FileStatus::failed));  // the same value again
    EXPECT_FALSE(setStatus(9999, FileStatus::failed));  // an unknown id
    EXPECT_TRUE(setStatus(2501, FileStatus::finished));  // the same block, now held by `files` alone
    EXPECT_EQ(files.doneCount(), 2u);
    EXPECT_EQ(files.failedCount(), 1u);
    EXPECT_EQ(files.changedSince(before), (std::vector<std::size_t>{2500, 2501}));
    EXPECT_EQ(before.doneCount(), 0u);
    EXPECT_EQ(before.find(QStringLiteral("2501"))->status, FileStatus::queue);
}

TEST(ReceivingFiles, WithEachRecountsEveryFile) {
    // File 5 starts as failed and 5 % 3 is 2, so it returns to the queue; a total carried over
    // instead of recounted would still show one failure.
    const ReceivingFiles files = withStatus(offered(3000), 5, FileStatus::failed).withEach([](const QString& id, ReceivingFile& file) {
        file.status = id.toInt() % 3 == 0 ? FileStatus::skipped : FileStatus::queue;
    });
    // Of the ids 0 to 2999, 1000 are divisible by 3.
    EXPECT_EQ(files.doneCount(), 1000u);
    EXPECT_EQ(files.failedCount(), 0u);
    EXPECT_EQ(files.queuedCount(), 2000u);
    EXPECT_EQ(files[2997].second.status, FileStatus::skipped);
    EXPECT_EQ(files[2998].second.status, FileStatus::queue);
}

}  // namespace
}  // namespace qm
