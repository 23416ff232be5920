/*
 * Checks the text side of logging: the name of the daily file, the layout of a line, and the level
 * chosen from the program's arguments. All three are compared as plain results from tables of
 * cases, without writing a log file.
 */
#include "core/foundation/log_line.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Takes the fields as local time, so the expected lines hold in whatever time zone the tests run.
// QTime stops at milliseconds, so the microseconds are added afterwards: 999 ms and 7 us print as
// .999007.
std::chrono::system_clock::time_point localTime(int y, int mo, int d, int h, int mi, int s, int ms, int us) {
    const QDateTime local(QDate(y, mo, d), QTime(h, mi, s, ms));
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()) +
                                                 std::chrono::microseconds(us));
}

TEST(LogFileName, HasNoLeadingZeros) {
    const struct {
        QDate day;
        const char* name;
    } cases[] = {
        {QDate(2026, 3, 7), "kvo-app-2026-3-7.log"},
        {QDate(2026, 12, 31), "kvo-app-2026-12-31.log"},
        {QDate(2027, 1, 10), "kvo-app-2027-1-10.log"},
    };
    for (const auto& c : cases) EXPECT_EQ(logFileName(c.day), QString::fromUtf8(c.name));
}

TEST(LogLine, MainLineFormat) {
    // The bracketed level is aligned to the right in nine characters, the width of [WARNING], so
    // [INFO] gets three more spaces before it. Microseconds appear only when they are not zero: 5
    // ms gives .005, and with 120 us more it gives .005120. An empty message leaves the space
    // after the logger's name in place.
    const struct {
        LogLevel level;
        const char* logger;
        const char* message;
        int ms;
        int us;
        const char* line;
    } cases[] = {
        {LogLevel::Info, "Init", "start args: [autostart]", 42, 0,
         "2026-03-07 09:05:01.042    [INFO] [Init] start args: [autostart]"},
        {LogLevel::Warning, "Main", "boom", 0, 0, "2026-03-07 09:05:01.000 [WARNING] [Main] boom"},
        {LogLevel::Severe, "db", "x", 999, 7, "2026-03-07 09:05:01.999007  [SEVERE] [db] x"},
        {LogLevel::Fine, "a", "", 5, 120, "2026-03-07 09:05:01.005120    [FINE] [a] "},
        {LogLevel::Finest, "a", "{}", 5, 0, "2026-03-07 09:05:01.005  [FINEST] [a] {}"},
        {LogLevel::Shout, "a", "m", 5, 0, "2026-03-07 09:05:01.005   [SHOUT] [a] m"},
        {LogLevel::Config, "a", "多字节", 5, 0, "2026-03-07 09:05:01.005  [CONFIG] [a] 多字节"},
    };
    for (const auto& c : cases) {
        LogRecord record;
        record.level = c.level;
        record.loggerName = QString::fromUtf8(c.logger);
        record.message = QString::fromUtf8(c.message);
        record.time = localTime(2026, 3, 7, 9, 5, 1, c.ms, c.us);
        EXPECT_EQ(formatMainLine(record), QString::fromUtf8(c.line));
    }
}

TEST(LogLine, VerboseSwitchAnywhereInTheArguments) {
    // Only the exact words -v and --verbose count, at any position. The last case holds near
    // misses in dashes and letter case, which leave the level at Info.
    const struct {
        QStringList arguments;
        LogLevel level;
    } cases[] = {
        {{}, LogLevel::Info},
        {{QStringLiteral("-v")}, LogLevel::All},
        {{QStringLiteral("autostart"), QStringLiteral("--verbose")}, LogLevel::All},
        {{QStringLiteral("autostart"), QStringLiteral("-v"), QStringLiteral("x")}, LogLevel::All},
        {{QStringLiteral("autostart")}, LogLevel::Info},
        {{QStringLiteral("-verbose"), QStringLiteral("--v"), QStringLiteral("-V")}, LogLevel::Info},
    };
    for (const auto& c : cases) EXPECT_EQ(rootLevelForArguments(c.arguments), c.level) << c.arguments.join(u' ').toStdString();
}

}  // namespace
}  // namespace qm
