// Requests the client thread sends one after another, reporting in batches.
#include "core/net/dio_collection.h"
#include "core/net/http_client.h"
#include "support/event_loop.h"
#include "support/test_http_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace qm {
namespace {

using test::TestHttpServer;
using Kind = SequenceReport::Kind;
constexpr int kChunk = static_cast<int>(RequestSequence::kChunk);

class RequestSequenceTest : public ::testing::Test {
protected:
    // One time the sequence asked for more: how many it asked for, how many it had been handed
    // before and how many the server had received by then.
    struct Ask {
        std::size_t most;
        int handed;
        std::size_t received;
    };

    // Sends `count` POSTs to /n?i=<position>, handed out as the sequence asks for them, and
    // gathers every report until the sequence is over. `beforeLaterChunk` runs at every ask
    // after the first, before the chunk is made.
    std::shared_ptr<RequestSequence> start(const TestHttpServer& server, int count, RequestSequence::StopsAfter stopsAfter = {},
                                           std::function<void()> beforeLaterChunk = {}) {
        auto source = [this, &server, count, handed = 0, later = std::move(beforeLaterChunk)](std::size_t most) mutable {
            asks.push_back({most, handed, server.requests().size()});
            if (handed > 0 && later) later();
            std::vector<ClientRequest> chunk;
            for (; handed < count && chunk.size() < most; ++handed)
                chunk.push_back(ClientRequest::post(server.url(QStringLiteral("/n?i=%1").arg(handed)), QByteArray::number(handed),
                                                    "text/plain"));
            return chunk;
        };
        return client->sendInOrder(HttpClient::RequestSource(std::move(source)), &receiver, std::move(stopsAfter),
                                   [this](std::vector<SequenceReport> batch) {
                                       ++batches;
                                       for (SequenceReport& report : batch) reports.push_back(std::move(report));
                                   });
    }
    bool over() const { return !reports.empty() && reports.back().kind == Kind::over; }
    std::vector<const SequenceReport*> ofKind(Kind kind) const {
        std::vector<const SequenceReport*> found;
        for (const SequenceReport& report : reports)
            if (report.kind == kind) found.push_back(&report);
        return found;
    }

