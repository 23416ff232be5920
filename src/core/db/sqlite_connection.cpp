/*
 * Wraps the SQLite C API: a connection that caches its prepared statements by SQL text, and
 * statements that bind, step and read columns. Failures while opening, preparing, binding or
 * stepping become DbError, with the message taken from SQLite. A cached statement is shared by all
 * users of the same text, so each use has to end with a reset, which StatementUse and runCached
 * take care of. The savepoint and rollback helpers serve the transaction templates in the header.
 */
#include "core/db/sqlite_connection.h"

#include "core/db/db_error.h"

#include <sqlite3.h>

namespace qm {
namespace {

// How long SQLite keeps retrying a locked database before it reports busy.
constexpr int kBusyTimeoutMs = 5000;

QString sqliteError(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

int traceStatement(unsigned type, void* context, void* statement, void*) {
    if (type == SQLITE_TRACE_STMT) {
        const auto* observer = static_cast<SqliteConnection::StatementObserver*>(context);
        (*observer)(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    }
    return 0;
}

}  // namespace

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        rc = sqlite3_bind_int64(stmt_, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(stmt_, index, *real);
    } else {
        // The buffer dies at the end of this branch, long before the statement runs;
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        rc = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw DbError(sqliteError(db_), sqlite3_extended_errcode(db_));
}

void Statement::bindAll(const std::vector<SqlValue>& values) {
    // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
    for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(sqliteError(db_), sqlite3_extended_errcode(db_));
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset rewinds but keeps the bound values, so they are cleared separately and cannot
    // leak into the next use.
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

qint64 Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

QString Statement::text(int column) const {
    // The text is fetched before its length: this call may convert the column to UTF-8, and the
    // byte count must describe the converted form.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

SqliteConnection::SqliteConnection(const QString& path, StatementObserver observer) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and the message must be
        // copied before that handle is closed. Without a handle, the text comes from the result
        // code alone.
        const QString message = db_ ? sqliteError(db_) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(message, rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (observer) {
        observer_ = std::make_unique<StatementObserver>(std::move(observer));
        // SQLite keeps this raw pointer, so the observer must outlive the handle; the destructor
        // closes the database before the members are destroyed.
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, traceStatement, observer_.get());
    }
}

SqliteConnection::~SqliteConnection() {
    statements_.clear();  // finalize before closing
    sqlite3_close(db_);
}

void SqliteConnection::exec(const std::string& sql) {
    char* message = nullptr;
    if (const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message); rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : sqliteError(db_);
        sqlite3_free(message);
        throw DbError(text, sqlite3_extended_errcode(db_));
    }
}

Statement& SqliteConnection::prepare(const std::string& sql) {
    auto found = statements_.find(sql);
    // A hit is returned as its last user left it, with no reset here.
    if (found != statements_.end()) return *found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        throw DbError(sqliteError(db_), sqlite3_extended_errcode(db_));
    }
    auto& slot = statements_[sql];
    slot = std::make_unique<Statement>(db_, stmt);
    return *slot;
}

qint64 SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

qint64 SqliteConnection::pageCacheBytes() const {
    int current = 0;
    int highest = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
    return current;
}

int SqliteConnection::changes() const { return sqlite3_changes(db_); }

void SqliteConnection::runCached(const std::string& sql) {
    Statement& statement = prepare(sql);
    try {
        statement.step();
    } catch (...) {
        // The cached statement must go back rewound on failure as well; the error already carries
        // its own message by then.
        statement.reset();
        throw;
    }
    statement.reset();
}

// SQLite turns autocommit off between BEGIN and the end of the transaction, so 0 means that one is
// open.
bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

void SqliteConnection::undoSavepoint() {
    // Some errors make SQLite roll back the whole transaction by itself; the savepoint is then
    // gone and there is nothing to undo.
    if (!inTransaction()) return;
    try {
        runCached("ROLLBACK TO step");
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so it still has to be
        // released.
        runCached("RELEASE step");
    } catch (...) {
        rollbackQuietly();
    }
}

void SqliteConnection::rollbackQuietly() {
    // The result is ignored and nothing is thrown, so the error that led here stays the one the
    // caller sees.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace qm
