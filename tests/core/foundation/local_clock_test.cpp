#include "core/foundation/local_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace qm {
namespace {

// Central European rules written out, so no time zone database is needed.
class CentralEuropeanTime : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("TZ")) saved_ = qgetenv("TZ");
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }
    void TearDown() override {
        if (saved_) qputenv("TZ", *saved_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<QByteArray> saved_;
};

TEST_F(CentralEuropeanTime, LocalClockFollowsTheOffsetAcrossDaylightSavingChanges) {
    // 2026-03-29 01:00 UTC and 2026-10-25 01:00 UTC: the clocks go forward, then back.
    const qint64 springForward = QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 fallBack = QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    qint64 epochMs = 0;
    LocalClock clock([&] { return epochMs; });
    const struct {
        qint64 epochMs;
        const char* wallClock;
    } steps[] = {
        {springForward - 1500, "2026-03-29T01:59:58.500"},
        {springForward - 200, "2026-03-29T01:59:59.800"},
        {springForward + 100, "2026-03-29T03:00:00.100"},  // 300 ms after the last look-up: the change shows at once
        {springForward + 2000, "2026-03-29T03:00:02.000"},
        {fallBack - 1, "2026-10-25T02:59:59.999"},
        {fallBack, "2026-10-25T02:00:00.000"},
        {fallBack + 5000, "2026-10-25T02:00:05.000"},
        {springForward - 1, "2026-03-29T01:59:59.999"},  // a clock set back
    };
    for (const auto& step : steps) {
        epochMs = step.epochMs;
        const QDateTime now = clock.now();
        EXPECT_EQ(now.toMSecsSinceEpoch(), step.epochMs);
        EXPECT_EQ(now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), QLatin1String(step.wallClock));
        EXPECT_EQ(now.offsetFromUtc(), QDateTime::fromMSecsSinceEpoch(step.epochMs).offsetFromUtc());
    }
}

}  // namespace
}  // namespace qm
