// The loading after the first frame: order, waiting, and the end at the first failure.
#include "ui/shell/loading_steps.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace qm {
namespace {

// Drives runLoadingSteps with steps that note their names and either complete at once or hand
// their completion to the test. By choosing when and with what status a completion is called, a
// test shows which steps hold the next one back and which failures end the run. No event loop is
// involved: the runner has to continue inside the completion call, and the results are read right
// after it. The last test applies the same method to the step list that loadingStepsOf builds from
// a ShellLoading.
const Logger log(QStringLiteral("LoadingStepsTest"));

// The steps it makes capture its address, so it must stay in place and outlive them and their
// completions.
struct Recorder {
    QStringList events;
    // Filled in the order in which waiting steps start; finishing steps take no index here.
    std::vector<StepDone> pending;  // completions of steps that have not finished yet

    AsyncStep finishing(const QString& name, Status outcome = {}) {
        return [this, name, outcome](StepDone done) {
            // Noted before completing, because done may start the next step at once, and that
            // one's name has to come second.
            events << name;
            done(outcome);
        };
    }
    AsyncStep waiting(const QString& name) {
        return [this, name](StepDone done) {
            events << name;
            // Returning without calling done leaves the step unfinished until the test calls the
            // stored completion.
            pending.push_back(std::move(done));
        };
    }
};

TEST(LoadingSteps, RunInOrderWaitingForAwaitedStepsOnly) {
    Recorder r;
    std::optional<Status> end;
    // The flag tells whether the run waits for the step. The first one does not hold up the
    // second, and the entry with an empty function is passed over even though it is marked as
    // awaited.
    runLoadingSteps({{QStringLiteral("a"), r.waiting(QStringLiteral("a")), false},
                     {QStringLiteral("b"), r.waiting(QStringLiteral("b")), true},
                     {QStringLiteral("skipped"), AsyncStep{}, true},
                     {QStringLiteral("c"), r.finishing(QStringLiteral("c")), true}},
                    log, [&](Status s) { end = s; });
    EXPECT_EQ(r.events, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));  // b holds c back
    EXPECT_FALSE(end);
    // Index 1 is the completion of b, since a was stored first. The call runs c and, as c finishes
    // at once, ends the whole run before it returns.
    r.pending.at(1)({});
    EXPECT_EQ(r.events, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->ok());
    // By now the run has ended well; a second report would overwrite the stored status and show up
    // in the next line.
    r.pending.at(0)(Error{QStringLiteral("late failure of a step nobody waits for")});
    EXPECT_TRUE(end->ok());
}

TEST(LoadingSteps, AFailingAwaitedStepEndsTheRun) {
    const struct Case {
        int failing;
        // The steps expected to have started, the failing one included: with failing at 1, s0 and
        // s1 run and s2 does not.
        QStringList ran;
    } cases[] = {
        {0, {QStringLiteral("s0")}},
        {1, {QStringLiteral("s0"), QStringLiteral("s1")}},
        {2, {QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2")}},
    };
    for (const Case& c : cases) {
        Recorder r;
        std::vector<LoadingStep> steps;
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("s%1").arg(i);
            // Status() is spelled out so that both branches of the conditional have the same type.
            steps.push_back({name, r.finishing(name, i == c.failing ? Status(Error{QStringLiteral("boom")}) : Status()), true});
        }
        std::optional<Status> end;
        runLoadingSteps(std::move(steps), log, [&](Status s) { end = s; });
        EXPECT_EQ(r.events, c.ran) << "failing " << c.failing;
        ASSERT_TRUE(end);
        // A run that ended well becomes an empty string here and so fails the comparison too,
        // instead of reading an error that is not there.
        EXPECT_EQ(end->ok() ? QString() : end->error().message, QStringLiteral("boom"));
    }
}

TEST(LoadingSteps, TheShellLoadingHasItsFixedOrderAndWaits) {
    Recorder r;
    ShellLoading loading;
    // Left unfinished for the whole run: the devices step still starts, so the drives are not
    // waited for.
    loading.fetchPanList = r.waiting(QStringLiteral("pan"));
    loading.fetchUserDevices = r.finishing(QStringLiteral("devices"));
    loading.initDeviceSettings = r.finishing(QStringLiteral("settings"));
    // This failure ends the run, which is why neither the pending list nor the update check
    // appears among the events.
    loading.initConversationHistory = r.finishing(QStringLiteral("history"), Error{QStringLiteral("db")});
    loading.initPendingSendList = r.finishing(QStringLiteral("pending"));
    loading.checkAppUpdate = r.finishing(QStringLiteral("update"));
    // Called without an end callback: the events alone tell how far the run came.
    runLoadingSteps(loadingStepsOf(loading), log);
    EXPECT_EQ(r.events, (QStringList{QStringLiteral("pan"), QStringLiteral("devices"), QStringLiteral("settings"),
                                     QStringLiteral("history")}));

    Recorder ok;
    // Clears the steps of the first half, so fields not set again are empty and must be passed
    // over.
    loading = {};
    loading.fetchPanList = ok.waiting(QStringLiteral("pan"));
    loading.initPendingSendList = ok.finishing(QStringLiteral("pending"));
    // Unfinished like the drives step, yet the notification step after it still runs, so the
    // update check is not waited for either.
    loading.checkAppUpdate = ok.waiting(QStringLiteral("update"));
    loading.requestNotificationPermission = ok.finishing(QStringLiteral("notify"));
    runLoadingSteps(loadingStepsOf(loading), log);
    EXPECT_EQ(ok.events, (QStringList{QStringLiteral("pan"), QStringLiteral("pending"), QStringLiteral("update"),
                                      QStringLiteral("notify")}));
}

}  // namespace
}  // namespace qm
