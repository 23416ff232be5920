#include "webdav_test_support.h"

#include "core/drive/webdav_client.h"
#include "core/drive/webdav_listing.h"
#include "core/foundation/logger.h"
#include "core/net/curl_engine.h"
#include "support/event_loop.h"
#include "support/held_decode_pool.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace qm {
namespace {

using Listing = Result<std::vector<WebDavEntry>>;

QByteArray responseXml(const QByteArray& href, const QByteArray& modified) {
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:resourcetype/>"
           "<D:getcontentlength>5</D:getcontentlength><D:getlastmodified>" + modified +
           "</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

QByteArray multistatus(const QByteArray& responses) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\">" +
           responseXml("/dav/", "Sun, 06 Nov 1994 08:49:37 GMT") + responses + "</D:multistatus>";
}

Listing list(const WebDavClient& dav, const QString& path = QStringLiteral("/")) {
    const std::optional<Listing> listed = test::awaitAnswer<Listing>(
        [&](QObject* r, std::function<void(Listing)> done) { dav.readDir(path, r, std::move(done)); }, 60000);
    return listed ? *listed : Listing(Error{QStringLiteral("no answer in time")});
}

WebDavClient clientOf(const QString& url) {
    return WebDavClient({QString(), url, QStringLiteral("u"), QStringLiteral("p")}, CurlEngine::create(QStringLiteral("listing-test")));
}

TEST(WebDavListing, EveryHttpDateFormGivesTheModificationTime) {
    const QByteArray listing = multistatus(responseXml("/dav/imf.txt", "Sun, 06 Nov 1994 08:49:37 GMT") +
                                           responseXml("/dav/rfc850.txt", "Sunday, 06-Nov-94 08:49:37 GMT") +
                                           responseXml("/dav/asctime.txt", "Sun Nov  6 08:49:37 1994") +
                                           responseXml("/dav/unreadable.txt", "1994-11-06T08:49:37Z"));
    const Listing parsed = parseFolderListing(listing, QStringLiteral("http://127.0.0.1/dav/"));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message.toStdString();
    ASSERT_EQ(parsed->size(), 4u);
    const QDateTime expected = QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC).toLocalTime();
    for (std::size_t i = 0; i < 3; ++i) {
        const WebDavEntry& entry = (*parsed)[i];
        EXPECT_EQ(entry.modified, expected) << entry.name.toStdString();
        if (entry.modified) {
            EXPECT_EQ(entry.modified->timeSpec(), Qt::LocalTime) << entry.name.toStdString();
        }
    }
    EXPECT_EQ(parsed->back().modified, std::nullopt) << "a date in no HTTP form is absent";
}

QByteArray typedResponseXml(const QByteArray& href, bool collection) {
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:resourcetype>" +
           (collection ? "<D:collection/>" : "") + "</D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
           "</D:propstat></D:response>";
}

// The resource type says what an entry is; its address only where it lies and what it is called.
TEST(WebDavListing, AnEntryIsAFolderByItsTypeWhateverItsAddressEndsIn) {
    struct Case {
        QByteArray href;
        bool collection;
        QString path;
        QString name;
    };
    const std::vector<Case> cases{
        {"/dav/file.txt", false, QStringLiteral("/file.txt"), QStringLiteral("file.txt")},
        {"/dav/listed-as-folder/", false, QStringLiteral("/listed-as-folder"), QStringLiteral("listed-as-folder")},
        {"/dav/folder/", true, QStringLiteral("/folder/"), QStringLiteral("folder")},
        {"/dav/no-slash", true, QStringLiteral("/no-slash/"), QStringLiteral("no-slash")},
        {"//dav//double//", false, QStringLiteral("/double"), QStringLiteral("double")},
        {"http://127.0.0.1/dav/Caf%C3%A9/", true, QStringLiteral("/Caf\u00e9/"), QStringLiteral("Caf\u00e9")},
    };
    QByteArray responses;
    for (const Case& c : cases) responses += typedResponseXml(c.href, c.collection);
    const Listing parsed = parseFolderListing(multistatus(responses), QStringLiteral("http://127.0.0.1/dav/"));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message.toStdString();
    ASSERT_EQ(parsed->size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const WebDavEntry& entry = (*parsed)[i];
        EXPECT_EQ(entry.path, cases[i].path) << cases[i].href.toStdString();
        EXPECT_EQ(entry.isDir, cases[i].collection) << cases[i].href.toStdString();
        EXPECT_EQ(entry.name, cases[i].name) << cases[i].href.toStdString();
    }
}

