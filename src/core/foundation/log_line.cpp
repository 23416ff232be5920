#include "core/foundation/log_line.h"

#include <QDate>

#include <cstdio>
#include <ctime>

namespace qm {

QString logFileName(QDate day) {
    return QStringLiteral("kvo-app-%1-%2-%3.log").arg(day.year()).arg(day.month()).arg(day.day());
}

// Formatted by the C library: every thread logs, and QDateTime's local time reads the time zone
// afresh at each call, which made a line cost more than the work it reports.
QString formatLogTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
    const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    const auto micros = (sinceEpoch - seconds).count();
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&whole, &local);
    // Milliseconds, and microseconds only when there are some.
    const bool wholeMillis = micros % 1000 == 0;
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%0*lld", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                     wholeMillis ? 3 : 6, static_cast<long long>(wholeMillis ? micros / 1000 : micros));
    return QString::fromLatin1(text, length);
}

QString formatMainLine(const LogRecord& record) {
    const QString level = QLatin1Char('[') + logLevelName(record.level) + QLatin1Char(']');
    return formatLogTime(record.time) + QLatin1Char(' ') + level.rightJustified(9) + QStringLiteral(" [") +
           record.loggerName + QStringLiteral("] ") + record.message;
}

LogLevel rootLevelForArguments(const QStringList& arguments) {
    const bool verbose = arguments.contains(QStringLiteral("-v")) || arguments.contains(QStringLiteral("--verbose"));
    return verbose ? LogLevel::All : LogLevel::Info;
}

}  // namespace qm
