/*
 * Checks that exit hooks run in the order they were registered, that they receive a deadline, and
 * that exitApplication ends the process with code zero even if a hook throws or hangs. The tests
 * that call exitApplication do so in a death-test child, while the last one calls runExitHooks
 * directly.
 */
#include "core/foundation/exit_hooks.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

// The registry is process-wide, so everything that registers runs in a child process.
TEST(ExitHooksDeathTest, HooksRunInOrderWithTheDeadlineAndTheProcessEndsWithZero) {
    // This style starts the test binary afresh for the child instead of merely forking, which
    // matters once threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            registerExitHook(QStringLiteral("first"), [](QDeadlineTimer deadline) {
                // "first" is printed only if the deadline lies within the budget, so the expected
                // output checks the deadline as well as the order.
                if (deadline.remainingTime() > 0 && deadline.remainingTime() <= kExitBudget.count())
                    std::fputs("first ", stderr);
            });
            registerExitHook(QStringLiteral("throws"), [](QDeadlineTimer) { throw std::runtime_error("broken"); });
            registerExitHook(QStringLiteral("second"), [](QDeadlineTimer) { std::fputs("second\n", stderr); });
            exitApplication();
        },
        ::testing::ExitedWithCode(0), "first second");
}

TEST(ExitHooksDeathTest, HangingHookDoesNotKeepTheProcessAlive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            registerExitHook(QStringLiteral("hangs"), [](QDeadlineTimer) { QThread::sleep(60); });
            exitApplication();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExitHooks, RunExitHooksSkipsHooksOnceTheTimeIsUp) {
    // Static, so that the hook can reach it without a capture and it outlives the test body.
    static int ran = 0;
    registerExitHook(QStringLiteral("counts"), [](QDeadlineTimer) { ++ran; });
    runExitHooks(QDeadlineTimer(std::chrono::milliseconds(500)));
    EXPECT_EQ(ran, 1);
    runExitHooks(QDeadlineTimer(std::chrono::milliseconds(0)));
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace qm
