#include "core/foundation/app_thread.h"
#include "core/foundation/notifier.h"

#include <gtest/gtest.h>

#include <thread>

namespace qm {
namespace {

struct Count {
    int value = 0;
    bool operator==(const Count&) const = default;
};

// A notifier as the features write them: the mutator changes the record through the base.
class CountNotifier : public Notifier<Count> {
public:
    void increment() {
        update([](Count c) {
            ++c.value;
            return c;
        });
    }
    void reset() { setState({}); }
    void bump() {
        edit([](Count& c) {
            ++c.value;
            return true;
        });
    }
};

void touchOwnedState() { QM_ASSERT_APP_THREAD(); }

void onOtherThread(const std::function<void()>& call) { std::thread(call).join(); }

TEST(AppThread, TheApplicationThreadPassesAndOthersAreTold) {
    EXPECT_TRUE(onAppThread());
    bool elsewhere = true;
    onOtherThread([&] { elsewhere = onAppThread(); });
    EXPECT_FALSE(elsewhere);

    CountNotifier counter;
    counter.increment();
    counter.bump();
    touchOwnedState();
    EXPECT_EQ(counter.state().value, 2);
}

// Each way a notifier's record changes, and the helper itself, stop the program when called from
// another thread, naming the function that made the call.
TEST(AppThreadDeathTest, ACallFromAnotherThreadStopsNamingTheFunction) {
    if (!QM_CHECKS_APP_THREAD) GTEST_SKIP() << "a release build checks nothing";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CountNotifier counter;
    EXPECT_DEATH(onOtherThread([&] { counter.increment(); }),
                 "CountNotifier::increment\\(\\).*was called off the application thread");
    EXPECT_DEATH(onOtherThread([&] { counter.reset(); }), "CountNotifier::reset\\(\\).*was called off the application thread");
    EXPECT_DEATH(onOtherThread([&] { counter.bump(); }), "CountNotifier::bump\\(\\).*was called off the application thread");
    EXPECT_DEATH(onOtherThread(touchOwnedState), "touchOwnedState\\(\\).*was called off the application thread");
}

}  // namespace
}  // namespace qm
