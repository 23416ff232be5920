// The stand-in's data (password hashes, sign-in tokens, storage keys, drive passwords) is readable
// by its owner only, whoever made its folder.
#include "standin_fixture.h"

#include "core/db/sqlite_connection.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace qm::test {
namespace {

using DataFolder = StandinTest;

// The mask keeps the set-id and sticky bits besides the nine permission bits, which the 01777 case
// needs. A path that cannot be examined gives -1, which equals no mode.
int modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

TEST_F(DataFolder, TheStoreAndItsJournalsAreTheOwnersOnly) {
    const struct Case {
        const char* what;
        QString folder;
        int modeBefore;  // -1: not there yet
        int folderModeAfter;
    } cases[] = {
        {"a folder the stand-in makes", data_.filePath(QStringLiteral("new/backend")), -1, 0700},
        {"a folder made open by someone else, with an open store", data_.filePath(QStringLiteral("open")), 0755, 0700},
        {"a folder shared by design is left as it is", data_.filePath(QStringLiteral("shared")), 01777, 01777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString store = c.folder + QStringLiteral("/backend.sqlite");
        if (c.modeBefore >= 0) {
            ASSERT_TRUE(QDir().mkpath(c.folder));
            SqliteConnection(store, nullptr).exec("PRAGMA journal_mode = WAL; CREATE TABLE t (x)");
            ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), 0644), 0);
            // chmod sets the exact bits whatever the umask was, and comes after the store is made
            // so the folder's mode is the last thing changed.
            ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), static_cast<mode_t>(c.modeBefore)), 0);
        }
        standin::StandinOptions options;
        options.address = QStringLiteral("127.0.0.1");
        options.dataDir = c.folder;
        options.testRoutes = true;
        startStandin(options);
        // Signing up writes to the store, so its -wal and -shm files exist when their modes are
        // read. The case index gives each round its own number: 70, 71 and 72 at the end.
        signUp(QStringLiteral("138000000%1").arg(70 + (&c - cases)));

        EXPECT_EQ(modeOf(c.folder), c.folderModeAfter);
        for (const QString& file : {store, store + QStringLiteral("-wal"), store + QStringLiteral("-shm")}) {
            EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace qm::test
