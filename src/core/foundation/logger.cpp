/*
 * Filters log calls and publishes the rest for the whole process. A call that passes the threshold
 * becomes a record stamped with the current time, handed to the one listener on the calling thread
 * under a mutex. The threshold is atomic, so a rejected call takes no lock.
 */
#include "core/foundation/logger.h"

#include <atomic>
#include <mutex>

namespace qm {
namespace {

std::atomic<LogLevel> rootThreshold{LogLevel::Info};
std::mutex listenerMutex;
Logger::Listener rootListener;

}  // namespace

QString logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::All: return QStringLiteral("ALL");
    case LogLevel::Finest: return QStringLiteral("FINEST");
    case LogLevel::Finer: return QStringLiteral("FINER");
    case LogLevel::Fine: return QStringLiteral("FINE");
    case LogLevel::Config: return QStringLiteral("CONFIG");
    case LogLevel::Info: return QStringLiteral("INFO");
    case LogLevel::Warning: return QStringLiteral("WARNING");
    case LogLevel::Severe: return QStringLiteral("SEVERE");
    case LogLevel::Shout: return QStringLiteral("SHOUT");
    case LogLevel::Off: return QStringLiteral("OFF");
    }
    return QStringLiteral("INFO");
}

void Logger::log(LogLevel level, const QString& message, std::optional<QString> error,
                 std::optional<QString> stackTrace) const {
    if (!isLoggable(level)) return;
    const LogRecord record{level, name_, message, std::chrono::system_clock::now(), std::move(error),
                           std::move(stackTrace)};
    // Held while the listener runs, and not recursive: a listener must neither log at a published
    // level nor replace itself.
    const std::lock_guard lock(listenerMutex);
    if (rootListener) rootListener(record);
}

void Logger::setRootLevel(LogLevel level) { rootThreshold = level; }

LogLevel Logger::rootLevel() { return rootThreshold; }

bool Logger::isLoggable(LogLevel level) {
    // With the threshold at Info (800), Warning (900) passes and Fine (500) does not; Off (2000)
    // would pass by number, so it is refused by name.
    return level != LogLevel::Off && static_cast<int>(level) >= static_cast<int>(rootThreshold.load());
}

// Waits for a listener call in progress, so the old listener is no longer running once this
// returns.
void Logger::setRootListener(Listener listener) {
    const std::lock_guard lock(listenerMutex);
    rootListener = std::move(listener);
}

}  // namespace qm
