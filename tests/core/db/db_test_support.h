#pragma once

#include "core/db/app_database.h"
#include "core/foundation/app_paths.h"
#include "core/foundation/logger.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/temp_home.h"

#include <QDir>
#include <QObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qm::test {

// Waits, running the event loop, for the value of a database future.
template <typename T>
T await(const Future<T>& future, int timeoutMs = 30000) {
    QObject receiver;
    std::optional<T> value;
    future.then(&receiver, [&value](T result) { value = std::move(result); });
    if (!processEventsUntil([&] { return value.has_value(); }, timeoutMs)) {
        ADD_FAILURE() << "no result from the database thread";
        std::abort();
    }
    return std::move(*value);
}

// The value of a successful result; records a failure with the error's text otherwise.
template <typename T>
T valueOf(Result<T> result) {
    if (!result.ok()) {
        ADD_FAILURE() << "database error: " << result.error().message.toStdString();
        return T{};
    }
    return std::move(result).value();
}

// Runs the `sqlite3` command on a database file with `sql` on its standard input; its output.
inline QString sqliteShell(const QString& file, const QString& sql) {
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
    process.write(sql.toUtf8());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Records every log record published while it lives.
class LogCapture {
public:
    LogCapture() {
        Logger::setRootListener([this](const LogRecord& record) {
            const std::lock_guard lock(mutex_);
            records_.push_back(record);
        });
    }
    ~LogCapture() { Logger::setRootListener({}); }

    std::vector<LogRecord> records(const QString& loggerName) const {
        const std::lock_guard lock(mutex_);
        std::vector<LogRecord> found;
        for (const auto& record : records_) {
            if (record.loggerName == loggerName) found.push_back(record);
        }
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

// A test with its own HOME, so the database is a fresh kvo.db in a temporary folder.
class DatabaseTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        database_ = std::make_unique<AppDatabase>();
    }
    void TearDown() override {
        database_.reset();
        TempHome::TearDown();
    }

    AppDatabase& database() { return *database_; }
    QString databaseFile() const { return QDir(appSupportDir()).filePath(QStringLiteral("kvo.db")); }
    // Replaces the database object, e.g. after a fixture file was written.
    void reopen() {
        database_.reset();
        database_ = std::make_unique<AppDatabase>();
    }
    // Runs a query on the database thread; makes sure the file is open and current.
    void touch() {
        valueOf(await(database().run([](SqliteConnection& c) {
            StatementUse statement(c, "SELECT 1");
            return statement->step();
        })));
    }

private:
    std::unique_ptr<AppDatabase> database_;
};

}  // namespace qm::test
