/*
 * Checks how the default download folder is chosen and created, and where the cache folders lie.
 * The choice itself is tested through chooseDefaultDestination with given inputs, and
 * getDefaultDestinationDirectory then with real folders and a desktop configuration file. All
 * tests work below the home folder that the TempHome fixture supplies.
 */
#include "core/foundation/file_paths.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qm {
namespace {

using FilePathsTest = test::TempHome;

TEST_F(FilePathsTest, DefaultDestinationChoice) {
    const QString home = homePath();
    const QString withDownloads = home + QStringLiteral("/with");
    ASSERT_TRUE(QDir().mkpath(withDownloads + QStringLiteral("/Downloads")));
    const QString withoutDownloads = home + QStringLiteral("/without");
    ASSERT_TRUE(QDir().mkpath(withoutDownloads));

    // A platform folder wins and is taken without a look at the disk, with backslashes turned into
    // slashes. An empty one counts as none. Then comes Downloads in the home folder if it exists,
    // else the home folder itself, and with neither input an error.
    const struct {
        std::optional<QString> platform;
        std::optional<QString> home;
        std::optional<QString> expected;  // none: an error
    } cases[] = {
        {QStringLiteral("/data/Downloads"), withoutDownloads, QStringLiteral("/data/Downloads")},
        {QStringLiteral(R"(C:\Users\me\Downloads)"), std::nullopt, QStringLiteral("C:/Users/me/Downloads")},
        {std::nullopt, withDownloads, withDownloads + QStringLiteral("/Downloads")},
        {std::nullopt, withoutDownloads, withoutDownloads},
        {QString(), withoutDownloads, withoutDownloads},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Result<QString> folder = chooseDefaultDestination(c.platform, c.home);
        // Checked before the result is opened: the value is read only on success and the error
        // only on failure.
        ASSERT_EQ(folder.ok(), c.expected.has_value());
        if (c.expected) EXPECT_EQ(*folder, *c.expected);
        else EXPECT_EQ(folder.error().message, QStringLiteral("HOME is not set"));
    }
}

TEST_F(FilePathsTest, TheDesktopsDownloadsFolderIsMadeWhenMissing) {
    const QString home = homePath();
    const struct {
        const char* name;
        QByteArray userDirs;  // the desktop's user-dirs.dirs; empty: none
        QString expected;
    } cases[] = {
        {"no user folders named", {}, home + QStringLiteral("/Downloads")},
        {"a named downloads folder", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", home + QStringLiteral("/Telechargements")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders go before each case, so that the isDir check at the end proves this call
        // made the folder and not an earlier case.
        QDir(home + QStringLiteral("/Downloads")).removeRecursively();
        QDir(home + QStringLiteral("/Telechargements")).removeRecursively();
        const QString dirs = home + QStringLiteral("/.config/user-dirs.dirs");
        QFile::remove(dirs);
        if (!c.userDirs.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config")));
            // The file object ends with this block, which flushes and closes it before the
            // configuration is read below.
            QFile file(dirs);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.userDirs);
        }
        const Result<QString> folder = getDefaultDestinationDirectory();
        ASSERT_TRUE(folder.ok());
        EXPECT_EQ(*folder, c.expected);
        EXPECT_TRUE(QFileInfo(c.expected).isDir());
    }
}

TEST_F(FilePathsTest, DefaultDestinationOfThisMachineExists) {
    const Result<QString> folder = getDefaultDestinationDirectory();
    ASSERT_TRUE(folder.ok());
    EXPECT_TRUE(QFileInfo(*folder).isDir()) << folder->toStdString();
    EXPECT_TRUE(folder->startsWith(homePath()));
}

TEST_F(FilePathsTest, CacheFoldersAreCreated) {
    const Result<QString> cache = tempCachePath();
    const Result<QString> clipboard = clipboardCachePath();
    ASSERT_TRUE(cache.ok());
    ASSERT_TRUE(clipboard.ok());
    EXPECT_TRUE(cache->endsWith(QStringLiteral("/cache")));
    EXPECT_EQ(*clipboard, *cache + QStringLiteral("/clipboard"));
    // The clipboard folder lies inside the cache folder, so its existence proves both.
    EXPECT_TRUE(QFileInfo(*clipboard).isDir());
}

}  // namespace
}  // namespace qm
