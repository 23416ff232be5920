/*
 * Drives TaskRunner<int> through its constructor, stop() and destructor, and checks what reaches
 * the result and close callbacks. A job gets a JobDone handle and may answer at once, from a
 * timer, from another thread, after the runner is gone, or not at all. ManualJobs keeps the
 * handles so that a test picks the moment of each answer, and Stream records what the runner
 * reports. Answers travel through the event loop, so the tests pump events until a condition holds
 * before they look at the records.
 */
#include "core/foundation/task_runner.h"

#include "support/event_loop.h"

#include <QTimer>

#include <gmock/gmock.h>

#include <stdexcept>

namespace qm {
namespace {

using ::testing::UnorderedElementsAreArray;

// Jobs that finish when the test says so, so that the number in flight can be observed.
struct ManualJobs {
    // Handles of started jobs that have not been answered, oldest first; its size is the number in
    // flight.
    std::vector<JobDone<int>> pending;
    int started = 0;
    int maxInFlight = 0;

    TaskRunner<int>::Job make(int value) {
        // The value bound here is not delivered. The result is whatever finishOne() passes, so a
        // test numbers results by the order of finishing.
        return [this, value](JobDone<int> done) {
            ++started;
            pending.push_back(done);
            (void)value;
            maxInFlight = std::max(maxInFlight, static_cast<int>(pending.size()));
        };
    }
    // Finishes the oldest job with `value`.
    void finishOne(int value) {
        // The handle is copied out and erased before it is called, so a job started during the
        // call finds the finished one already gone and maxInFlight does not count it. Needs at
        // least one pending job, as front() of an empty vector is undefined.
        JobDone<int> done = pending.front();
        pending.erase(pending.begin());
        done(value);
    }
};

struct Stream {
    std::vector<int> results;
    int closed = 0;
    std::function<void(int)> onResult() {
        // The callbacks keep a pointer to this Stream, so it must stay in place and outlive the
        // runner; the tests declare it first for that reason.
        return [this](int r) { results.push_back(r); };
    }
    std::function<void()> onClosed() {
        return [this] { ++closed; };
    }
};

TaskRunner<int>::Job after(int ms, int value) {
    // The job returns at once and answers from a timer, so it needs a running event loop. The
    // timer's lambda holds its own copy of the handle.
    return [ms, value](JobDone<int> done) { QTimer::singleShot(ms, [done, value] { done(value); }); };
}

TEST(TaskRunner, NeverMoreThanTheLimitInFlightAndEveryResultArrives) {
    // expectedStart is the smaller of jobs and limit: 3 jobs under a limit of 50 start 3, and 256
    // jobs start 50.
    const struct {
        int jobs;
        int limit;
        int expectedStart;
    } cases[] = {{256, 50, 50}, {3, 50, 3}, {10, 1, 1}};
    for (const auto& c : cases) {
        ManualJobs jobs;
        Stream stream;
        std::vector<TaskRunner<int>::Job> list;
        for (int i = 0; i < c.jobs; ++i) list.push_back(jobs.make(i));
        TaskRunner<int> runner(std::move(list), stream.onResult(), stream.onClosed(), c.limit);
        // No events have been processed yet, so this also fixes that the constructor itself starts
        // the first jobs.
        EXPECT_EQ(jobs.started, c.expectedStart);
        EXPECT_EQ(runner.running(), c.expectedStart);

        std::vector<int> expected;
        for (int i = 0; i < c.jobs; ++i) {
            // With a limit of 1 the next job may start only once the loop has run, so pending can
            // be empty for a while after finishOne().
            ASSERT_TRUE(test::processEventsUntil([&] { return !jobs.pending.empty(); }));
            jobs.finishOne(i);
            expected.push_back(i);
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return stream.closed == 1; }));
        EXPECT_EQ(jobs.maxInFlight, c.expectedStart);
        EXPECT_EQ(stream.results, expected);
        EXPECT_EQ(runner.running(), 0);
        EXPECT_TRUE(runner.isClosed());
    }
}

TEST(TaskRunner, ResultsComeInCompletionOrder) {
    Stream stream;
    // Run one at a time, the jobs would give 1, 2, 3. Overlapping, they end after 5, 30 and 60 ms,
    // which gives 2, 3, 1.
    TaskRunner<int> runner({after(60, 1), after(5, 2), after(30, 3)}, stream.onResult(), stream.onClosed());
    ASSERT_TRUE(test::processEventsUntil([&] { return stream.closed == 1; }));
    EXPECT_EQ(stream.results, (std::vector<int>{2, 3, 1}));
}

