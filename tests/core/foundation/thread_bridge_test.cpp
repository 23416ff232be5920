// Posting to objects of other threads once those threads, or the objects, are gone.
#include "core/foundation/thread_bridge.h"
#include "support/event_loop.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace qm {
namespace {

// A receiver on a worker thread outlives that thread: the thread's event dispatcher, through
// which posts to the receiver went, is destroyed with the thread, and a later post must not reach it.
TEST(ThreadTargetTest, PostsAfterTheReceiversThreadEndedAreDropped) {
    QThread worker;
    worker.start();
    auto receiver = std::make_unique<QObject>();
    receiver->moveToThread(&worker);
    std::unique_ptr<ThreadTarget> target;
    // Made on the receiver's thread, once its event loop runs.
    QMetaObject::invokeMethod(receiver.get(), [&] { target = std::make_unique<ThreadTarget>(receiver.get()); },
                              Qt::BlockingQueuedConnection);
    ASSERT_TRUE(target);

    std::atomic<bool> ranOnWorker = false;
    target->post([&] { ranOnWorker = QThread::currentThread() == &worker; });
    ASSERT_TRUE(test::processEventsUntil([&] { return ranOnWorker.load(); }));

    worker.quit();
    ASSERT_TRUE(worker.wait(30000));
    ASSERT_FALSE(target->gone());  // the receiver itself is still there
    std::atomic<bool> ranAfterEnd = false;
    target->post([&] { ranAfterEnd = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ranAfterEnd);
    receiver.reset();
}

// An object of a thread without an event loop is its own anchor; once it is destroyed there, a
// post made later must not touch it.
TEST(ThreadTargetTest, PostsToADestroyedReceiverOfAThreadWithoutEventLoopAreDropped) {
    std::unique_ptr<ThreadTarget> target;
    std::thread plain([&] {
        QObject receiver;
        target = std::make_unique<ThreadTarget>(&receiver);
    });
    plain.join();
    ASSERT_TRUE(target);
    bool ran = false;
    target->post([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qm
