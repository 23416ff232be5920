/*
 * Drives the HTTP client, alone and through the ready-made clients of a DioCollection, against
 * servers on loopback addresses, and checks both the result the caller gets and the requests the
 * server recorded. Most tests send one request and run the event loop until its callback has
 * stored a result; those with several requests in flight, progress or a worker thread call send
 * themselves. The fixture gives its clients one shared engine and one identity, which TLS servers
 * here present as well. A server or file must outlive the requests that use it, so these are
 * declared before the sends.
 */
#include "core/foundation/logger.h"
#include "core/net/dio_collection.h"
#include "core/net/http_client.h"
#include "support/event_loop.h"
#include "support/hostile_http_server.h"
#include "support/test_http_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace qm {
namespace {

using test::TestHttpServer;

// Sends one request and waits for its result.
std::optional<ClientResult> sendAndWait(const HttpClient& client, ClientRequest request, int timeoutMs = 30000) {
    // The receiver and the result live on this stack, and the callback writes to them while the
    // loop below runs. An empty optional means the time ran out with no result, which is different
    // from a result that holds a failure.
    QObject receiver;
    std::optional<ClientResult> result;
    client.send(std::move(request), &receiver, [&](const ClientResult& r) { result = r; });
    test::processEventsUntil([&] { return result.has_value(); }, timeoutMs);
    return result;
}

class HttpClientTest : public ::testing::Test {
protected:
    // The collection below is built from the engine and the identity, so both have to be declared
    // before it.
    std::shared_ptr<CurlEngine> engine = CurlEngine::create(QStringLiteral("test"));
    const StoredSecurityContext& identity = test::sharedTestIdentity();
    DioCollection dio = buildDioCollection(identity, engine, {}, {});
};

// Covers a body with a content type and a post with no body at all, since libcurl adds headers of
// its own to posts unless told otherwise.
TEST_F(HttpClientTest, PostsBodiesAsGivenAndReadsJsonAnswers) {
    TestHttpServer server({}, [](const TestHttpServer::Request& r) {
        // Puts the body into a JSON string unescaped: "hello" comes back as {"echo":"hello"}. A
        // body with a quote or a backslash would make the answer invalid JSON.
        return TestHttpServer::Response{200, "application/json; charset=utf-8", R"({"echo":")" + r.body + R"("})"};
    });
    ASSERT_TRUE(server.listening());

    const std::optional<ClientResult> withBody =
        sendAndWait(*dio.messageClient, ClientRequest::post(server.url(QStringLiteral("/a")), "hello", "text/plain"));
    ASSERT_TRUE(withBody && withBody->ok()) << withBody->failure().message.toStdString();
    EXPECT_EQ(withBody->response().status, 200);
    // The content type carries a charset parameter, so recognising JSON must not depend on the
    // whole header being equal to application/json.
    EXPECT_TRUE(withBody->response().isJson());
    EXPECT_EQ(withBody->response().json().value().at("echo"), "hello");

    const std::optional<ClientResult> bodyless = sendAndWait(*dio.probeClient, ClientRequest::post(server.url(QStringLiteral("/b"))));
    ASSERT_TRUE(bodyless && bodyless->ok());

    ASSERT_EQ(server.requests().size(), 2u);
    const auto& first = server.requests()[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/a");
    EXPECT_EQ(first.headers.value("content-type"), "text/plain");
    EXPECT_EQ(first.body, "hello");
    const auto& second = server.requests()[1];
    // The length is stated as zero rather than left out, so the server knows that no body follows
    // and need not wait for one.
    EXPECT_EQ(second.headers.value("content-length"), "0");
    EXPECT_FALSE(second.headers.contains("content-type"));  // no form type slipped in
    // libcurl can announce a post with "Expect: 100-continue" and hold the body back until the
    // server agrees; a peer that does not know the header would delay the request.
    EXPECT_FALSE(second.headers.contains("expect"));
}

// The first loop takes statuses from 201 up to 299, near both ends of the success range; the
// second takes statuses that must become failures.
TEST_F(HttpClientTest, AnswersOutsideTwoHundredsReachTheCallerWithStatusAndBody) {
    for (const int status : {201, 204, 299}) {
        TestHttpServer server({}, [status](const auto&) { return TestHttpServer::Response{status, "text/plain", ""}; });
        const auto result = sendAndWait(*dio.messageClient, ClientRequest::post(server.url(QStringLiteral("/x"))));
        ASSERT_TRUE(result && result->ok()) << status;
        EXPECT_EQ(result->response().status, status);
    }
    for (const int status : {400, 403, 404, 500}) {
        // Declared before the server because the handler refers to it and runs while the request
        // is under way.
        const QByteArray body = R"({"message":"no"})";
        TestHttpServer server({}, [&](const auto&) { return TestHttpServer::Response{status, "application/json", body}; });
        const auto result = sendAndWait(*dio.transferClient, ClientRequest::post(server.url(QStringLiteral("/x"))));
        ASSERT_TRUE(result && !result->ok()) << status;
        EXPECT_EQ(result->failure().kind, HttpFailure::Kind::badStatus);
        // A failure by status keeps the whole answer, so a caller can still read the server's JSON
        // explanation from the body.
        ASSERT_TRUE(result->failure().response.has_value());
        EXPECT_EQ(result->failure().response->status, status);
        EXPECT_EQ(result->failure().response->body, body);
        EXPECT_TRUE(result->failure().message.contains(QString::number(status)));
    }
}

// The server uses the fixture's identity as its own certificate, so both sides present the same
// one. No authority vouches for it, which is what separates the LAN clients from the backend
// client in this test.
TEST_F(HttpClientTest, LanClientsPresentTheIdentityAndAcceptSelfSignedPeers) {
    TestHttpServer server({QHostAddress(QStringLiteral("127.0.0.1")), identity});
    ASSERT_TRUE(server.listening());
    for (const auto& client : {dio.discoveryClient, dio.transferClient, dio.messageClient, dio.probeClient}) {
        const auto result = sendAndWait(*client, ClientRequest::post(server.url(QStringLiteral("/api/parcelnet/v2/is-connect"))));
        ASSERT_TRUE(result && result->ok()) << client->config().name.toStdString() << ": "
                                            << (result ? result->failure().message.toStdString() : "no result");
    }
    ASSERT_EQ(server.requests().size(), 4u);
    // The fingerprint is what the server saw in the handshake, so it proves that the client
    // certificate was really sent and not merely configured.
    for (const auto& request : server.requests()) EXPECT_EQ(request.clientCertificateFingerprint, identity.certificateHash);

    // The backend client checks certificates the ordinary way and presents none.
    const auto backend = sendAndWait(*dio.backendClient, ClientRequest::get(server.url(QStringLiteral("/app-api/x"))));
    // The same server that four clients have just accepted is refused here, so the difference lies
    // in the client and not in the server.
    ASSERT_TRUE(backend && !backend->ok());
    EXPECT_EQ(backend->failure().kind, HttpFailure::Kind::certificate);
}

// Goes from no fingerprint to the right one, then a wrong one, then a wrong one without TLS. The
// order matters: a connection opened by the earlier requests must not let the wrong fingerprint
// through.
TEST_F(HttpClientTest, AKnownPeerMustPresentTheCertificateItIsKnownBy) {
    TestHttpServer server({QHostAddress(QStringLiteral("127.0.0.1")), identity});
    ASSERT_TRUE(server.listening());
    const auto pinned = [&](const QString& fingerprint) {
        ClientRequest request = ClientRequest::post(server.url(QStringLiteral("/api/parcelnet/v2/is-connect")));
        request.peerFingerprint = fingerprint;
        return sendAndWait(*dio.messageClient, request);
    };

    // Unpinned first, so the pinned requests that follow may find its connection open.
    const auto unknown = sendAndWait(*dio.messageClient, ClientRequest::post(server.url(QStringLiteral("/a"))));
    ASSERT_TRUE(unknown && unknown->ok());
    // The hash is given in lower case on purpose: fingerprints must match whatever the case of
    // their letters.
    const auto known = pinned(identity.certificateHash.toLower());
    ASSERT_TRUE(known && known->ok()) << known->failure().message.toStdString();
    // Counted after the two accepted requests and compared again after the refused one; an equal
    // count shows that the check came before the request was sent.
    const std::size_t served = server.requests().size();

    const QString other(64, u'A');
    // Callers show the failure in their own words: the log keeps why the peer was refused.
    std::mutex logged;
    QStringList warnings;
    // The listener takes the lock because records may be logged from a thread other than the
    // test's, such as the client's.
    Logger::setRootListener([&](const LogRecord& record) {
        const std::lock_guard lock(logged);
        if (record.level == LogLevel::Warning) warnings.append(record.message);
    });
    const auto impostor = pinned(other);
    // Taken off before the list is read and before these locals go out of scope, since the
    // listener refers to both the list and the mutex.
    Logger::setRootListener({});
    // One refusal gives one warning, and it has to name both the fingerprint expected and the one
    // presented; either alone would not show what differed.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(other) && warnings[0].contains(identity.certificateHash, Qt::CaseInsensitive))
        << warnings[0].toStdString();
    ASSERT_TRUE(impostor && !impostor->ok());
    EXPECT_EQ(impostor->failure().kind, HttpFailure::Kind::certificate);
    EXPECT_TRUE(impostor->failure().message.contains(other)) << impostor->failure().message.toStdString();
    EXPECT_TRUE(impostor->failure().message.contains(identity.certificateHash, Qt::CaseInsensitive));
    EXPECT_EQ(server.requests().size(), served);  // nothing was sent to it

    // Over plain HTTP there is no certificate to check.
    TestHttpServer plain;
    // Uses the fingerprint that was just refused, so this request would fail if the pin were
    // applied to a connection without TLS.
    ClientRequest overHttp = ClientRequest::post(plain.url(QStringLiteral("/p")));
    overHttp.peerFingerprint = other;
    const auto plainResult = sendAndWait(*dio.messageClient, overHttp);
    ASSERT_TRUE(plainResult && plainResult->ok());
}

// The request names a path and a query but no host; the client has to put the backend's base
// address in front and keep the query intact.
TEST_F(HttpClientTest, BackendClientJoinsItsBaseAddressAndAddsItsHeaders) {
    TestHttpServer server;
    DioCollection withBackend = buildDioCollection(
        identity, engine, {},
        BackendClientSetup{server.url(),
                           [](ClientRequest& r) {
                               // Runs on the request before it goes out and may change it. It
                               // returns a default Status, with which the request proceeds.
                               r.headers.emplace_back("appVersion", "7");
                               return Status();
                           },
                           {}});
    const auto result = sendAndWait(*withBackend.backendClient, ClientRequest::get(QStringLiteral("/app-api/kvo/ping?a=1")));
    ASSERT_TRUE(result && result->ok());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/app-api/kvo/ping?a=1");
    // The tenant header is not set by the function above, so it must come from the backend client
    // itself. Header names are looked up in lower case here, which is why appVersion is read as
    // appversion.
    EXPECT_EQ(server.requests()[0].headers.value("tenant-id"), "1");
    EXPECT_EQ(server.requests()[0].headers.value("appversion"), "7");
}

// All four requests run side by side, so the test takes about as long as the longest short bound
// and not the sum of them.
TEST_F(HttpClientTest, ShortLanRequestsEndWhenAPeerNeverAnswersButTransfersWait) {
    // Connected and sent, never answered: discovery, probes and messages give up after a few
    // seconds, so one silent host cannot hold a scan or a send for good. An offer waits for the
    // peer's user as long as it takes.
    TestHttpServer mute({}, [](const auto&) { return std::nullopt; });
    struct Call {
        std::shared_ptr<const HttpClient> client;
        TimeLimit bound;
        std::optional<ClientResult> result;
        qint64 elapsedMs = 0;
    };
    // The callbacks keep a reference to their element, so the vector is filled before the first
    // send and must not grow afterwards: a reallocation would leave them pointing at freed memory.
    // The transfer client stands last, which the end() - 1 below relies on.
    std::vector<Call> calls{{dio.discoveryClient, dio_bounds::discovery.total, {}, 0},
                            {dio.messageClient, dio_bounds::message.total, {}, 0},
                            {dio.probeClient, dio_bounds::probe.total, {}, 0},
                            {dio.transferClient, TimeLimit::none(), {}, 0}};
    QObject receiver;
    QElapsedTimer clock;
    clock.start();
    std::vector<HttpCall> inFlight;
    for (Call& call : calls) {
        ClientRequest request = ClientRequest::post(mute.url(QStringLiteral("/p")));
        // The entry without a bound is the offer; it gets bounds of its own for this one request,
        // in place of those its client was configured with.
        if (!call.bound.isSet()) request.bounds = dio_bounds::waitsForPeerUser;
        inFlight.push_back(call.client->send(std::move(request), &receiver,
                                             [&call, &clock](const ClientResult& r) {
                                                 call.result = r;
                                                 call.elapsedMs = clock.elapsed();
                                             }));
    }
    // Leaves out the last entry, because the offer is not expected to end by itself and waiting
    // for it would use up the whole 30 s.
    const auto shortOnesEnded = [&] {
        return std::all_of(calls.begin(), calls.end() - 1, [](const Call& c) { return c.result.has_value(); });
    };
    ASSERT_TRUE(test::processEventsUntil(shortOnesEnded, 30000));
    for (const Call& call : std::vector<Call>(calls.begin(), calls.end() - 1)) {
        const std::string name = call.client->config().name.toStdString();
        ASSERT_FALSE(call.result->ok()) << name;
        EXPECT_EQ(call.result->failure().kind, HttpFailure::Kind::timeout) << name;
        // The clock started before the sends, so a request that used its full bound cannot show
        // much less than it. The 100 ms allow for rounding and timer differences; an earlier end
        // would mean that something other than this bound cut it off.
        EXPECT_GE(call.elapsedMs, call.bound.value().count() - 100) << name;
    }
    // Looked at once the short requests have ended, so the offer has outlasted them all against
    // the same mute server.
    EXPECT_FALSE(calls.back().result.has_value());
    // Cancelling ends the request, but its callback still comes through the event loop. The wait
    // below lets it arrive while the vector and the clock it writes to exist.
    inFlight.back().cancel();
    ASSERT_TRUE(test::processEventsUntil([&] { return calls.back().result.has_value(); }));
    EXPECT_EQ(calls.back().result->failure().kind, HttpFailure::Kind::cancelled);
}

// Checks two bounds that a total alone would not tell apart: a connection that never becomes
// usable, and one that is open but on which nothing moves.
TEST_F(HttpClientTest, ConnectAndIdleBoundsHold) {
    QElapsedTimer clock;
    // A TLS handshake that never completes is part of connecting.
    TestHttpServer silent({QHostAddress(QStringLiteral("127.0.0.1")), identity, /*silent=*/true});
    clock.start();
    const auto handshake = sendAndWait(*dio.probeClient, ClientRequest::post(silent.url(QStringLiteral("/p"))));
    ASSERT_TRUE(handshake && !handshake->ok());
    EXPECT_EQ(handshake->failure().kind, HttpFailure::Kind::timeout);
    // The message below names 0.5 s as the limit. The 3 s leave room for a slow machine and still
    // show that the handshake was not left to a longer bound.
    EXPECT_LT(clock.elapsed(), 3000);

    EXPECT_TRUE(handshake->failure().message.contains(QStringLiteral("could not be reached within 0.5 s")))
        << handshake->failure().message.toStdString();

    // A body the peer never reads runs into the idle bound, however long the upload may run.
    TestHttpServer deaf({QHostAddress(QStringLiteral("127.0.0.1")), std::nullopt, /*silent=*/true});
    // 48 << 20 is 50,331,648 bytes, far more than the socket buffers usually take. The first part
    // disappears into them and the rest stalls, since the peer does not read.
    ClientRequest big = ClientRequest::post(deaf.url(QStringLiteral("/u")), QByteArray(48 << 20, 'x'), "application/octet-stream");
    big.bounds = dio_bounds::transfer;
    // Starts from the bounds of a transfer and shortens the idle one to 1 s for this request, so
    // the test need not wait as long as a real upload would.
    big.bounds->idle = std::chrono::seconds(1);
    clock.restart();
    const auto stalled = sendAndWait(*dio.transferClient, big);
    ASSERT_TRUE(stalled && !stalled->ok());
    EXPECT_EQ(stalled->failure().kind, HttpFailure::Kind::timeout);
    EXPECT_TRUE(stalled->failure().message.contains(QStringLiteral("no data moved to or from"))) << stalled->failure().message.toStdString();
    // libcurl weighs the last five seconds: the burst before the stall counts for that long.
    EXPECT_LT(clock.elapsed(), 10000);
}

// One 16 MiB answer is fetched three times: by a client with a 4 MiB cap, by one whose cap is
// higher, and by the first client again, this time into a file.
TEST_F(HttpClientTest, AnswersHeldInMemoryAreCappedButDownloadsToAFileAreNot) {
    const QByteArray huge(16 * 1024 * 1024, 'x');
    TestHttpServer server({}, [&](const auto&) { return TestHttpServer::Response{200, "application/json", huge}; });

    const auto capped = sendAndWait(*dio.discoveryClient, ClientRequest::get(server.url(QStringLiteral("/info"))));
    ASSERT_TRUE(capped && !capped->ok());
    EXPECT_EQ(capped->failure().kind, HttpFailure::Kind::tooLarge);
    EXPECT_TRUE(capped->failure().message.contains(QStringLiteral("4 MiB")))
        << capped->failure().message.toStdString();

    // The answer to an offer of many files is larger; the transfer client takes it.
    const auto offerAnswer = sendAndWait(*dio.transferClient, ClientRequest::post(server.url(QStringLiteral("/offer"))));
    ASSERT_TRUE(offerAnswer && offerAnswer->ok());
    EXPECT_EQ(offerAnswer->response().body.size(), huge.size());

    QTemporaryDir dir;
    // Uses the client that has just refused the same answer, so the difference comes from the
    // response file and not from the client's configuration.
    ClientRequest download = ClientRequest::get(server.url(QStringLiteral("/file")));
    download.responseFile = dir.filePath(QStringLiteral("file"));
    const auto downloaded = sendAndWait(*dio.discoveryClient, download);
    ASSERT_TRUE(downloaded && downloaded->ok()) << downloaded->failure().message.toStdString();
    EXPECT_EQ(QFileInfo(*download.responseFile).size(), huge.size());
}

// A silent, a trickling and an endless server, each on its own address, against one client's
// stated bounds: each request ends within the bound that fits, with an error naming it, and
// a body held in memory or written to a file never grows past its cap.
TEST_F(HttpClientTest, EachBoundEndsTheServerItIsFor) {
    using Behaviour = test::HostileHttpServer::Behaviour;
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    // Pairs a server's behaviour with the bounds that should end it, the words that bound puts in
    // the error, and the time by which the request must be over.
    struct Case {
        const char* what;
        Behaviour behaviour;
        QString address;
        RequestBounds bounds;
        bool toFile;
        QString expected;  // in the error text
        qint64 withinMs;
    };
    // The first set leaves the idle bound of 1 s to act, having no total. The second has a total
    // of 1.5 s and an idle bound of 30 s, so the total is reached long before. Both cap the answer
    // at 64 * 1024 = 65,536 bytes, which the message calls 64 KiB.
    const RequestBounds noDeadline{.connect = 2s, .idle = 1s, .total = TimeLimit::none(), .answer = AnswerCap(64 * 1024)};
    const RequestBounds deadline{.connect = 2s, .idle = 30s, .total = 1500ms, .answer = AnswerCap(64 * 1024)};
    // The trickling server under the idle bound shows that a few bytes now and then do not keep a
    // request alive. It gets 10 s where the others get 4 s, because the speed is judged over
    // several seconds.
    const std::vector<Case> cases{
        {"silent, idle", Behaviour::silent, QStringLiteral("127.0.0.81"), noDeadline, false, QStringLiteral("no data moved to or from"), 4000},
        {"silent, total", Behaviour::silent, QStringLiteral("127.0.0.81"), deadline, false, QStringLiteral("within the limit of 1.5 s"), 4000},
        {"slow, idle", Behaviour::slow, QStringLiteral("127.0.0.82"), noDeadline, true, QStringLiteral("no data moved to or from"), 10000},
        {"slow, total", Behaviour::slow, QStringLiteral("127.0.0.82"), deadline, false, QStringLiteral("within the limit of 1.5 s"), 4000},
        {"endless, in memory", Behaviour::endless, QStringLiteral("127.0.0.83"), noDeadline, false, QStringLiteral("limit of 64 KiB"), 4000},
    };
    for (const Case& c : cases) {
        // Made anew for each case: two cases can share an address, and the request count checked
        // at the end must start from zero.
        test::HostileHttpServer server(c.behaviour, c.address);
        ASSERT_TRUE(server.listening()) << c.what;
        const HttpClient client(HttpClientConfig{.name = QString::fromLatin1(c.what), .bounds = c.bounds}, engine);
        ClientRequest request = ClientRequest::get(server.url(QStringLiteral("/answer")));
        if (c.toFile) request.responseFile = dir.filePath(QStringLiteral("answer"));
        QElapsedTimer clock;
        clock.start();
        // The wait of 20 s is longer than the longest time allowed in the table, so a late end is
        // reported as too slow and a missing one as no end.
        const std::optional<ClientResult> result = sendAndWait(client, request, 20000);
        ASSERT_TRUE(result.has_value()) << c.what << ": no end";
        EXPECT_LT(clock.elapsed(), c.withinMs) << c.what;
        ASSERT_FALSE(result->ok()) << c.what;
        EXPECT_TRUE(result->failure().message.contains(c.expected)) << c.what << ": " << result->failure().message.toStdString();
        // The endless server keeps sending, so the idle bound does not apply and the cap stops it
        // first. The silent and the trickling ones stay below the cap and run out of time.
        EXPECT_EQ(result->failure().kind, c.behaviour == Behaviour::endless && !c.toFile ? HttpFailure::Kind::tooLarge
                                                                                        : HttpFailure::Kind::timeout)
            << c.what;
        // A request ended by a bound is not tried again behind the caller's back: the server saw
        // it once.
        EXPECT_EQ(server.requests(), 1) << c.what;
    }
}

// A file announced at its size is written no further: an endless answer is cut there.
TEST_F(HttpClientTest, AnAnswerToAFileStopsAtTheSizeAnnounced) {
    test::HostileHttpServer endless(test::HostileHttpServer::Behaviour::endless, QStringLiteral("127.0.0.84"));
    ASSERT_TRUE(endless.listening());
    QTemporaryDir dir;
    ClientRequest request = ClientRequest::get(endless.url(QStringLiteral("/object")));
    request.responseFile = dir.filePath(QStringLiteral("object"));
    // The limit is part of the request, not of the client, and here it is the 100,000 bytes the
    // caller was told to expect.
    request.responseFileLimit = 100000;
    const std::optional<ClientResult> result = sendAndWait(*dio.transferClient, request, 20000);
    ASSERT_TRUE(result && !result->ok());
    EXPECT_EQ(result->failure().kind, HttpFailure::Kind::tooLarge);
    EXPECT_TRUE(result->failure().message.contains(QStringLiteral("100000 bytes announced"))) << result->failure().message.toStdString();
    // The file may end up shorter than the limit, as the part that would cross it need not be
    // written; what counts is that it is not longer.
    EXPECT_LE(QFileInfo(*request.responseFile).size(), 100000);
}

TEST_F(HttpClientTest, RefusedConnectionsFailAsNeverReached) {
    quint16 freePort = 0;
    {
        // Listens just long enough to be given a port by the system. Leaving the block closes it,
        // so the connection below is refused at once instead of waiting for a timeout.
        TestHttpServer closed;
        freePort = closed.port();
    }
    const auto result = sendAndWait(*dio.discoveryClient,
                                    ClientRequest::post(QStringLiteral("http://127.0.0.1:%1/x").arg(freePort)));
    ASSERT_TRUE(result && !result->ok());
    EXPECT_EQ(result->failure().kind, HttpFailure::Kind::unreachable);
}

// The queries carry a running number, so the 150 addresses differ and no two requests are
// identical.
TEST_F(HttpClientTest, ManyRequestsInFlightAtOnce) {
    int held = 0;
    TestHttpServer server({}, [&](const auto&) -> std::optional<TestHttpServer::Response> {
        ++held;
        return TestHttpServer::Response{};
    });
    QObject receiver;
    int done = 0;
    for (int i = 0; i < 150; ++i) {
        // A failed request adds nothing to the count, so a single failure keeps it below 150 and
        // the wait below ends without success, printing how far it got.
        dio.discoveryClient->send(ClientRequest::get(server.url(QStringLiteral("/api/parcelnet/v2/info?i=%1").arg(i))),
                                  &receiver, [&](const ClientResult& r) { done += r.ok() ? 1 : 0; });
    }
    ASSERT_TRUE(test::processEventsUntil([&] { return done == 150; }, 30000)) << done;
    // With 150 results in, 150 requests also reached the server: none was answered from elsewhere
    // or sent twice.
    EXPECT_EQ(held, 150);
    EXPECT_GT(server.connectionCount(), 10);  // they ran side by side, not one after another
}

// The server sends the body back, so a single request tests the upload from a file, the download
// into another and the progress of the upload.
TEST_F(HttpClientTest, StreamsFilesBothWaysWithProgressAndAuth) {
    QTemporaryDir dir;
    const QString upload = dir.filePath(QStringLiteral("up.bin"));
    // 3 << 20 is 3,145,728 bytes, large enough that the file passes through in many pieces and not
    // in a single read.
    const QByteArray content(3 << 20, 'q');
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TestHttpServer server({}, [](const TestHttpServer::Request& r) {
        return TestHttpServer::Response{200, "application/octet-stream", r.body};
    });

    ClientRequest request;
    request.method = "PUT";
    request.url = server.url(QStringLiteral("/dav/up.bin"));
    request.body = FileBody{upload};
    request.responseFile = dir.filePath(QStringLiteral("down.bin"));
    // The password holds a colon on purpose. Basic authentication joins the name and the password
    // with one, giving user:pa:ss, and the first colon is the separator, so the second has to
    // arrive untouched.
    request.auth = HttpAuth{HttpAuth::Scheme::basic, QStringLiteral("user"), QStringLiteral("pa:ss")};
    QObject receiver;
    std::optional<ClientResult> result;
    HttpProgress last;
    dio.transferClient->send(request, &receiver, [&](const ClientResult& r) { result = r; },
                             [&](const HttpProgress& p) { last = p; });
    ASSERT_TRUE(test::processEventsUntil([&] { return result.has_value(); }, 30000));
    ASSERT_TRUE(result->ok()) << result->failure().message.toStdString();
    // The answer went into the file, so the body in memory stays empty instead of holding a second
    // copy.
    EXPECT_TRUE(result->response().body.isEmpty());

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "PUT");
    EXPECT_EQ(server.requests()[0].headers.value("content-length"), QByteArray::number(content.size()));
    EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Basic " + QByteArray("user:pa:ss").toBase64());
    EXPECT_EQ(server.requests()[0].body, content);
    // The last progress report must show the upload as complete, with sent equal to the total of
    // 3,145,728; a caller's progress bar would otherwise stop short of the end.
    EXPECT_EQ(last.sendTotal, content.size());
    EXPECT_EQ(last.sent, content.size());

    QFile downloaded(*request.responseFile);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), content);

    ClientRequest missing = ClientRequest::post(server.url(QStringLiteral("/x")));
    missing.body = FileBody{dir.filePath(QStringLiteral("absent"))};
    const auto unreadable = sendAndWait(*dio.transferClient, missing);
    ASSERT_TRUE(unreadable && !unreadable->ok());
    // A body that cannot be read is told apart from a network failure, although the server was
    // there to be reached.
    EXPECT_EQ(unreadable->failure().kind, HttpFailure::Kind::file);
}

