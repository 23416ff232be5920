#pragma once

#include "core/foundation/logger.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <chrono>

namespace qm {

// The logger of the state container; its records are never written to the log file.
inline QString stateContainerLoggerName() { return QStringLiteral("AppContainer"); }

// "kvo-app-2026-3-7.log": the daily file, with no leading zeros in the date.
QString logFileName(QDate day);

// Local time as "YYYY-MM-DD HH:MM:SS.mmm", followed by three more digits when the microseconds
// are not zero.
QString formatLogTime(std::chrono::system_clock::time_point time);

// "<time> <[LEVEL] right-aligned to 9> [<logger>] <message>".
QString formatMainLine(const LogRecord& record);

// ALL when "-v" or "--verbose" is among the arguments, else INFO.
LogLevel rootLevelForArguments(const QStringList& arguments);

}  // namespace qm
