#pragma once

#include "core/db/database_worker.h"
#include "core/db/db_error.h"
#include "core/db/sqlite_connection.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"

#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

namespace qm {

// The local database: "kvo.db" in the application support folder, reached through one
// connection that lives on the database thread. Every statement runs there, in the order the
// work was handed over; results come back to the caller's thread as futures. The file is opened
// at the first piece of work, not before; when opening fails, that work and all later work fail
// with the same error.
class AppDatabase {
public:
    struct Options {
        QString folder = {};  // empty: the application support folder
        SqliteConnection::StatementObserver statementObserver = {};
    };

    // SQLite's own copy of the file's pages. Its default (2 MB) would keep every page the program
    // ever touched, so each history row written grew the process by its size until then; the
    // system's file cache keeps the pages anyway, and the pages every statement walks fit in this.
    static constexpr int kPageCacheKiB = 128;

    AppDatabase();
    explicit AppDatabase(Options options);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // Runs `work(SqliteConnection&)` on the database thread. Its DbError (or any exception)
    // becomes the Error of the result; a `void` work gives a Status.
    template <typename Work>
    auto run(Work work) {
        using T = std::invoke_result_t<Work&, SqliteConnection&>;
        using Outcome = std::conditional_t<std::is_void_v<T>, Status, Result<T>>;
        auto [future, promise] = Future<Outcome>::make();
        worker_.post([this, work = std::move(work), promise]() mutable { promise.set(execute<Outcome>(work)); });
        return future;
    }

    // Blocks the caller until the work accepted so far is written, or the time passes; true when
    // everything was written. Meant for the exit path.
    bool drain(std::chrono::milliseconds timeout) { return worker_.drain(timeout); }

    std::thread::id threadId() const { return worker_.threadId(); }

private:
    template <typename Outcome, typename Work>
    Outcome execute(Work& work) {
        try {
            SqliteConnection& connection = open();
            if constexpr (std::is_same_v<Outcome, Status>) {
                work(connection);
                return Status();
            } else {
                return Outcome(work(connection));
            }
        } catch (const DbError& error) {
            return Error{error.message()};
        } catch (const std::exception& error) {
            return Error{QString::fromUtf8(error.what())};
        }
    }

    // On the database thread: the open connection, opening and upgrading the file at first use.
    SqliteConnection& open();

    Options options_;
    std::unique_ptr<SqliteConnection> connection_;
    std::optional<QString> openFailure_;
    DatabaseWorker worker_;  // last: stops before the state its tasks use goes away
};

// Holds the one database of the process, made at the first `get` and kept until the process ends.
class DatabaseHolder {
public:
    static AppDatabase& get();
};

}  // namespace qm
