/*
 * Checks that appSupportDir answers .local/share/Quillmoss below the test's home folder, and that
 * the folder exists once the call returns.
 */
#include "core/foundation/app_paths.h"
#include "support/temp_home.h"

#include <QFileInfo>

namespace qm {
namespace {

class AppPaths : public test::TempHome {};

TEST_F(AppPaths, SupportFolderLiesUnderTheUsersDataFolderAndExists) {
    const QString dir = appSupportDir();
    EXPECT_EQ(dir, homePath() + QStringLiteral("/.local/share/Quillmoss"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

}  // namespace
}  // namespace qm