    std::shared_ptr<CurlEngine> engine = CurlEngine::create(QStringLiteral("sequence-test"));
    std::vector<QStringList> logged;
    std::shared_ptr<const HttpClient> client =
        createDio(dio_bounds::transfer, test::sharedTestIdentity(), engine, [this](const QStringList& lines) { logged.push_back(lines); });
    QObject receiver;
    std::vector<SequenceReport> reports;
    std::vector<Ask> asks;
    int batches = 0;
};

// In order, one at a time over one connection, each started, ended and logged, a request that
// cannot be sent failing alone; the caller hears of them in fewer batches than reports.
TEST_F(RequestSequenceTest, RequestsGoOneAfterAnotherAndTheCallerLearnsInBatches) {
    TestHttpServer server({}, [](const TestHttpServer::Request&) { return TestHttpServer::Response{}; });
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    std::vector<ClientRequest> requests;
    for (int i = 0; i < 30; ++i) {
        ClientRequest request = ClientRequest::post(server.url(QStringLiteral("/n?i=%1").arg(i)));
        // Every tenth body file is missing.
        request.body = FileBody{dir.filePath(QStringLiteral("f%1").arg(i)), std::nullopt};
        if (i % 10 != 3) {
            QFile file(dir.filePath(QStringLiteral("f%1").arg(i)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(i));
        }
        requests.push_back(std::move(request));
    }
    client->sendInOrder(std::move(requests), &receiver, {}, [this](std::vector<SequenceReport> batch) {
        ++batches;
        for (SequenceReport& report : batch) reports.push_back(std::move(report));
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return over(); }));

    ASSERT_EQ(server.requests().size(), 27u);
    for (std::size_t i = 0, sent = 0; i < 30; ++i) {
        if (i % 10 == 3) continue;
        EXPECT_EQ(server.requests()[sent++].body, QByteArray::number(static_cast<int>(i)));
    }
    EXPECT_EQ(server.connectionCount(), 1);

    std::size_t expected = 0;
    bool started = false;
    for (const SequenceReport& report : reports) {
        if (report.kind == Kind::progress) continue;
        SCOPED_TRACE(report.index);
        if (report.kind == Kind::over) {
            EXPECT_EQ(report.index, 30u);
            continue;
        }
        ASSERT_EQ(report.index, expected);
        if (report.kind == Kind::started) {
            EXPECT_FALSE(started);
            started = true;
            continue;
        }
        ASSERT_EQ(report.kind, Kind::ended);
        ASSERT_TRUE(report.result.has_value());
        EXPECT_EQ(report.result->ok(), expected % 10 != 3);
        if (expected % 10 == 3) {
            EXPECT_EQ(report.result->failure().kind, HttpFailure::Kind::file);
        }
        started = false;
        ++expected;
    }
    EXPECT_EQ(expected, 30u);
    EXPECT_EQ(logged.size(), 60u);  // each request and its outcome
    EXPECT_LT(batches, static_cast<int>(reports.size()));
}

TEST_F(RequestSequenceTest, AStopRuleOrACancelStartsNothingMore) {
    struct Case {
        const char* name;
        bool cancel;  // else the answer at `at` is a 409 that the stop rule ends the sequence on
        int count;
        int at;
    };
    for (const Case c : {Case{"stop rule", false, 4, 1}, Case{"cancel", true, 4, 1},
                         Case{"stop rule on a chunk's last request", false, 2 * kChunk, kChunk - 1},
                         Case{"cancel on the next chunk's first request", true, 2 * kChunk, kChunk}}) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const QByteArray stopping = "i=" + QByteArray::number(c.at);
        TestHttpServer server({}, [&](const TestHttpServer::Request& r) -> std::optional<TestHttpServer::Response> {
            if (!r.target.endsWith(stopping)) return TestHttpServer::Response{};
            if (c.cancel) return std::nullopt;  // held until cancelled
            return TestHttpServer::Response{409, "application/json", R"({"message":"No session"})"};
        });
        const auto sequence = start(server, c.count, [](const ClientResult& r) {
            return !r.ok() && r.failure().response && r.failure().response->status == 409;
        });
        const auto sent = static_cast<std::size_t>(c.at + 1);
        if (c.cancel) {
            ASSERT_TRUE(test::processEventsUntil([&] { return server.requests().size() == sent; }));
            sequence->cancel();
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return over(); }));
        test::processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(server.requests().size(), sent);
        const auto ended = ofKind(Kind::ended);
        ASSERT_EQ(ended.size(), sent);
        for (std::size_t i = 0; i + 1 < sent; ++i) EXPECT_TRUE(ended[i]->result->ok()) << i;
        EXPECT_EQ(ended.back()->result->failure().kind, c.cancel ? HttpFailure::Kind::cancelled : HttpFailure::Kind::badStatus);
        EXPECT_EQ(reports.back().index, sent);  // how many started
    }
}

