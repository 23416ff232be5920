/*
 * Checks the rate limits on discovery work, which keep a separate token bucket for new devices,
 * register posts and multicast answers. The tests pass the time in as plain milliseconds, so hours
 * go by without waiting. Each refused attempt is counted under its kind until takeDropped hands
 * the counts over and resets them.
 */
#include "core/lan/discovery_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

using Spend = DiscoveryBudget::Spend;

// Bursts of one kind at given times and how many of each get through: the burst at once, then
// the rate, and a quiet spell refills up to the burst and no more.
TEST(DiscoveryBudget, BurstsThroughEachBucket) {
    struct Burst {
        qint64 atMs;
        int tries;
        int admitted;
    };
    // Each pair is the refill per second, then the burst: new devices regain 20 a second and hold
    // at most 100.
    const DiscoveryBudget::Limits limits{.newDevices = {20, 100}, .registerPosts = {10, 50}, .multicastAnswers = {5, 20}};
    // Fractions of a token are kept: at 10 a second, 250 ms earn 2.5, so 2 pass, and the next 2.5
    // plus the leftover half let 3 pass. In the out-of-order row, the step back to 4000 ms costs
    // nothing, and the return to 5000 ms earns nothing, or the last try would pass.
    const struct {
        const char* name;
        Spend spend;
        std::vector<Burst> bursts;
    } cases[] = {
        {"a flood at one instant gets the burst", Spend::newDevice, {{0, 1000, 100}, {0, 1000, 0}}},
        {"then the rate", Spend::newDevice, {{0, 1000, 100}, {1000, 1000, 20}, {1500, 1000, 10}, {1500, 1, 0}}},
        {"a quiet hour refills the burst only", Spend::newDevice, {{0, 100, 100}, {3'600'000, 1000, 100}}},
        {"a small network's start fits", Spend::newDevice, {{0, 60, 60}, {100, 30, 30}, {2000, 45, 45}}},
        {"a flood spread over a second", Spend::registerPost, {{0, 500, 50}, {250, 500, 2}, {500, 500, 3}, {1000, 500, 5}}},
        {"multicast answers", Spend::multicastAnswer, {{0, 100, 20}, {200, 100, 1}, {1200, 100, 5}}},
        {"a clock read out of order takes nothing back", Spend::multicastAnswer, {{5000, 10, 10}, {4000, 20, 10}, {5000, 1, 0}}},
    };
    for (const auto& c : cases) {
        // A new budget per row, so the buckets start full.
        DiscoveryBudget budget(limits);
        qint64 dropped = 0;
        for (const Burst& burst : c.bursts) {
            int admitted = 0;
            for (int i = 0; i < burst.tries; ++i) admitted += budget.admit(c.spend, burst.atMs) ? 1 : 0;
            EXPECT_EQ(admitted, burst.admitted) << c.name << " at " << burst.atMs << " ms";
            dropped += burst.tries - admitted;
        }
        const DiscoveryBudget::Dropped counted = budget.takeDropped();
        const qint64 ofKind = c.spend == Spend::newDevice      ? counted.newDevices
                              : c.spend == Spend::registerPost ? counted.registerPosts
                                                               : counted.multicastAnswers;
        EXPECT_EQ(ofKind, dropped) << c.name;
        EXPECT_EQ(counted.newDevices + counted.registerPosts + counted.multicastAnswers, dropped) << c.name << ": other kinds untouched";
        EXPECT_FALSE(budget.takeDropped().any()) << c.name << ": the count starts over once taken";
    }
}

// Each kind has its own bucket: a flood of new devices leaves the answers their room.
TEST(DiscoveryBudget, KindsSpendTheirOwnBuckets) {
    DiscoveryBudget budget(DiscoveryBudget::Limits{.newDevices = {1, 3}, .registerPosts = {1, 2}, .multicastAnswers = {1, 1}});
    for (int i = 0; i < 50; ++i) budget.admit(Spend::newDevice, 0);
    EXPECT_TRUE(budget.admit(Spend::registerPost, 0));
    EXPECT_TRUE(budget.admit(Spend::multicastAnswer, 0));
    // Of 50 tries 3 fit the burst and 47 were dropped; the two admitted answers add nothing to
    // their own counts.
    EXPECT_EQ(budget.takeDropped(), (DiscoveryBudget::Dropped{47, 0, 0}));
    EXPECT_EQ((DiscoveryBudget::Dropped{47, 2, 0}).toString(),
              QStringLiteral("Discovery over budget: dropped 47 new devices, 2 register answers, 0 multicast answers"));
}

}  // namespace
}  // namespace qm
