/*
 * Sends application states to one DriveListOnReturn and counts its fetches. Becoming active while
 * signed in fetches, but not again within the 300 ms gap; each step builds on the time and count
 * left by the one before.
 */
#include "app/drive_list_on_return.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(DriveListOnReturn, ComingBackSignedInAsksForTheDrivesAtMostOncePerGap) {
    bool signedIn = false;
    int fetches = 0;
    DriveListOnReturn onReturn([&] { return signedIn; }, [&] { ++fetches; }, std::chrono::milliseconds(300));
    const struct {
        const char* step;
        bool signedIn;
        Qt::ApplicationState state;
        int waitMs;
        // The running total after the step, not the fetches of this step alone.
        int fetches;
    } steps[] = {
        {"back while signed out", false, Qt::ApplicationActive, 0, 0},
        {"leaving", true, Qt::ApplicationInactive, 0, 0},
        {"back signed in", true, Qt::ApplicationActive, 0, 1},
        {"back again at once", true, Qt::ApplicationActive, 0, 1},
        {"back after the gap", true, Qt::ApplicationActive, 350, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        signedIn = step.signedIn;
        // The condition is never true, so this simply waits; 350 ms outlasts the 300 ms gap.
        if (step.waitMs > 0) test::processEventsUntil([] { return false; }, step.waitMs);
        onReturn.applicationStateChanged(step.state);
        EXPECT_EQ(fetches, step.fetches);
    }
}

}  // namespace
}  // namespace qm
