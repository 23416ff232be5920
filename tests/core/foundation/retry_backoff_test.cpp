/*
 * Checks the wait between retries: it doubles with each failure up to a longest value, and a
 * random share then takes off up to half. The first test passes the share itself to get exact
 * numbers, the second lets delay choose it.
 */
#include "core/foundation/retry_backoff.h"

#include <gtest/gtest.h>

#include <set>

namespace qm {
namespace {

using std::chrono::milliseconds;

TEST(RetryBackoff, DoublesUpToTheLongestAndTakesOffUpToHalfAtRandom) {
    const RetryBackoff backoff{milliseconds(1000), milliseconds(30000)};
    struct Case {
        int failures;
        double share;
        milliseconds delay;
    };
    // Three failures give 4000, and a share of 0.5 takes off a quarter: 3000. Six would give
    // 32000, capped to 30000 before the share applies, hence 22500. Zero failures count as one,
    // and 1000 must not overflow the doubling.
    const Case cases[] = {
        {1, 0.0, milliseconds(1000)},   {1, 0.999, milliseconds(500)}, {2, 0.0, milliseconds(2000)},
        {3, 0.5, milliseconds(3000)},   {5, 0.0, milliseconds(16000)}, {6, 0.0, milliseconds(30000)},
        {6, 0.5, milliseconds(22500)}, {1000, 0.0, milliseconds(30000)}, {0, 0.0, milliseconds(1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.failures << " failures, share " << c.share);
        EXPECT_EQ(backoff.delay(c.failures, c.share), c.delay);
    }
}

TEST(RetryBackoff, ClientsCutOffTogetherComeBackAtDifferentMoments) {
    const RetryBackoff backoff{milliseconds(1000), milliseconds(30000)};
    std::set<milliseconds::rep> delays;
    for (int client = 0; client < 20; ++client) {
        const milliseconds delay = backoff.delay(6);
        EXPECT_GE(delay, milliseconds(15000));
        EXPECT_LE(delay, milliseconds(30000));
        delays.insert(delay.count());
    }
    // Asks for more than ten different values among twenty, which leaves room for chance repeats.
    EXPECT_GT(delays.size(), 10u);
}

}  // namespace
}  // namespace qm
