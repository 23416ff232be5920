#pragma once

#include "core/db/sql_value.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

// A prepared statement kept by the connection and reused; bound values are always parameters.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const SqlValue& value);  // index from 1
    void bindAll(const std::vector<SqlValue>& values);
    // Advances; true while a row is available. Throws DbError on failure.
    bool step();
    // Clears bindings and rewinds, ready for the next use.
    void reset();

    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// The one SQLite connection. Lives on the database thread and is only used there.
class SqliteConnection {
public:
    // Called with the text of every statement as it starts running, on the running thread.
    using StatementObserver = std::function<void(const char* sql)>;

    // Opens (creating when absent) the file; throws DbError when SQLite cannot.
    SqliteConnection(const QString& path, StatementObserver observer);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs statements without results (pragmas, schema changes).
    void exec(const std::string& sql);
    // The cached statement for `sql`, reset and ready; hold it only for one use (see Use).
    Statement& prepare(const std::string& sql);
    qint64 lastInsertRowId() const;
    // Heap bytes the connection's page cache holds.
    qint64 pageCacheBytes() const;
    int changes() const;

    // Runs `work` inside one transaction: committed when it returns, rolled back when it throws.
    template <typename Work>
    auto transaction(Work&& work) -> decltype(work()) {
        runCached("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                runCached("COMMIT");
            } else {
                auto result = work();
                runCached("COMMIT");
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

    // Runs `work` inside a savepoint of the open transaction: kept when it returns, undone when it
    // throws, the transaction itself going on. When the failure ended the whole transaction (or
    // the undo fails), the transaction is rolled back and the error goes on; `inTransaction` then
    // answers false.
    template <typename Work>
    void savepoint(Work&& work) {
        runCached("SAVEPOINT step");
        try {
            work();
            runCached("RELEASE step");
        } catch (...) {
            undoSavepoint();
            throw;
        }
    }
    bool inTransaction() const;

private:
    void undoSavepoint();
    // Runs one statement without results through the statement cache.
    void runCached(const std::string& sql);
    void rollbackQuietly();

    sqlite3* db_ = nullptr;
    std::unique_ptr<StatementObserver> observer_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

// Resets a cached statement when the scope that used it ends, whatever way it ends.
class StatementUse {
public:
    StatementUse(SqliteConnection& connection, const std::string& sql) : statement_(connection.prepare(sql)) {}
    ~StatementUse() { statement_.reset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    Statement* operator->() { return &statement_; }
    Statement& operator*() { return statement_; }

private:
    Statement& statement_;
};

}  // namespace qm
