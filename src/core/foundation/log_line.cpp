#include "core/foundation/log_line.h"

#include <QDateTime>

namespace qm {

QString logFileName(QDate day) {
    return QStringLiteral("kvo-app-%1-%2-%3.log").arg(day.year()).arg(day.month()).arg(day.day());
}

QString formatLogTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
    const auto millis = floor<milliseconds>(sinceEpoch);
    const auto micros = (sinceEpoch - millis).count();
    QString text = QDateTime::fromMSecsSinceEpoch(millis.count()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (micros != 0) text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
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
