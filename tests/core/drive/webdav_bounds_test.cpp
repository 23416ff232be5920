// A drive's server that goes quiet, trickles or never stops, against the drive client's bounds.
#include "webdav_test_support.h"

#include "core/drive/webdav_client.h"
#include "core/net/curl_engine.h"
#include "support/hostile_http_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Behaviour = test::HostileHttpServer::Behaviour;
using namespace std::chrono_literals;

// The drive's bounds, shortened: 2 s in all for a listing. The idle bound is past the total where
// the total is tried, since a silent server would meet whichever is shorter; it is 1 s for
// uploads and downloads, which have no total.
constexpr RequestBounds kShortDriveBounds{.connect = 2s, .idle = 30s, .total = 2s, .answer = kDriveBounds.answer};
constexpr RequestBounds kShortIdleDriveBounds{.connect = 2s, .idle = 1s, .total = 2s, .answer = kDriveBounds.answer};

WebDavClient shortBoundsClient(const QString& url, const RequestBounds& bounds = kShortDriveBounds) {
    return WebDavClient({QString(), url, QStringLiteral("u"), QStringLiteral("p")}, CurlEngine::create(QStringLiteral("dav-bounds")),
                        nullptr, bounds);
}

// Each operation against each kind of server, on an address of its own: it ends within the
// bounds with an error the drive page shows. A listing ends within the total; an upload or a
// download has no total and ends once no byte moves.
TEST(WebDavBounds, ListingsDownloadsAndUploadsEndAgainstAStalledServer) {
    QTemporaryDir local;
    const QString upload = local.filePath(QStringLiteral("up.bin"));
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16 << 20, 'u'));
    }
    test::HostileHttpServer silent(Behaviour::silent, QStringLiteral("127.0.0.95"));
    test::HostileHttpServer slow(Behaviour::slow, QStringLiteral("127.0.0.96"), "<?xml version=\"1.0\"?>", " ");
    test::HostileHttpServer endless(Behaviour::endless, QStringLiteral("127.0.0.97"), "", "x");
    struct Case {
        const char* what;
        const test::HostileHttpServer* server;
        QString expected;
        qint64 withinMs;
    };
    const std::vector<Case> listings{
        {"silent", &silent, QStringLiteral("within the limit of 2 s"), 6000},
        {"slow", &slow, QStringLiteral("within the limit of 2 s"), 6000},
        {"endless", &endless, QStringLiteral("within the limit of 2 s"), 6000},
    };
    for (const Case& c : listings) {
        ASSERT_TRUE(c.server->listening()) << c.what;
        const WebDavClient dav = shortBoundsClient(c.server->url(QStringLiteral("/dav/")));
        QElapsedTimer clock;
        clock.start();
        const auto listed = test::awaitAnswer<Result<std::vector<WebDavEntry>>>(
            [&](QObject* r, auto done) { dav.readDir(QStringLiteral("/"), r, std::move(done)); }, 20000);
        ASSERT_TRUE(listed.has_value()) << c.what << ": no end";
        EXPECT_LT(clock.elapsed(), c.withinMs) << c.what;
        ASSERT_FALSE(listed->ok()) << c.what;
        // An endless listing is cut by its cap or its total, whichever comes first.
        if (c.server != &endless) {
            EXPECT_TRUE(listed->error().message.contains(c.expected)) << c.what << ": " << listed->error().message.toStdString();
        }
    }

    // A download has no total either: it ends once no byte moves, and an answer that goes on
    // past the listed size ends there, naming the file.
    const struct {
        Case c;
        qint64 listed;
    } downloads[] = {
        {{"silent", &silent, QStringLiteral("no data moved to or from 127.0.0.95"), 10000}, 1 << 20},
        {{"slow", &slow, QStringLiteral("no data moved to or from 127.0.0.96"), 10000}, 1 << 20},
        {{"endless", &endless, QStringLiteral("/f.bin is longer than the 5 bytes the drive listed"), 6000}, 5},
    };
    const qint64 endlessBefore = endless.bodyBytesWritten();
    for (const auto& [c, listed] : downloads) {
        const WebDavClient dav = shortBoundsClient(c.server->url(QStringLiteral("/dav/")), kShortIdleDriveBounds);
        QElapsedTimer clock;
        clock.start();
        const auto downloaded = test::awaitAnswer<Status>(
            [&](QObject* r, auto done) {
                dav.download(QStringLiteral("/f.bin"), local.filePath(QStringLiteral("f.bin")), listed, nullptr, r, {}, std::move(done));
            },
            20000);
        ASSERT_TRUE(downloaded.has_value()) << c.what << ": no end";
        EXPECT_LT(clock.elapsed(), c.withinMs) << c.what;
        ASSERT_FALSE(downloaded->ok()) << c.what;
        EXPECT_TRUE(downloaded->error().message.contains(c.expected)) << c.what << ": " << downloaded->error().message.toStdString();
    }
    EXPECT_LT(endless.bodyBytesWritten() - endlessBefore, 8 << 20) << "the endless answer was read on";

    // An upload runs past the total while its bytes flow; one the server stops reading ends. The
    // scheme is asked for first, which a silent server lets run to the total.
    const WebDavClient deaf = shortBoundsClient(silent.url(QStringLiteral("/dav/")), kShortIdleDriveBounds);
    QElapsedTimer clock;
    clock.start();
    const auto uploaded = test::awaitAnswer<Status>(
        [&](QObject* r, auto done) { deaf.upload(upload, QStringLiteral("/up.bin"), nullptr, r, {}, std::move(done)); }, 20000);
    ASSERT_TRUE(uploaded.has_value()) << "no end";
    ASSERT_FALSE(uploaded->ok());
    EXPECT_TRUE(uploaded->error().message.contains(QStringLiteral("no data moved to or from 127.0.0.95")))
        << uploaded->error().message.toStdString();
    EXPECT_LT(clock.elapsed(), 13000);
}

}  // namespace
}  // namespace qm
