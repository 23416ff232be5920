// The client thread's engine and who may end it.
#include "core/net/curl_engine.h"
#include "core/net/dio_collection.h"

#include <QHostAddress>
#include <QTcpServer>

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
        // The discard port: refused.
        const TransferSettings settings{.request = ClientRequest::get(QStringLiteral("http://127.0.0.1:9/")),
                                        .bounds = dio_bounds::discovery};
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

// A transfer that a callback starts while the engine ends (after its last look at what was
// handed over) fails at once, saying so, rather than never ending.
TEST(CurlEngineTest, ATransferStartedWhileTheEngineEndsFailsAtOnce) {
    // Takes connections and never answers, so the first transfer is still running at the end.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.61")), 0));
    const TransferSettings settings{
        .request = ClientRequest::get(QStringLiteral("http://127.0.0.61:%1/").arg(silent.serverPort())),
        .bounds = {.connect = std::chrono::seconds(10), .idle = TimeLimit::none(), .total = TimeLimit::none(),
                   .answer = AnswerCap(1024)}};

    std::atomic<bool> firstEnded = false;
    std::atomic<bool> secondEnded = false;
    std::optional<HttpFailure> secondFailure;
    {
        std::shared_ptr<CurlEngine> engine = CurlEngine::create(QStringLiteral("ending"));
        CurlEngine* const raw = engine.get();
        engine->start(std::make_unique<CurlTransfer>(
            settings,
            [&, raw](const ClientResult&) {
                firstEnded = true;
                raw->start(std::make_unique<CurlTransfer>(
                    settings,
                    [&](const ClientResult& result) {
                        if (!result.ok()) secondFailure = result.failure();
                        secondEnded = true;
                    },
                    CurlTransfer::Progress{}));
            },
            CurlTransfer::Progress{}));
        ASSERT_TRUE(silent.waitForNewConnection(30000));  // the first is under way
    }  // the engine ends here, after its thread has run every callback
    EXPECT_TRUE(firstEnded);
    ASSERT_TRUE(secondEnded);
    ASSERT_TRUE(secondFailure.has_value());
    EXPECT_EQ(secondFailure->kind, HttpFailure::Kind::cancelled);
    EXPECT_EQ(secondFailure->message, QStringLiteral("the HTTP client was shut down"));
}

}  // namespace
}  // namespace qm
