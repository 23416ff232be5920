/*
 * Provokes one failure after another, over loopback servers and in direct file writes, and checks
 * the kind, the status number and the presence of words in the resulting Error. A table pairs a
 * function that causes the failure with what is expected of it; the loop at the end of the test
 * runs them in turn. HTTP failures pass through a send that waits on the event loop and are then
 * reduced to an Error, while the file cases call the writer directly. The clients share one engine
 * and one set of short bounds, so a server that stays silent costs a second and a half.
 */
#include "core/net/file_write.h"
#include "core/net/http_client.h"
#include "support/event_loop.h"
#include "support/free_port.h"
#include "support/hostile_http_server.h"
#include "support/test_bounds.h"
#include "support/test_http_server.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace qm {
namespace {

using test::TestHttpServer;

// Each failure the HTTP client and the file writer make carries its kind from where it is made,
// whatever the words: a server's reason phrase in another language included.
class ErrorKindTest : public ::testing::Test {
protected:
    // Turns the asynchronous send into a waiting one: the callback stores the result, and this
    // thread's event loop runs until it is there or 30 s have passed. The optional is empty in the
    // second case.
    std::optional<ClientResult> sendAndWait(const HttpClient& by, ClientRequest request, bool cancelAtOnce = false) {
        QObject receiver;
        std::optional<ClientResult> result;
        const HttpCall call = by.send(std::move(request), &receiver, [&](const ClientResult& r) { result = r; });
        // Cancelled before the loop below has run, so the result cannot have been stored yet. The
        // wait still follows, because a cancelled call reports through the same callback.
        if (cancelAtOnce) call.cancel();
        test::processEventsUntil([&] { return result.has_value(); }, 30000);
        return result;
    }

    // A missing result and an unexpected success become Errors with words of their own, so the
    // table's loop can print them beside the case's name instead of reading a failure that does
    // not exist.
    static Error errorOf(const std::optional<ClientResult>& result) {
        if (!result) return Error{QStringLiteral("no result")};
        if (result->ok()) return Error{QStringLiteral("succeeded")};
        return result->failure().error();
    }

    Error failureOf(ClientRequest request, bool cancelAtOnce = false) { return errorOf(sendAndWait(client, std::move(request), cancelAtOnce)); }
    // Through a client that trusts no authority but holds a peer to the fingerprint it is known by.
    Error failureOfKnownPeer(ClientRequest request) { return errorOf(sendAndWait(peerClient, std::move(request))); }