// Guards against sending a file that was changed between being chosen and being sent. The expected
// size travels with the path and is compared with the size on disk.
TEST_F(HttpClientTest, ABodyFileOfAnotherSizeThanExpectedIsNotSent) {
    QTemporaryDir dir;
    const QString upload = dir.filePath(QStringLiteral("grown.bin"));
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'g'));
    }
    TestHttpServer server;
    // One byte below and one above the real 1000, so both a file that has grown and one that has
    // shrunk are covered.
    for (const qint64 expected : {999, 1001}) {
        ClientRequest request = ClientRequest::post(server.url(QStringLiteral("/up")));
        request.body = FileBody{upload, expected};
        const auto result = sendAndWait(*dio.transferClient, request);
        ASSERT_TRUE(result && !result->ok());
        EXPECT_EQ(result->failure().kind, HttpFailure::Kind::file);
        EXPECT_EQ(result->failure().message,
                  upload + QStringLiteral(" changed size since it was chosen: %1 bytes then, 1000 bytes now").arg(expected));
    }
    // The server is shared by both attempts and has seen neither, so the size is compared before
    // the request goes out.
    EXPECT_TRUE(server.requests().empty());

    ClientRequest same = ClientRequest::post(server.url(QStringLiteral("/up")));
    same.body = FileBody{upload, 1000};
    ASSERT_TRUE(sendAndWait(*dio.transferClient, same)->ok());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body.size(), 1000);
}

