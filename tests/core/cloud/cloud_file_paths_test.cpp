/*
 * Checks that names coming from outside end up as paths below the folder chosen for them, working
 * in a temporary home. The cache path builder replaces an unusable name with a fixed one, while
 * the builder for received files tries the name, then the file id, and then returns an error.
 */
#include "core/cloud/cloud_file_paths.h"
#include "core/foundation/app_paths.h"
#include "core/lan/msg_file_data.h"
#include "support/hostile_names.h"
#include "support/temp_home.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace qm {
namespace {

class CloudFilePathsTest : public test::TempHome {};

TEST_F(CloudFilePathsTest, ACacheFileOfAHostileNameStaysInItsNewFolder) {
    const QString cache = appSupportDir() + QStringLiteral("/file_helper");
    for (const test::HostileName& hostile : test::hostileNames()) {
        const Result<QString> path = generateCacheFileHelperDir(hostile.name);
        ASSERT_TRUE(path.ok()) << hostile.label << ": " << path.error().message.toStdString();
        // Both levels are checked: the new folder against the cache, then the file against that
        // folder.
        const QString folder = QFileInfo(*path).path();
        EXPECT_TRUE(test::namesPlaceIn(cache, folder)) << hostile.label << ": " << path->toStdString();
        EXPECT_TRUE(test::namesPlaceIn(folder, *path)) << hostile.label << ": " << path->toStdString();
        EXPECT_FALSE(QFileInfo::exists(*path)) << "the file is not made";
    }
    // Nothing usable is left of "..", so "file" takes its place; "a/b.txt" keeps its last part.
    EXPECT_EQ(QFileInfo(generateCacheFileHelperDir(QStringLiteral("..")).value()).fileName(), QStringLiteral("file"));
    EXPECT_EQ(QFileInfo(generateCacheFileHelperDir(QStringLiteral("a/b.txt")).value()).fileName(), QStringLiteral("b.txt"));
}

TEST_F(CloudFilePathsTest, AReceivedFileIsNamedByItsNameElseItsIdElseRefused) {
    const QString saveDir = homePath() + QStringLiteral("/Downloads");
    MsgFileData file;
    file.fileId = QStringLiteral("id-1");
    file.fileName = QStringLiteral("c:\\x\\report.pdf");
    EXPECT_EQ(receivedFilePath(saveDir, file).value(), saveDir + QStringLiteral("/report.pdf"));
    file.fileName = QStringLiteral("..");
    EXPECT_EQ(receivedFilePath(saveDir, file).value(), saveDir + QStringLiteral("/id-1"));
    // An id is not shortened the way a name is: "c:\x\report.pdf" became report.pdf above, but an
    // id with folders in it is refused instead of becoming evil.desktop.
    file.fileId = QStringLiteral("../.config/autostart/evil.desktop");
    const Result<QString> refused = receivedFilePath(saveDir, file);
    ASSERT_FALSE(refused.ok()) << refused.value().toStdString();
    EXPECT_TRUE(refused.error().message.startsWith(QStringLiteral("Refused name"))) << refused.error().message.toStdString();
}

}  // namespace
}  // namespace qm
