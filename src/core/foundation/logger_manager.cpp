/*
 * Clears the log folder down to today's file and passes published records to a background writer.
 * init() prepares the folder and opens the writer; after attachToRoot(), root records go through
 * publish() into the writer's queue. Logging threads share the writer pointer under writerMutex_,
 * and while it is null, before init() or after close(), lines are dropped.
 */
#include "core/foundation/logger_manager.h"

#include "core/foundation/app_paths.h"
#include "core/foundation/format_utils.h"
#include "core/foundation/log_line.h"
#include "core/foundation/log_writer.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace qm {
namespace {

void printToConsole(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

Status removeEntry(const QFileInfo& entry) {
    // A link to a folder is removed as a link; removeRecursively() would delete the contents of
    // the folder it points to.
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                               : QFile::remove(entry.filePath());
    if (removed) return {};
    return Error{QStringLiteral("cannot delete %1").arg(entry.filePath())};
}

}  // namespace

LoggerManager::LoggerManager() = default;

LoggerManager::~LoggerManager() {
    // Detached before closing: the listener holds a bare `this`, and setRootListener() waits for a
    // record being published, so none can reach a manager that is being destroyed.
    if (attached_) Logger::setRootListener(nullptr);
    close();
}

LoggerManager& LoggerManager::instance() {
    static LoggerManager manager;
    return manager;
}

Status LoggerManager::init() {
    logDir_ = appSupportDir() + QStringLiteral("/kvo/log");
    logFile_ = logDir_ + QLatin1Char('/') + logFileName(QDate::currentDate());

    auto fail = [this](const QString& error) -> Status {
        printToConsole(QStringLiteral("init log error: ") + error);
        logFile_.clear();
        return Error{error};
    };
    if (!QDir().mkpath(logDir_)) return fail(QStringLiteral("cannot create the folder %1").arg(logDir_));
    QFile::setPermissions(logDir_, ownerOnlyFolder());

    // Today's file is spared below because LogWriter appends: a second start on the same day
    // continues it.
    const QFileInfo today(logFile_);
    // Hidden and System add dot files and dangling links, which a plain listing leaves out.
    const auto entries = QDir(logDir_).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A leftover that cannot be deleted does not keep the log from working.
        if (entry.absoluteFilePath() != today.absoluteFilePath()) (void)removeEntry(entry);
    }

    // LogWriter throws when it cannot open the file; `writer_` is then left as it was.
    try {
        auto writer = std::make_unique<LogWriter>(QFile::encodeName(logFile_).toStdString());
        // The lines name files, addresses and devices: only this user may read them.
        QFile::setPermissions(logFile_, ownerOnlyFile());
        const std::lock_guard lock(writerMutex_);
        writer_ = std::move(writer);
    } catch (const std::exception& error) {
        return fail(QString::fromLocal8Bit(error.what()));
    }
    return {};
}

void LoggerManager::addLog(const QString& line) { add(line); }

void LoggerManager::add(LogWriter::Entry entry) {
    // Keeps close() from taking the writer away during the call; only queuing happens under this
    // lock.
    const std::lock_guard lock(writerMutex_);
    if (writer_) writer_->add(std::move(entry));
}

std::vector<LogFile> LoggerManager::getAllLogs() const {
    std::vector<LogFile> logs;
    if (logDir_.isEmpty()) return logs;
    // Goes down into subfolders, but not through links to folders.
    QDirIterator it(logDir_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QDateTime modified = entry.lastModified();
        logs.push_back(LogFile{entry.fileName(), entry.filePath(),
                               QLocale().toString(modified.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                   modified.toString(QStringLiteral("HH:mm:ss")),
                               asReadableFileSize(entry.size())});
    }
    return logs;
}

void LoggerManager::attachToRoot() {
    attached_ = true;
    Logger::setRootListener([this](const LogRecord& record) { publish(record); });
}

void LoggerManager::publish(const LogRecord& record) {
    if (record.loggerName == stateContainerLoggerName()) return;
    // Only the error and the stack trace are echoed to the console; the main line goes to the file
    // alone.
    for (const auto& extra : {record.error, record.stackTrace})
        if (extra) printToConsole(*extra);
    add(record);  // its lines are made on the writer's thread
}

void LoggerManager::close() {
    // Taken out under the lock but destroyed after it is released: the destructor waits for the
    // queue to be written, and logging threads must not wait with it. A second call finds null and
    // does nothing.
    std::unique_ptr<LogWriter> writer;
    {
        const std::lock_guard lock(writerMutex_);
        writer = std::move(writer_);
    }
    // The writer writes what is queued before it ends.
    writer.reset();
}

}  // namespace qm
