#include "core/db/app_database.h"

#include "core/db/damaged_database_salvage.h"
#include "core/db/owner_only_database.h"
#include "core/db/schema.h"
#include "core/foundation/app_paths.h"
#include "core/foundation/damaged_file.h"
#include "core/foundation/exit_hooks.h"
#include "core/foundation/logger.h"
#include "core/foundation/start_notices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <mutex>

namespace qm {
namespace {

const Logger appDatabaseLog(QStringLiteral("database"));

constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// SQLite's folder for temporary files is process-wide and must be set before any connection opens.
void setTemporaryFolder() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::tempPath().toUtf8().constData());
    });
}

// A file that is not a database, or whose pages are broken, cannot be mended here.
bool isDamagedFile(const DbError& error) {
    const int primary = error.sqliteCode() & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// SQLite opens a file cut short (a copy or a disk that stopped half-way) without a word and fails
// only on the pages that are gone: found here by the size its header names.
void refuseCutFile(const QString& path) {
    const std::optional<qint64> named = sizeNamedInHeader(path);
    const qint64 size = QFileInfo(path).size();
    if (named && size < *named) {
        throw DbError(QStringLiteral("the file has %1 of its %2 bytes").arg(size).arg(*named), SQLITE_CORRUPT);
    }
}

std::unique_ptr<SqliteConnection> connectAndMigrate(const QString& path, const SqliteConnection::StatementObserver& observer) {
    refuseCutFile(path);
    ownerOnlyDatabaseFile(path);
    auto connection = std::make_unique<SqliteConnection>(path, observer);
    connection->exec("PRAGMA journal_mode = WAL");
    connection->exec("PRAGMA synchronous = NORMAL");
    connection->exec("PRAGMA cache_size = -" + std::to_string(AppDatabase::kPageCacheKiB));
    migrateToCurrent(*connection, appDatabaseLog);
    return connection;
}

// Keeps the damaged file (and its journals) beside the new one, so that it can be looked at or
// recovered by hand; where the file now is.
QString setAsideDamagedDatabase(const QString& path, const DbError& damage) {
    const Result<QString> kept = setAsideDamagedFile(path);
    if (!kept) {
        appDatabaseLog.severe(QStringLiteral("The database file %1 is damaged (%2) and could not be moved aside").arg(path, damage.message()),
                   kept.error().message);
        throw damage;
    }
    for (const char* journal : kJournalSuffixes) {
        const QString journalPath = path + QLatin1String(journal);
        if (QFile::exists(journalPath)) (void)setAsideDamagedFile(journalPath);
    }
    appDatabaseLog.severe(QStringLiteral("The database file %1 is damaged (%2); it was kept as %3 and a new, empty database is used")
                   .arg(path, damage.message(), *kept));
    return *kept;
}

// What can still be read of the damaged file goes into the new one; the user hears what was lost.
void salvageDamagedDatabase(SqliteConnection& fresh, const QString& keptPath) {
    const qint64 saved = salvageReadableRows(fresh, keptPath);
    appDatabaseLog.info(QStringLiteral("%1 rows of the damaged database were read back").arg(saved));
    postStartNotice(saved > 0 ? StartNotice::historyPartlySaved : StartNotice::historyLost);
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
        appDatabaseLog.info(QStringLiteral("database localtion: ") + path);
        setTemporaryFolder();
        try {
            connection_ = connectAndMigrate(path, options_.statementObserver);
        } catch (const DbError& error) {
            if (!isDamagedFile(error)) throw;
            const QString kept = setAsideDamagedDatabase(path, error);
            connection_ = connectAndMigrate(path, options_.statementObserver);
            salvageDamagedDatabase(*connection_, kept);
        }
        return *connection_;
    } catch (const DbError& error) {
        openFailure_ = error.message();
        appDatabaseLog.severe(QStringLiteral("Cannot open the database: ") + error.message(), error.message());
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