// The caller is asked for a chunk at a time, the next one while half a chunk still waits to be
// sent, so what it has handed over and not yet sent stays bounded; every request goes in order on
// one connection, whether the next chunk comes in time or after the client thread ran dry.
TEST_F(RequestSequenceTest, RequestsAreAskedForAChunkAtATimeAndGoInOrderAcrossChunks) {
    struct Case {
        const char* name;
        int count;
        bool late;  // each later chunk is handed over only once every request before it has ended
    };
    for (const Case c : {Case{"less than a chunk", kChunk - 1, false}, Case{"one whole chunk", kChunk, false},
                         Case{"several chunks", 2 * kChunk + 5, false}, Case{"several chunks, each late", 2 * kChunk + 5, true}}) {
        SCOPED_TRACE(c.name);
        reports.clear();
        asks.clear();
        logged.clear();
        TestHttpServer server({}, [](const TestHttpServer::Request&) { return TestHttpServer::Response{}; });
        ASSERT_TRUE(server.listening());
        start(server, c.count, {}, [&] {
            if (!c.late) return;
            const std::size_t handed = asks.back().handed;
            ASSERT_TRUE(test::processEventsUntil([&] { return ofKind(Kind::ended).size() == handed; }));
        });
        ASSERT_TRUE(test::processEventsUntil([&] { return over(); }));

        ASSERT_EQ(server.requests().size(), static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(server.requests()[i].body, QByteArray::number(i));
        EXPECT_EQ(server.connectionCount(), 1);
        const auto ended = ofKind(Kind::ended);
        ASSERT_EQ(ended.size(), static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(ended[i]->index, static_cast<std::size_t>(i));
            EXPECT_TRUE(ended[i]->result->ok()) << i;
        }
        EXPECT_EQ(reports.back().index, static_cast<std::size_t>(c.count));
        EXPECT_EQ(logged.size(), 2u * c.count);  // each request and its outcome

        // Asked until a chunk came short, and never while more than half a chunk was unsent.
        ASSERT_EQ(asks.size(), static_cast<std::size_t>(c.count / kChunk + 1));
        for (const Ask& ask : asks) {
            EXPECT_EQ(ask.most, RequestSequence::kChunk);
            EXPECT_LE(ask.handed - static_cast<int>(ask.received), kChunk / 2 + 1) << ask.handed;  // +1: the one in flight
        }
    }
}

// A stop or a cancel that comes while the caller makes the next chunk drops that chunk: nothing
// of it is sent, the caller is not asked again, and the sequence is over.
TEST_F(RequestSequenceTest, AStopOrCancelDuringARefillDropsTheChunk) {
    struct Case {
        const char* name;
        bool cancel;        // else stopped, as a failed record of the caller stops it
        bool holdInFlight;  // the request on its way then is held until cancelled
        bool idle;          // the client thread has sent everything before and waits for the chunk
    };
    for (const Case c : {Case{"cancel, a request in flight", true, true, false},
                         Case{"cancel, the client thread waiting", true, false, true},
                         Case{"stop, a request in flight", false, false, false}}) {
        SCOPED_TRACE(c.name);
        reports.clear();
        asks.clear();
        bool holding = false;
        TestHttpServer server({}, [&](const TestHttpServer::Request&) -> std::optional<TestHttpServer::Response> {
            if (holding) return std::nullopt;
            return TestHttpServer::Response{};
        });
        std::shared_ptr<RequestSequence> sequence;
        sequence = start(server, 3 * kChunk, {}, [&] {
            if (c.holdInFlight) {
                // The next request to arrive is held: the one in flight, or the one after it.
                holding = true;
                const std::size_t received = server.requests().size();
                ASSERT_TRUE(test::processEventsUntil([&] { return server.requests().size() == received + 1; }));
            }
            if (c.idle) {
                const std::size_t handed = static_cast<std::size_t>(asks.back().handed);
                ASSERT_TRUE(test::processEventsUntil([&] { return ofKind(Kind::ended).size() == handed; }));
            }
            if (c.cancel) sequence->cancel();
            else sequence->stop();
        });
        ASSERT_TRUE(test::processEventsUntil([&] { return over(); }));
        test::processEventsUntil([] { return false; }, 200);

        EXPECT_EQ(asks.size(), 2u);
        const std::size_t sent = server.requests().size();
        EXPECT_LE(sent, static_cast<std::size_t>(kChunk));  // none of the second chunk
        if (c.idle) {
            EXPECT_EQ(sent, static_cast<std::size_t>(kChunk));
        }
        const auto ended = ofKind(Kind::ended);
        ASSERT_EQ(ended.size(), sent);
        for (std::size_t i = 0; i + 1 < sent; ++i) EXPECT_TRUE(ended[i]->result->ok()) << i;
        if (c.holdInFlight) {
            EXPECT_EQ(ended.back()->result->failure().kind, HttpFailure::Kind::cancelled);
        } else {
            EXPECT_TRUE(ended.back()->result->ok());
        }
        EXPECT_EQ(reports.back().index, sent);
    }
}

}  // namespace
}  // namespace qm
