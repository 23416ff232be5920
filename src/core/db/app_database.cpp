#include "core/db/app_database.h"

#include "core/db/schema.h"
#include "core/foundation/app_paths.h"
#include "core/foundation/exit_hooks.h"
#include "core/foundation/logger.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <mutex>

namespace qm {
namespace {

const Logger log(QStringLiteral("database"));

// SQLite's folder for temporary files is process-wide and must be set before any connection opens.
void setTemporaryFolder() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::tempPath().toUtf8().constData());
    });
}

}  // namespace

AppDatabase::AppDatabase() : AppDatabase(Options{}) {}

AppDatabase::AppDatabase(Options options) : options_(std::move(options)) {}

AppDatabase::~AppDatabase() {
    // The connection closes on its own thread, after everything queued before it.
    worker_.post([this] { connection_.reset(); });
}

SqliteConnection& AppDatabase::open() {
    if (connection_) return *connection_;
    if (openFailure_) throw DbError(*openFailure_);
    try {
        const QString folder = options_.folder.isEmpty() ? appSupportDir() : options_.folder;
        if (folder.isEmpty() || !QDir(folder).exists()) {
            throw DbError(QStringLiteral("The application support folder cannot be found"));
        }
        const QString path = QFileInfo(QDir(folder).filePath(QStringLiteral("kvo.db"))).absoluteFilePath();
        log.info(QStringLiteral("database localtion: ") + path);
        setTemporaryFolder();
        auto connection = std::make_unique<SqliteConnection>(path, options_.statementObserver);
        connection->exec("PRAGMA journal_mode = WAL");
        connection->exec("PRAGMA synchronous = NORMAL");
        migrateToCurrent(*connection, log);
        connection_ = std::move(connection);
        return *connection_;
    } catch (const DbError& error) {
        openFailure_ = error.message();
        log.severe(QStringLiteral("Cannot open the database: ") + error.message(), error.message());
        throw;
    }
}

AppDatabase& DatabaseHolder::get() {
    // Never destroyed: the process ends without releasing it (the exit path drains it first).
    static AppDatabase* const database = [] {
        auto* made = new AppDatabase();
        registerExitHook(QStringLiteral("database"), [made](QDeadlineTimer deadline) {
            made->drain(std::chrono::milliseconds(deadline.remainingTime()));
        });
        return made;
    }();
    return *database;
}

}  // namespace qm