// Answers every request with a 207 that never ends, counting what it wrote.
class EndlessListingServer : public QObject {
public:
    explicit EndlessListingServer(const QHostAddress& address) {
        server_.listen(address, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answering").toBool()) return;
                    socket->setProperty("answering", true);
                    socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n\r\n"
                                  "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">");
                    more(socket);
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { more(socket); });
            }
        });
    }

    QString url() const { return QStringLiteral("http://%1:%2/dav/").arg(server_.serverAddress().toString()).arg(server_.serverPort()); }
    qint64 written() const { return written_; }

private:
    void more(QTcpSocket* socket) {
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0) return;
        const QByteArray piece = responseXml("/dav/again.txt", "Sun, 06 Nov 1994 08:49:37 GMT").repeated(2048);
        written_ += socket->write(piece);
    }

    QTcpServer server_;
    qint64 written_ = 0;
};

TEST(WebDavListing, AListingOverTheLimitIsRefusedWithAnErrorNamingIt) {
    EXPECT_TRUE(listingTooLargeText().contains(QStringLiteral("64 MiB"))) << listingTooLargeText().toStdString();

    const QByteArray overLimit = multistatus(QByteArray(kMaxListingBytes, ' '));
    test::TestHttpServer whole(test::serverAt(QStringLiteral("127.0.0.71")), [&](const auto&) {
        return std::optional(test::TestHttpServer::Response{207, "application/xml", overLimit});
    });
    ASSERT_TRUE(whole.listening());
    const Listing refused = list(clientOf(whole.url(QStringLiteral("/dav/"))));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, listingTooLargeText());

    // One that never ends is cut at the limit.
    EndlessListingServer endless(QHostAddress(QStringLiteral("127.0.0.72")));
    const Listing cut = list(clientOf(endless.url()));
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message, listingTooLargeText());
    EXPECT_LT(endless.written(), kMaxListingBytes + 32 * 1024 * 1024) << "read past the limit";
}

// A log listener that keeps which thread said what.
class ThreadsOfLogLines {
public:
    ThreadsOfLogLines() {
        Logger::setRootListener([this](const LogRecord& record) {
            const std::lock_guard lock(mutex_);
            lines_.emplace_back(record.message, QThread::currentThread());
        });
    }
    ~ThreadsOfLogLines() { Logger::setRootListener({}); }

    std::vector<QThread*> threadsOf(const QString& start) const {
        const std::lock_guard lock(mutex_);
        std::vector<QThread*> threads;
        for (const auto& [message, thread] : lines_)
            if (message.startsWith(start)) threads.push_back(thread);
        return threads;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QString, QThread*>> lines_;
};

TEST(WebDavListing, TheListingIsReadOffTheThreadThatAskedForIt) {
    // An entry with an unsafe name is left out with a log line, said by the thread that reads.
    const QByteArray listing = multistatus(responseXml("/dav/fine.txt", "Sun, 06 Nov 1994 08:49:37 GMT") +
                                           responseXml("/dav/..%5Cevil", "Sun, 06 Nov 1994 08:49:37 GMT"));
    test::TestHttpServer server(test::serverAt(QStringLiteral("127.0.0.73")), [&](const auto&) {
        return std::optional(test::TestHttpServer::Response{207, "application/xml", listing});
    });
    ASSERT_TRUE(server.listening());
    const WebDavClient dav = clientOf(server.url(QStringLiteral("/dav/")));
    const ThreadsOfLogLines log;

    // Every reading thread held: the answer comes, waits for one, and this thread serves its events meanwhile.
    test::HeldDecodePool readers;
    ASSERT_TRUE(readers.holding());
    QObject receiver;
    std::optional<Listing> answer;
    dav.readDir(QStringLiteral("/"), &receiver, [&](Listing listed) { answer = std::move(listed); });
    ASSERT_TRUE(test::processEventsUntil([&] { return !server.requests().empty(); }));
    EXPECT_TRUE(test::applicationThreadServes());
    test::processEventsUntil([] { return false; }, 1000);
    EXPECT_FALSE(answer.has_value()) << "read on this thread while every reader was held";
    EXPECT_TRUE(log.threadsOf(QStringLiteral("left out a listed entry")).empty());

    readers.release();
    ASSERT_TRUE(test::processEventsUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->ok()) << answer->error().message.toStdString();
    ASSERT_EQ((*answer)->size(), 1u);
    EXPECT_EQ((*answer)->front().name, QStringLiteral("fine.txt"));
    const std::vector<QThread*> readBy = log.threadsOf(QStringLiteral("left out a listed entry"));
    ASSERT_EQ(readBy.size(), 1u);
    EXPECT_NE(readBy.front(), QThread::currentThread());
}

}  // namespace
}  // namespace qm
