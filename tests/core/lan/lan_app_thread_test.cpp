#include "core/foundation/app_thread.h"
#include "core/lan/info_card.h"
#include "core/lan/sender_idle_watch.h"
#include "core/lan/upload_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace qm {
namespace {

// What the receive side keeps for the application thread alone: the idle watch and the gate's
// side of it (the server and disk threads have methods of their own). A call from another thread
// stops the program naming the call.
TEST(LanAppThreadDeathTest, ACallFromAnotherThreadStopsNamingTheFunction) {
    if (!QM_CHECKS_APP_THREAD) GTEST_SKIP() << "a release build checks nothing";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SenderIdleWatch watch(std::chrono::minutes(1), [](const QString&) {});
    UploadGate gate([] {});
    InfoCard card;
    const struct {
        const char* function;
        std::function<void()> call;
    } calls[] = {
        {"SenderIdleWatch::watch", [&] { watch.watch(QStringLiteral("s")); }},
        {"SenderIdleWatch::stop", [&] { watch.stop(); }},
        {"UploadGate::publish", [&] { gate.publish(nullptr); }},
        {"UploadGate::take", [&] { gate.take(); }},
        {"UploadGate::claim", [&] { gate.claim(QStringLiteral("s"), QStringLiteral("0")); }},
        {"InfoCard::publish", [&] { card.publish(QByteArrayLiteral("{}")); }},
    };
    for (const auto& [function, call] : calls) {
        SCOPED_TRACE(function);
        EXPECT_DEATH(std::thread(call).join(), std::string(function) + "\\(.*was called off the application thread");
    }
    // The threads that share the gate and the card pass, as does the application thread.
    std::thread([&] {
        card.body();
        gate.report(UploadReport{});
    }).join();
    watch.watch(QStringLiteral("s"));
    watch.stop();
}

}  // namespace
}  // namespace qm
