/*
 * Tests two ways of passing values to QObject-bound callbacks. Notifier calls its watchers when
 * the state really changes, for as long as their context object lives. Reply carries a value from
 * another thread to the receiver's thread, where it arrives through the event loop, and drops it
 * once the receiver is gone.
 */
#include "core/foundation/notifier.h"
#include "core/foundation/thread_bridge.h"
#include "support/event_loop.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace qm {
namespace {

struct Counter {
    int value = 0;
    bool operator==(const Counter&) const = default;
};

TEST(Notifier, WatchersSeeEachRealChangeOnceAndStopWithTheirContext) {
    Notifier<Counter> notifier;
    std::vector<int> seen;
    auto context = std::make_unique<QObject>();
    notifier.watch(context.get(), [&](const Counter& c) { seen.push_back(c.value); });

    notifier.setState({1});
    notifier.setState({1});  // equal record: no change
    notifier.update([](Counter c) { ++c.value; return c; });
    context.reset();
    notifier.setState({7});

    // The second {1} is equal and stays silent, and the update turns 1 into 2. The 7 is stored but
    // not seen, because the context was destroyed first.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(notifier.state().value, 7);
}

TEST(ThreadBridge, ReplyRunsOnTheReceiverThreadAndIsDroppedWithIt) {
    QObject receiver;
    Qt::HANDLE deliveredOn = nullptr;
    int delivered = 0;
    Reply<int> reply(&receiver, [&](int v) { delivered = v; deliveredOn = QThread::currentThreadId(); });

    std::unique_ptr<QThread> worker(QThread::create([reply] { reply(42); }));
    worker->start();
    // Blocks this thread until the worker ends, so the reply can't arrive before events are
    // processed below.
    worker->wait();
    ASSERT_TRUE(test::processEventsUntil([&] { return delivered == 42; }));
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());

    std::atomic<bool> called = false;
    {
        auto shortLived = std::make_unique<QObject>();
        Reply<int> orphan(shortLived.get(), [&](int) { called = true; });
        shortLived.reset();
        orphan(1);
    }
    // Gives a delivery that was queued by mistake the chance to run, so that the check means
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qm
