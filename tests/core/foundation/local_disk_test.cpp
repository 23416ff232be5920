/*
 * Checks that isOnLocalDisk, given an open folder, accepts disk and in-memory file systems and
 * refuses those the kernel provides, such as /proc.
 */
#include "core/foundation/local_disk.h"
#include "core/foundation/unique_fd.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace qm {
namespace {

TEST(LocalDisk, TellsLocalDisksFromKernelAndMissingFileSystems) {
    const QTemporaryDir temporary;  // the tests' own folder lies on a local disk or in memory
    ASSERT_TRUE(temporary.isValid());
    const struct {
        QString folder;
        bool local;
    } cases[] = {
        {temporary.path(), true},
        {QStringLiteral("/dev/shm"), true},  // tmpfs
        {QStringLiteral("/proc"), false},
        {QStringLiteral("/sys"), false},
    };
    for (const auto& c : cases) {
        const UniqueFd folder(::open(QFile::encodeName(c.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A folder that failed to open would also yield false below, so without this check the
        // /proc and /sys cases could pass for the wrong reason.
        ASSERT_TRUE(folder.valid()) << c.folder.toStdString();
        EXPECT_EQ(isOnLocalDisk(folder.get()), c.local) << c.folder.toStdString();
    }
    EXPECT_FALSE(isOnLocalDisk(-1));
}

}  // namespace
}  // namespace qm
