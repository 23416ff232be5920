/*
 * Checks that what the HTTP clients log gives away no session id, token or body. One test feeds
 * fixed strings to the masking function alone. The other runs real requests against a local test
 * server, collects the logged lines in a list and compares them with the exact blocks expected.
 * Its three requests run one after the other and share that list and a counter of finished
 * answers, so their order matters.
 */
#include "core/net/dio_collection.h"
#include "core/net/log_masking.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(HttpLogMasking, SessionIdsAndTokensNeverShow) {
    struct Case {
        const char* text;
        const char* masked;
    };
    // Parameter names match in any letter case, and a value ends at `&`, `#`, a space or the end
    // of the text. The encoded `%26` does not end it, so `a%26b` is masked whole. Other
    // parameters, such as the fingerprint, stay readable.
    const Case cases[] = {
        {"http://10.0.0.2:53317/api/parcelnet/v2/upload?sessionId=S1&fileId=F&token=T9",
         "http://10.0.0.2:53317/api/parcelnet/v2/upload?sessionId=***&fileId=F&token=***"},
        {"http://h/api/parcelnet/v2/cancel?sessionId=abc", "http://h/api/parcelnet/v2/cancel?sessionId=***"},
        {"send is-connect http://h/x?token=a%26b \n error = boom", "send is-connect http://h/x?token=*** \n error = boom"},
        {"http://h/x?SESSIONID=abc#frag", "http://h/x?SESSIONID=***#frag"},
        {"http://h/api/parcelnet/v2/info?fingerprint=ABC", "http://h/api/parcelnet/v2/info?fingerprint=ABC"},
        {"no uri here", "no uri here"},
    };
    for (const Case& c : cases) EXPECT_EQ(maskSecrets(QString::fromLatin1(c.text)), QString::fromLatin1(c.masked));
}

TEST(HttpLog, TransferClientLogsRequestsAnswersAndFailuresOthersNothing) {
    QStringList lines;
    auto engine = CurlEngine::create(QStringLiteral("log-test"));
    const DioCollection dio =
        buildDioCollection(test::sharedTestIdentity(), engine, [&](const QStringList& logged) { lines.append(logged); }, {});
    test::TestHttpServer server({}, [](const test::TestHttpServer::Request& r) {
        if (r.target.startsWith("/denied")) return test::TestHttpServer::Response{403, "application/json", R"({"message":"secret"})"};
        return test::TestHttpServer::Response{200, "application/json", R"({"sessionId":"S","files":{"f":"TOKEN"}})"};
    });
    QObject receiver;
    int finished = 0;
    // Counts failures as well as successes and is never reset, so the waits below expect 1, 2 and
    // 3.
    const auto count = [&](const ClientResult&) { ++finished; };

    dio.messageClient->send(ClientRequest::post(server.url(QStringLiteral("/quiet"))), &receiver, count);
    ASSERT_TRUE(test::processEventsUntil([&] { return finished == 1; }));
    EXPECT_TRUE(lines.isEmpty());

    const QString upload = server.url(QStringLiteral("/ok?sessionId=S&fileId=F&token=TOKEN"));
    dio.transferClient->send(ClientRequest::post(upload, "12345", "application/json"), &receiver, count);
    ASSERT_TRUE(test::processEventsUntil([&] { return finished == 2; }));
    const QString maskedUpload = server.url(QStringLiteral("/ok?sessionId=***&fileId=F&token=***"));
    // Bodies appear only as sizes: `12345` is 5 bytes and the server's JSON answer 39. An empty
    // line closes each block.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("*** Request ***"), QStringLiteral("uri: ") + maskedUpload,
                                  QStringLiteral("data:"), QStringLiteral("[5 bytes]"), QString(),
                                  QStringLiteral("*** Response ***"), QStringLiteral("uri: ") + maskedUpload,
                                  QStringLiteral("Response Text:"), QStringLiteral("[39 bytes]"), QString()}));

    // Without this, `mid(5)` below would start inside the upload's lines. It skips the five lines
    // of the new request's own block, leaving the failure.
    lines.clear();
    const QString denied = server.url(QStringLiteral("/denied"));
    dio.transferClient->send(ClientRequest::post(denied), &receiver, count);
    ASSERT_TRUE(test::processEventsUntil([&] { return finished == 3; }));
    EXPECT_EQ(lines.mid(5), (QStringList{QStringLiteral("*** HttpFailure ***:"), QStringLiteral("uri: ") + denied,
                                         QStringLiteral("the server answered with status 403 Forbidden"),
                                         QStringLiteral("uri: ") + denied, QStringLiteral("Response Text:"),
                                         QStringLiteral("[20 bytes]"), QString(), QString()}));
    // The 403 body holds this word, and only its length of 20 bytes may be logged.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("secret")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("TOKEN")));
}

}  // namespace
}  // namespace qm
