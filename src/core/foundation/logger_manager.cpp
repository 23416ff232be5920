#include "core/foundation/logger_manager.h"

#include "core/foundation/app_paths.h"
#include "core/foundation/format_utils.h"
#include "core/foundation/log_line.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdio>

namespace qm {
namespace {

// Lines waiting for the writer; when the disk falls this far behind, the oldest are dropped
// rather than making the logging thread wait.
constexpr size_t kQueuedLines = 32768;

void printToConsole(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

Status removeEntry(const QFileInfo& entry) {
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                               : QFile::remove(entry.filePath());
    if (removed) return {};
    return Error{QStringLiteral("cannot delete %1").arg(entry.filePath())};
}

}  // namespace

LoggerManager::LoggerManager() = default;

LoggerManager::~LoggerManager() {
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

    const QFileInfo today(logFile_);
    const auto entries = QDir(logDir_).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A leftover that cannot be deleted does not keep the log from working.
        if (entry.absoluteFilePath() != today.absoluteFilePath()) (void)removeEntry(entry);
    }

    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(QFile::encodeName(logFile_).toStdString(), false);
        // The lines name files, addresses and devices: only this user may read them.
        QFile::setPermissions(logFile_, ownerOnlyFile());
        auto thread = std::make_shared<spdlog::details::thread_pool>(kQueuedLines, 1);
        auto writer = std::make_shared<spdlog::async_logger>("kvo-app", std::move(sink), thread,
                                                             spdlog::async_overflow_policy::overrun_oldest);
        writer->set_pattern("%v");
        writer->set_level(spdlog::level::trace);
        writer->flush_on(spdlog::level::trace);  // each line reaches the file as soon as it is written
        writer->set_error_handler([](const std::string&) {});  // a lost line is not logged again
        const std::lock_guard lock(writerMutex_);
        writerThread_ = std::move(thread);
        writer_ = std::move(writer);
    } catch (const std::exception& error) {
        return fail(QString::fromLocal8Bit(error.what()));
    }
    return {};
}

void LoggerManager::addLog(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    const std::lock_guard lock(writerMutex_);
    if (!writer_) return;
    try {
        writer_->log(spdlog::level::info, spdlog::string_view_t(utf8.constData(), static_cast<size_t>(utf8.size())));
    } catch (...) {
        // Writing fails quietly; the line is lost.
    }
}

std::vector<LogFile> LoggerManager::getAllLogs() const {
    std::vector<LogFile> logs;
    if (logDir_.isEmpty()) return logs;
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
    addLog(formatMainLine(record));
    for (const auto& extra : {record.error, record.stackTrace}) {
        if (!extra) continue;
        printToConsole(*extra);
        addLog(*extra);
    }
}

void LoggerManager::close() {
    std::shared_ptr<spdlog::details::thread_pool> thread;
    {
        const std::lock_guard lock(writerMutex_);
        writer_.reset();
        thread = std::move(writerThread_);
    }
    // The writer thread drains its queue before it ends.
    thread.reset();
}

}  // namespace qm
