#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace qm {

// Levels of the hierarchical logger; All and Off are thresholds only.
enum class LogLevel {
    All = 0,
    Finest = 300,
    Finer = 400,
    Fine = 500,
    Config = 700,
    Info = 800,
    Warning = 900,
    Severe = 1000,
    Shout = 1200,
    Off = 2000,
};

// The level's own name as it appears in log lines ("INFO", "WARNING", ...).
QString logLevelName(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::Info;
    QString loggerName;
    QString message;
    std::chrono::system_clock::time_point time;  // microsecond precision, shown in the log line
    std::optional<QString> error;
    std::optional<QString> stackTrace;
};

// A named logger. Every source file logs through one of its own; all of them feed the root,
// whose threshold and listener are process-wide. Safe to use from any thread.
class Logger {
public:
    explicit Logger(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }

    void log(LogLevel level, const QString& message, std::optional<QString> error = std::nullopt,
             std::optional<QString> stackTrace = std::nullopt) const;

    void finest(const QString& message) const { log(LogLevel::Finest, message); }
    void finer(const QString& message) const { log(LogLevel::Finer, message); }
    void fine(const QString& message) const { log(LogLevel::Fine, message); }
    void config(const QString& message) const { log(LogLevel::Config, message); }
    void info(const QString& message, std::optional<QString> error = std::nullopt) const {
        log(LogLevel::Info, message, std::move(error));
    }
    void warning(const QString& message, std::optional<QString> error = std::nullopt,
                 std::optional<QString> stackTrace = std::nullopt) const {
        log(LogLevel::Warning, message, std::move(error), std::move(stackTrace));
    }
    void severe(const QString& message, std::optional<QString> error = std::nullopt,
                std::optional<QString> stackTrace = std::nullopt) const {
        log(LogLevel::Severe, message, std::move(error), std::move(stackTrace));
    }

    // Records below the threshold are not published. Default: Info.
    static void setRootLevel(LogLevel level);
    static LogLevel rootLevel();
    static bool isLoggable(LogLevel level);

    // The one root listener; records published before one is installed are dropped.
    using Listener = std::function<void(const LogRecord&)>;
    static void setRootListener(Listener listener);

private:
    QString name_;
};

}  // namespace qm