TEST(TaskRunner, FailingJobsGiveTheirSlotBack) {
    // Limit 2: two failing jobs must not leave the runner without workers for the rest.
    Stream stream;
    std::vector<TaskRunner<int>::Job> jobs{
        [](JobDone<int>) { throw std::runtime_error("cannot start"); },
        [](JobDone<int>) { /* drops its completion handle: never answers */ },
        after(1, 3),
        [](JobDone<int>) { throw 42; },
        after(1, 5),
        after(1, 6),
    };
    TaskRunner<int> runner(std::move(jobs), stream.onResult(), stream.onClosed(), 2);
    ASSERT_TRUE(test::processEventsUntil([&] { return stream.closed == 1; }));
    // Jobs 3, 5 and 6 can overlap on the two workers, so only the set of results is fixed, not
    // their order.
    EXPECT_THAT(stream.results, UnorderedElementsAreArray({3, 5, 6}));
    EXPECT_EQ(runner.running(), 0);
}

TEST(TaskRunner, CompletionFromAnotherThreadArrivesOnTheApplicationThread) {
    Stream stream;
    std::vector<std::thread> threads;
    const auto appThread = std::this_thread::get_id();
    bool onAppThread = true;
    std::vector<TaskRunner<int>::Job> jobs;
    // The vector has no lock, so this relies on the runner starting jobs on one thread, even
    // though their answers come from others.
    for (int i = 0; i < 8; ++i)
        jobs.push_back([&threads, i](JobDone<int> done) { threads.emplace_back([done, i] { done(i); }); });
    TaskRunner<int> runner(
        std::move(jobs),
        [&](int r) {
            // Once false, the flag stays false, so a single callback on a wrong thread is enough
            // to fail the test.
            onAppThread = onAppThread && std::this_thread::get_id() == appThread;
            stream.results.push_back(r);
        },
        stream.onClosed(), 3);
    ASSERT_TRUE(test::processEventsUntil([&] { return stream.closed == 1; }));
    // A std::thread destroyed while still joinable terminates the program, so all are joined
    // before the vector goes out of scope.
    for (auto& t : threads) t.join();
    EXPECT_TRUE(onAppThread);
    EXPECT_THAT(stream.results, UnorderedElementsAreArray({0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(TaskRunner, StopLetsQueuedJobsRunButClosesAtTheFirstIdleWorker) {
    ManualJobs jobs;
    Stream stream;
    std::vector<TaskRunner<int>::Job> list;
    for (int i = 0; i < 4; ++i) list.push_back(jobs.make(i));
    TaskRunner<int> runner(std::move(list), stream.onResult(), stream.onClosed(), 2);
    // Two jobs are running and two are queued here. Stopping neither closes the stream at once nor
    // discards the queue.
    runner.stop();
    EXPECT_EQ(stream.closed, 0);

    jobs.finishOne(10);  // its worker takes job 3
    ASSERT_TRUE(test::processEventsUntil([&] { return jobs.started == 3; }));
    jobs.finishOne(11);  // its worker takes job 4, the last
    ASSERT_TRUE(test::processEventsUntil([&] { return jobs.started == 4; }));
    jobs.finishOne(12);  // this worker finds the queue empty: the stream closes
    ASSERT_TRUE(test::processEventsUntil([&] { return stream.closed == 1; }));
    jobs.finishOne(13);  // after the close: not delivered
    // The condition is never true, so the loop runs for its whole time limit and a wrongly
    // delivered 13 would have the chance to show up.
    test::processEventsUntil([] { return false; }, 50);

    EXPECT_EQ(stream.results, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(stream.closed, 1);
    EXPECT_EQ(runner.running(), 0);
}

TEST(TaskRunner, EmptyRunnerStaysOpenUntilStopped) {
    Stream stream;
    TaskRunner<int> runner({}, stream.onResult(), stream.onClosed());
    // A runner that was given jobs closes by itself after the last one; one that never had any
    // must not, however long the loop runs.
    test::processEventsUntil([] { return false; }, 20);
    EXPECT_FALSE(runner.isClosed());
    runner.stop();
    // No events are processed after stop(), so with no job running the close callback has to come
    // from within the call.
    EXPECT_EQ(stream.closed, 1);
}

TEST(TaskRunner, ResultsAfterTheRunnerIsGoneAreDropped) {
    Stream stream;
    // Lives outside the inner scope, so the handle survives the runner. The job fills it while the
    // constructor runs; otherwise the call below would read an empty optional.
    std::optional<JobDone<int>> late;
    {
        TaskRunner<int> runner({[&late](JobDone<int> done) { late = done; }}, stream.onResult(), stream.onClosed());
    }
    (*late)(1);
    test::processEventsUntil([] { return false; }, 20);
    EXPECT_TRUE(stream.results.empty());
    // Destroying the runner is not a close: the callback stays silent for an open runner that goes
    // away.
    EXPECT_EQ(stream.closed, 0);
}

}  // namespace
}  // namespace qm