// Two requests with the first identity and one with the next: the first two show that connections
// are reused, the third that such a connection is not carried over to the new identity.
TEST_F(HttpClientTest, ANewIdentityIsPresentedByTheNextRequest) {
    TestHttpServer server({QHostAddress(QStringLiteral("127.0.0.1")), identity});
    Notifier<StoredSecurityContext> security(identity);
    DioProvider provider(security, {}, {});
    const QString url = server.url(QStringLiteral("/api/parcelnet/v2/direct-message"));
    // The collection is asked for again at each send. A client kept from before the change would
    // belong to the old collection and present the old certificate.
    ASSERT_TRUE(sendAndWait(*provider.collection().messageClient, ClientRequest::post(url))->ok());
    ASSERT_TRUE(sendAndWait(*provider.collection().messageClient, ClientRequest::post(url))->ok());

    const StoredSecurityContext renewed = generateSecurityContext().value();
    int rebuilt = 0;
    QObject::connect(&provider, &DioProvider::rebuilt, [&] { ++rebuilt; });
    // Set twice with the same value: the second call changes nothing, so the clients must be
    // rebuilt once and not twice.
    security.setState(renewed);
    security.setState(renewed);
    EXPECT_EQ(rebuilt, 1);
    ASSERT_TRUE(sendAndWait(*provider.collection().messageClient, ClientRequest::post(url))->ok());

    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].clientCertificateFingerprint, identity.certificateHash);
    EXPECT_EQ(server.requests()[1].connection, server.requests()[0].connection);  // kept alive
    // The certificate is shown in the handshake, so seeing the new fingerprint means that a new
    // connection was opened for the third request.
    EXPECT_EQ(server.requests()[2].clientCertificateFingerprint, renewed.certificateHash);
}