    QTemporaryDir folder;
    std::shared_ptr<CurlEngine> engine = CurlEngine::create(QStringLiteral("kinds"));
    // Must stand before the two clients, as the engine must: members are initialised in the order
    // they are declared, and both clients are built from these two.
    RequestBounds bounds = [] {
        RequestBounds b = test::kTestClientBounds;
        // Ends the request to the silent server after 1.5 s, well inside the 30 s that sendAndWait
        // allows, so the timeout comes from the client and not from the test giving up.
        b.total = TimeLimit(std::chrono::milliseconds(1500));
        return b;
    }();
    HttpClient client{HttpClientConfig{.name = QStringLiteral("kinds"), .bounds = bounds}, engine};
    HttpClient peerClient{HttpClientConfig{.name = QStringLiteral("peer kinds"), .bounds = bounds, .tls = [] {
                              TlsSettings tls;
                              tls.verifyPeer = false;
                              return tls;
                          }()},
                          engine};
};

TEST_F(ErrorKindTest, EachSourceSetsTheKindOfItsFailure) {
    TestHttpServer refusing({}, [](const TestHttpServer::Request& r) {
        if (r.target == "/page") return TestHttpServer::Response{200, "text/html", "<html></html>"};
        return TestHttpServer::Response{403, "text/plain", "", {}, "Verboten"};
    });
    // Accepts the connection and leaves the request unanswered; it serves both the timeout case
    // and the cancelled one.
    TestHttpServer silent({QHostAddress(QStringLiteral("127.0.0.1")), std::nullopt, /*silent=*/true});
    TestHttpServer secure({QHostAddress(QStringLiteral("127.0.0.1")), test::sharedTestIdentity()});
    using Hostile = test::HostileHttpServer;
    Hostile cutShort(Hostile::Behaviour::cutShort, QStringLiteral("127.0.0.91"));
    Hostile hangingUp(Hostile::Behaviour::hangUp, QStringLiteral("127.0.0.92"));
    Hostile resetting(Hostile::Behaviour::reset, QStringLiteral("127.0.0.93"));
    ASSERT_TRUE(refusing.listening() && silent.listening() && secure.listening());
    ASSERT_TRUE(cutShort.listening() && hangingUp.listening() && resetting.listening());
    // Nothing listens on this port, which the unreachable case needs. Zero would mean that no port
    // was found, hence the check below.
    const quint16 unused = test::freePort();
    ASSERT_NE(unused, 0);
    const QString secureUrl = secure.url(QStringLiteral("/x"));
    const auto pinnedTo = [&](const QString& fingerprint) {
        ClientRequest request = ClientRequest::get(secureUrl);
        request.peerFingerprint = fingerprint;
        return request;
    };

    // The path lies in the temporary folder but the file is not created, so opening the body must
    // fail although the server it is meant for is listening.
    ClientRequest missingFile = ClientRequest::post(refusing.url(QStringLiteral("/up")));
    missingFile.body = FileBody{folder.filePath(QStringLiteral("not-there.bin"))};
    std::uint64_t written = 0;

    // The functions run when the loop reaches them, not when the table is built. They capture the
    // servers and requests by reference, so those must be declared earlier and live until the loop
    // is done. A status of 0 stands for a failure that did not come from a status line.
    const struct {
        const char* what;
        std::function<Error()> fail;
        ErrorKind kind;
        int httpStatus;
    } cases[] = {
        {"a status outside 2xx, worded in German", [&] { return failureOf(ClientRequest::get(refusing.url(QStringLiteral("/x")))); },
         ErrorKind::httpStatus, 403},
        {"no answer within the total", [&] { return failureOf(ClientRequest::get(silent.url(QStringLiteral("/x")))); },
         ErrorKind::timeout, 0},
        {"nothing listening",
         [&] { return failureOf(ClientRequest::get(QStringLiteral("http://127.0.0.1:%1/x").arg(unused))); },
         ErrorKind::unreachable, 0},
        {"closed half-way through the answer", [&] { return failureOf(ClientRequest::get(cutShort.url(QStringLiteral("/x")))); },
         ErrorKind::connectionCut, 0},
        {"closed without answering", [&] { return failureOf(ClientRequest::get(hangingUp.url(QStringLiteral("/x")))); },
         ErrorKind::connectionCut, 0},
        {"reset", [&] { return failureOf(ClientRequest::get(resetting.url(QStringLiteral("/x")))); }, ErrorKind::connectionCut, 0},
        {"a certificate of no trusted authority", [&] { return failureOf(ClientRequest::get(secureUrl)); }, ErrorKind::certificate, 0},
        {"another certificate than the one the peer is known by", [&] { return failureOfKnownPeer(pinnedTo(QString(64, u'A'))); },
         ErrorKind::certificate, 0},
        {"a TLS handshake the server breaks off",
         [&] {
             // The server speaks plain HTTP; changing the scheme in its address makes the client
             // open a TLS handshake there, which the server then hangs up on. The peer client is
             // used because it does not check authorities, so the broken handshake alone decides
             // the kind.
             QString overTls = hangingUp.url(QStringLiteral("/x"));
             return failureOfKnownPeer(ClientRequest::get(overTls.replace(QStringLiteral("http:"), QStringLiteral("https:"))));
         },
         ErrorKind::certificate, 0},
        {"cancelled", [&] { return failureOf(ClientRequest::get(silent.url(QStringLiteral("/x"))), true); },
         ErrorKind::cancelled, 0},
        {"a body file that is not there", [&] { return failureOf(missingFile); }, ErrorKind::localFile, 0},
        {"an answer that is not JSON",
         [&] {
             const std::optional<ClientResult> page = sendAndWait(client, ClientRequest::get(refusing.url(QStringLiteral("/page"))));
             return page && page->ok() ? page->response().json().error() : Error{QStringLiteral("no page")};
         },
         ErrorKind::malformedAnswer, 0},
        {"a write to a closed file", [&] { return writeAllTo(-1, "x", written).value_or(Error{}); }, ErrorKind::localFile, 0},
        {"a write to a full disk",
         [&] {
             // On Linux, opening this device succeeds and a write to it fails with ENOSPC, which
             // gives a full disk without filling one. If it could not be opened, the descriptor
             // would be -1 and the kind that of the closed-file case above, so this case would
             // fail visibly.
             const int full = ::open("/dev/full", O_WRONLY);
             const Error error = writeAllTo(full, "x", written).value_or(Error{});
             if (full >= 0) ::close(full);
             return error;
         },
         ErrorKind::diskFull, 0},
    };
    // An Error made by value_or for a write that unexpectedly succeeded has no message, so the
    // last check catches it whatever its default kind is.
    for (const auto& c : cases) {
        const Error error = c.fail();
        EXPECT_EQ(error.kind, c.kind) << c.what << ": " << error.message.toStdString();
        EXPECT_EQ(error.httpStatus, c.httpStatus) << c.what;
        EXPECT_FALSE(error.message.isEmpty()) << c.what;
    }
    // The words stay what they were; only the decision moved to the kind.
    EXPECT_EQ(failureOf(ClientRequest::get(refusing.url(QStringLiteral("/x")))).message,
              QStringLiteral("the server answered with status 403 Verboten"));
    // The test for a status goes by the kind and the number: the German answer matches 403, while
    // an Error holding nothing but the English sentence with 403 in it does not.
    EXPECT_TRUE(failureOf(ClientRequest::get(refusing.url(QStringLiteral("/x")))).isHttpStatus(403));
    EXPECT_FALSE(Error{QStringLiteral("the server answered with status 403 Forbidden")}.isHttpStatus(403));
}

}  // namespace
}  // namespace qm
