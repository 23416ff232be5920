// The client thread's engine and who may end it.
#include "core/net/curl_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qm {
namespace {

// A transfer's callbacks may hold the last share of the engine (a drive session keeps its client
// that way): when the finished transfer is let go on the client thread, the engine must end
// without that thread waiting for itself, which ends the process.
TEST(CurlEngineTest, ATransferHoldingTheLastShareLetsTheEngineEndFromItsOwnThread) {
    std::weak_ptr<CurlEngine> watched;
    std::atomic<bool> finished = false;
    {
        std::shared_ptr<CurlEngine> engine = CurlEngine::create(QStringLiteral("last-share"));
        watched = engine;
        TransferSettings settings;
        settings.request = ClientRequest::get(QStringLiteral("http://127.0.0.1:9/"));  // the discard port: refused
        settings.connectTimeout = std::chrono::seconds(2);
        auto transfer = std::make_unique<CurlTransfer>(
            settings, [engine, &finished](const ClientResult&) { finished = true; }, CurlTransfer::Progress{});
        engine->start(std::move(transfer));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!watched.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace qm