// Digest takes two rounds: the first request is answered with a challenge, the second carries the
// proof computed from it. The caller should see one result and nothing of the first round.
TEST_F(HttpClientTest, DigestAuthenticationRoundKeepsOnlyTheFinalAnswer) {
    TestHttpServer server({}, [](const TestHttpServer::Request& r) {
        // Answers with the challenge until a Digest header is present and does not verify the
        // digest itself; the test is about the course of the two rounds.
        if (!r.headers.value("authorization").startsWith("Digest ")) {
            return TestHttpServer::Response{401, "text/plain", "challenge body",
                                            {{"WWW-Authenticate", R"(Digest realm="dav", nonce="n1", qop="auth")"}}};
        }
        return TestHttpServer::Response{200, "application/octet-stream", "file content"};
    });
    QTemporaryDir dir;
    const QString upload = dir.filePath(QStringLiteral("up.txt"));
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("payload");
    }
    ClientRequest request;
    request.method = "PUT";
    request.url = server.url(QStringLiteral("/dav/file.txt"));
    request.body = FileBody{upload};
    request.responseFile = dir.filePath(QStringLiteral("answer.txt"));
    request.auth = HttpAuth{HttpAuth::Scheme::digest, QStringLiteral("user"), QStringLiteral("secret")};
    const auto result = sendAndWait(*dio.transferClient, request);
    ASSERT_TRUE(result && result->ok()) << result->failure().message.toStdString();

    // Both rounds reached the server, and the second is the one examined below.
    ASSERT_EQ(server.requests().size(), 2u);
    const auto& answered = server.requests()[1];
    EXPECT_TRUE(answered.headers.value("authorization").contains(R"(username="user")"));
    EXPECT_EQ(answered.body, "payload");  // the body file was rewound for the second round
    QFile saved(*request.responseFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The challenge had a body too. Had it been written to the response file, "challenge body"
    // would stand there before or instead of the real content.
    EXPECT_EQ(saved.readAll(), "file content");
}

