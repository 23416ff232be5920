// Requests the client thread sends one after another, reporting in batches.
#include "core/net/dio_collection.h"
#include "core/net/http_client.h"
#include "support/event_loop.h"
#include "support/test_http_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qm {
namespace {

using test::TestHttpServer;
using Kind = SequenceReport::Kind;

class RequestSequenceTest : public ::testing::Test {
protected:
    // Sends `count` POSTs to /n?i=<position> and gathers every report until the sequence is over.
    std::shared_ptr<RequestSequence> start(const TestHttpServer& server, int count, RequestSequence::StopsAfter stopsAfter = {}) {
        std::vector<ClientRequest> requests;
        for (int i = 0; i < count; ++i)
            requests.push_back(ClientRequest::post(server.url(QStringLiteral("/n?i=%1").arg(i)), QByteArray::number(i), "text/plain"));
        return client->sendInOrder(std::move(requests), &receiver, std::move(stopsAfter), [this](std::vector<SequenceReport> batch) {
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
        bool cancel;  // else the second answer is a 409 that the stop rule ends the sequence on
    };
    for (const Case c : {Case{"stop rule", false}, Case{"cancel", true}}) {
        SCOPED_TRACE(c.name);
        reports.clear();
        TestHttpServer server({}, [&](const TestHttpServer::Request& r) -> std::optional<TestHttpServer::Response> {
            if (!r.target.endsWith("i=1")) return TestHttpServer::Response{};
            if (c.cancel) return std::nullopt;  // held until cancelled
            return TestHttpServer::Response{409, "application/json", R"({"message":"No session"})"};
        });
        const auto sequence = start(server, 4, [](const ClientResult& r) {
            return !r.ok() && r.failure().response && r.failure().response->status == 409;
        });
        if (c.cancel) {
            ASSERT_TRUE(test::processEventsUntil([&] { return server.requests().size() == 2; }));
            sequence->cancel();
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return over(); }));
        test::processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(server.requests().size(), 2u);
        const auto ended = ofKind(Kind::ended);
        ASSERT_EQ(ended.size(), 2u);
        EXPECT_TRUE(ended[0]->result->ok());
        EXPECT_EQ(ended[1]->result->failure().kind, c.cancel ? HttpFailure::Kind::cancelled : HttpFailure::Kind::badStatus);
        EXPECT_EQ(reports.back().index, 2u);  // two started
    }
}

}  // namespace
}  // namespace qm
