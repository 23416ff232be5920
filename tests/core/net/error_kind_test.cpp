#include "core/net/file_write.h"
#include "core/net/http_client.h"
#include "support/event_loop.h"
#include "support/free_port.h"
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
    std::optional<ClientResult> sendAndWait(ClientRequest request, bool cancelAtOnce = false) {
        QObject receiver;
        std::optional<ClientResult> result;
        const HttpCall call = client.send(std::move(request), &receiver, [&](const ClientResult& r) { result = r; });
        if (cancelAtOnce) call.cancel();
        test::processEventsUntil([&] { return result.has_value(); }, 30000);
        return result;
    }

    Error failureOf(ClientRequest request, bool cancelAtOnce = false) {
        const std::optional<ClientResult> result = sendAndWait(std::move(request), cancelAtOnce);
        if (!result) return Error{QStringLiteral("no result")};
        if (result->ok()) return Error{QStringLiteral("succeeded")};
        return result->failure().error();
    }

    QTemporaryDir folder;
    std::shared_ptr<CurlEngine> engine = CurlEngine::create(QStringLiteral("kinds"));
    RequestBounds bounds = [] {
        RequestBounds b = test::kTestClientBounds;
        b.total = TimeLimit(std::chrono::milliseconds(1500));
        return b;
    }();
    HttpClient client{HttpClientConfig{.name = QStringLiteral("kinds"), .bounds = bounds}, engine};
};

TEST_F(ErrorKindTest, EachSourceSetsTheKindOfItsFailure) {
    TestHttpServer refusing({}, [](const TestHttpServer::Request& r) {
        if (r.target == "/page") return TestHttpServer::Response{200, "text/html", "<html></html>"};
        return TestHttpServer::Response{403, "text/plain", "", {}, "Verboten"};
    });
    TestHttpServer silent({QHostAddress(QStringLiteral("127.0.0.1")), std::nullopt, /*silent=*/true});
    ASSERT_TRUE(refusing.listening() && silent.listening());
    const quint16 unused = test::freePort();
    ASSERT_NE(unused, 0);

    ClientRequest missingFile = ClientRequest::post(refusing.url(QStringLiteral("/up")));
    missingFile.body = FileBody{folder.filePath(QStringLiteral("not-there.bin"))};
    std::uint64_t written = 0;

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
        {"cancelled", [&] { return failureOf(ClientRequest::get(silent.url(QStringLiteral("/x"))), true); },
         ErrorKind::cancelled, 0},
        {"a body file that is not there", [&] { return failureOf(missingFile); }, ErrorKind::localFile, 0},
        {"an answer that is not JSON",
         [&] {
             const std::optional<ClientResult> page = sendAndWait(ClientRequest::get(refusing.url(QStringLiteral("/page"))));
             return page && page->ok() ? page->response().json().error() : Error{QStringLiteral("no page")};
         },
         ErrorKind::malformedAnswer, 0},
        {"a write to a closed file", [&] { return writeAllTo(-1, "x", written).value_or(Error{}); }, ErrorKind::localFile, 0},
        {"a write to a full disk",
         [&] {
             const int full = ::open("/dev/full", O_WRONLY);
             const Error error = writeAllTo(full, "x", written).value_or(Error{});
             if (full >= 0) ::close(full);
             return error;
         },
         ErrorKind::diskFull, 0},
    };
    for (const auto& c : cases) {
        const Error error = c.fail();
        EXPECT_EQ(error.kind, c.kind) << c.what << ": " << error.message.toStdString();
        EXPECT_EQ(error.httpStatus, c.httpStatus) << c.what;
        EXPECT_FALSE(error.message.isEmpty()) << c.what;
    }
    // The words stay what they were; only the decision moved to the kind.
    EXPECT_EQ(failureOf(ClientRequest::get(refusing.url(QStringLiteral("/x")))).message,
              QStringLiteral("the server answered with status 403 Verboten"));
    EXPECT_TRUE(failureOf(ClientRequest::get(refusing.url(QStringLiteral("/x")))).isHttpStatus(403));
    EXPECT_FALSE(Error{QStringLiteral("the server answered with status 403 Forbidden")}.isHttpStatus(403));
}

}  // namespace
}  // namespace qm
