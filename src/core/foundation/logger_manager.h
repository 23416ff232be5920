#pragma once

#include "core/foundation/log_writer.h"
#include "core/foundation/logger.h"
#include "core/foundation/result.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace qm {

// One entry of the log folder as the application-logs screen lists it.
struct LogFile {
    QString name;
    QString path;
    QString modified;  // locale date and 24-hour time with seconds
    QString size;      // readable, e.g. "1.5 KB"

    bool operator==(const LogFile&) const = default;
};

// Owns the daily log file "kvo/log/kvo-app-Y-M-D.log" under the application support folder.
// Lines are queued and written by a background writer (LogWriter), so logging never waits for the disk.
class LoggerManager {
public:
    LoggerManager();
    ~LoggerManager();
    LoggerManager(const LoggerManager&) = delete;
    LoggerManager& operator=(const LoggerManager&) = delete;

    // The one manager of the process.
    static LoggerManager& instance();

    // Prepares the folder and today's file, and deletes every other entry of the folder. On failure
    // prints "init log error: ..." and leaves the manager without a file: lines are then dropped.
    Status init();

    // Queues one line (a line feed is added) for today's file. Never blocks on the disk.
    void addLog(const QString& line);

    // Every entry below the log folder, in listing order.
    std::vector<LogFile> getAllLogs() const;

    // Makes this manager the root record listener: each published record becomes its lines.
    void attachToRoot();

    // Writes every queued line and stops writing; later lines are dropped. Used on exit.
    void close();

    QString logDir() const { return logDir_; }
    QString logFile() const { return logFile_; }

private:
    void publish(const LogRecord& record);
    void add(LogWriter::Entry entry);

    QString logDir_;
    QString logFile_;
    std::mutex writerMutex_;
    std::unique_ptr<LogWriter> writer_;  // guarded by `writerMutex_`
    bool attached_ = false;
};

}  // namespace qm