// The client is built on the test's thread and used from a worker. The callbacks must run on the
// worker, where the receiver lives, not on the engine's thread or the test's.
TEST_F(HttpClientTest, AWorkerThreadStreamsAnUploadWithoutBlocking) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part.bin"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1 << 20, 'w'));
    }
    TestHttpServer server;
    // A worker with its own client thread, as a transfer worker builds one per task.
    const HttpClientConfig config{.name = QStringLiteral("worker"), .bounds = dio_bounds::discovery};
    const HttpClient client(config, CurlEngine::create(QStringLiteral("worker")));

    QThread worker;
    QObject receiver;
    // Moved before the thread starts and while this thread still owns it: Qt lets an object be
    // moved away from its current thread but not pulled in from another.
    receiver.moveToThread(&worker);
    worker.start();
    // Written by callbacks on the worker and read by this thread, hence atomic.
    std::atomic<bool> done = false;
    std::atomic<bool> onWorkerThread = false;
    std::atomic<qint64> progressed = 0;
    // The receiver belongs to the worker, so the call is queued and the lambda runs there once the
    // thread's event loop does. It refers to locals of this test, which stay alive because the
    // test waits below.
    QMetaObject::invokeMethod(&receiver, [&] {
        ClientRequest request = ClientRequest::post(server.url(QStringLiteral("/upload")));
        request.body = FileBody{path};
        client.send(
            request, &receiver,
            [&](const ClientResult& result) {
                // Set before done, because the test's thread goes on as soon as it sees done and
                // then reads this value.
                onWorkerThread = QThread::currentThread() == &worker && result.ok();
                done = true;
            },
            [&](const HttpProgress& p) { progressed = p.sent; });
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return done.load(); }, 30000));
    // The worker has to have ended before the receiver and the thread object are destroyed;
    // destroying a QThread that is still running aborts the process.
    worker.quit();
    worker.wait();
    EXPECT_TRUE(onWorkerThread);
    // 1 << 20 is 1,048,576, the size of the file, so the last progress value covers the whole
    // upload.
    EXPECT_EQ(progressed, 1 << 20);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body.size(), 1 << 20);
}

}  // namespace
}  // namespace qm
