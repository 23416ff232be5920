/*
 * Starts logging, the stored settings and the database in a temporary home that already holds a
 * settings file with mode 0644, lets each of them write, and reads the modes back with stat. The
 * folder must end at 0700 and the files below it at 0600. The umask and the logging setup belong
 * to the whole process, so the fixture resets them after the test.
 */
#include "app/startup.h"
#include "core/db/app_database.h"
#include "core/foundation/logger.h"
#include "core/foundation/logger_manager.h"
#include "support/event_loop.h"
#include "support/file_secrets.h"
#include "support/temp_home.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace qm {
namespace {

// The modes a start leaves on the data folder, whatever the umask says: the settings, the
// database and the log name files, addresses and devices.
class DataModesTest : public test::TempHome {
protected:
    // With a mask of 022 a file made without special care gets 0644 (0666 less 022). A 0600 found
    // later therefore comes from the code under test and not from a strict mask on the machine.
    void SetUp() override {
        TempHome::SetUp();
        previousMask_ = ::umask(022);
    }
    // Logging is detached and closed while the home folder is still in place; the base class has
    // its turn last.
    void TearDown() override {
        Logger::setRootListener(nullptr);
        Logger::setRootLevel(LogLevel::Info);
        LoggerManager::instance().close();
        ::umask(previousMask_);
        TempHome::TearDown();
    }

    static mode_t modeOf(const QString& path) {
        // Zeroed so that the function still returns a defined value when stat fails, which the
        // check below reports.
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        // Drops the file type and keeps the permission bits with setuid, setgid and sticky:
        // 0100600 becomes 0600.
        return status.st_mode & 07777;
    }

private:
    mode_t previousMask_ = 0;
};

TEST_F(DataModesTest, TheDataFolderIsTheUsersAloneAndSoIsEveryFileInIt) {
    // Left by an older version with the default modes.
    const QString support = homePath() + QStringLiteral("/.local/share/Quillmoss");
    ASSERT_TRUE(QDir().mkpath(support));
    QFile old(support + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("{\"pn_port\": 53317}");
    old.close();
    // Confirms the loose starting mode; without it, finding 0600 at the end would not show that an
    // existing file is tightened.
    ASSERT_EQ(modeOf(old.fileName()), 0644u);

    startLogging({});
    Logger(QStringLiteral("Test")).info(QStringLiteral("a line"));
    const auto store = PersistenceService::initialize(test::fileSecretsAt(support + QStringLiteral("/secrets.json")));
    ASSERT_TRUE(store.ok()) << store.error().message.toStdString();
    ASSERT_TRUE(store.value()->setAlias(QStringLiteral("Desk")).ok());
    {
        AppDatabase database;
        std::optional<Status> written;
        // Declared after the variable its callback writes to, so it is destroyed first and a late
        // callback cannot reach a dead object.
        QObject receiver;
        database.run([](SqliteConnection& c) { c.exec("CREATE TABLE probe (x INTEGER); INSERT INTO probe VALUES (1);"); })
            .then(&receiver, [&](Status status) { written = status; });
        // The outcome is delivered through this thread's event loop, which therefore has to run
        // until it arrives.
        ASSERT_TRUE(test::processEventsUntil([&] { return written.has_value(); }));
        ASSERT_TRUE(written->ok()) << written->error().message.toStdString();
    }
    LoggerManager::instance().close();

    QStringList files;
    EXPECT_EQ(modeOf(support), 0700u);
    // Hidden entries are included, so a dot file with a wider mode is caught as well.
    QDirIterator it(support, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // The modes of inner folders are not compared: with 0700 on the top folder, other users
        // cannot get down to them.
        if (entry.isDir()) continue;
        files << entry.fileName();
        EXPECT_EQ(modeOf(entry.filePath()), 0600u) << entry.filePath().toStdString();
    }
    // The loop above would also pass on an empty folder, so the expected files must have been seen
    // by name.
    for (const char* name : {"preferences.json", "secrets.json", "kvo.db"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(name))) << name << " in " << files.join(u' ').toStdString();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& f) { return f.endsWith(QStringLiteral(".log")); }))
        << files.join(u' ').toStdString();
}

}  // namespace
}  // namespace qm
