/*
 * Tests the WebDAV client's requests, its answers and what it leaves on the server. The fixture
 * tests run against one real Apache server, whose locations stand for different kinds of drive,
 * and check files on its disk. The others script an HTTP server to give answers a real one seldom
 * gives, and compare the exact requests it saw. Client calls are asynchronous: they answer through
 * a callback tied to a receiver object, and awaitAnswer turns that into a value or nothing after a
 * timeout. What a client learns about authentication goes into an AuthSchemeMemory that later
 * clients can share.
 */
#include "support/apache_dav.h"
#include "webdav_test_support.h"

#include "core/drive/auth_scheme_memory.h"
#include "core/drive/webdav_client.h"
#include "core/drive/webdav_multistatus.h"
#include "core/drive/webdav_redirect.h"
#include "core/net/curl_engine.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace qm {
namespace {

using test::ApacheDav;
using test::awaitAnswer;

using Listing = Result<std::vector<WebDavEntry>>;

// The server lives for the whole suite, while the engine, the scheme memory and the local
// directory are new for each test. Learned schemes do not carry over, but files on the server do,
// so each test uses remote names of its own.
class WebDavClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new ApacheDav(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // A fatal failure here keeps the test body from running, so a server that did not start is
    // reported with its own reason rather than as a failed request.
    void SetUp() override {
        ASSERT_TRUE(server_->running()) << server_->failure().toStdString();
        ASSERT_TRUE(local_.isValid());
    }

    // The location picks the server's behaviour, such as "digest", "basic" or "slow". The id is
    // the key under which the scheme is looked up in memory_, so tests that ask about the scheme
    // pass one.
    WebDavClient client(const QString& location, const QString& id = QString(), const QString& password = QString::fromUtf8(ApacheDav::kPassword)) {
        return WebDavClient({id, server_->url(location), QString::fromLatin1(ApacheDav::kUser), password}, engine_,
                            &memory_);
    }

    // Turns a missing answer into an ordinary error, so callers handle a single kind of result. A
    // test that wants one particular failure has to look at the message, since a timeout is not ok
    // either.
    static Status await(const std::function<void(QObject*, std::function<void(Status)>)>& start, int timeoutMs = 30000) {
        const std::optional<Status> status = awaitAnswer<Status>(start, timeoutMs);
        return status ? *status : Status(Error{QStringLiteral("no answer in time")});
    }

    static Listing list(const WebDavClient& dav, const QString& path) {
        const std::optional<Listing> listed = awaitAnswer<Listing>(
            [&](QObject* r, std::function<void(Listing)> done) { dav.readDir(path, r, std::move(done)); });
        return listed ? *listed : Listing(Error{QStringLiteral("no answer in time")});
    }

    // The code -9 for a timeout differs from the 0 and -1 the tests expect, so a check that never
    // answers cannot pass for either.
    static PanResp online(const WebDavClient& dav) {
        return awaitAnswer<PanResp>([&](QObject* r, std::function<void(PanResp)> done) { dav.isOnline(r, std::move(done)); })
            .value_or(PanResp{-9, QStringLiteral("no answer in time"), false});
    }

    // The file is closed, and so flushed, when QFile goes out of scope, before the caller hands
    // the path to an upload. A second call with the same name replaces the content.
    QString localFile(const QString& name, const QByteArray& content) {
        const QString path = local_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Maps a drive path to the server's disk, so results can be checked without going through the
    // client under test.
    QString served(const QString& path) const { return server_->dataPath() + path; }

    static ApacheDav* server_;
    std::shared_ptr<CurlEngine> engine_ = CurlEngine::create(QStringLiteral("webdav-test"));
    AuthSchemeMemory memory_;
    QTemporaryDir local_;
};

ApacheDav* WebDavClientTest::server_ = nullptr;

TEST_F(WebDavClientTest, ConnectionCheckLearnsTheSchemeTheServerAskedFor) {
    const struct {
        const char* location;
        // Empty for a location that asks for no credentials: the check succeeds there, and nothing
        // is remembered.
        std::optional<HttpAuth::Scheme> scheme;
    } cases[] = {{"digest", HttpAuth::Scheme::digest}, {"basic", HttpAuth::Scheme::basic}, {"open", std::nullopt}};
    for (const auto& c : cases) {
        const QString id = QStringLiteral("drive-") + QString::fromLatin1(c.location);
        const PanResp answer = online(client(QString::fromLatin1(c.location), id));
        EXPECT_EQ(answer, (PanResp{0, QStringLiteral("连接成功"), false})) << c.location;
        EXPECT_EQ(memory_.schemeOf(id), c.scheme) << c.location;
        // An empty scheme compares unequal to basic, so "open" expects false here, as "digest"
        // does.
        EXPECT_EQ(memory_.isBasicAuth(id), c.scheme == HttpAuth::Scheme::basic) << c.location;
        // A later client of the drive starts with what was learned and still gets in.
        EXPECT_EQ(online(client(QString::fromLatin1(c.location), id)).code, 0) << c.location;
    }
}

// Covers a server that refuses the credentials and one that cannot be reached. Both answer -1 with
// the same prefix, and neither leaves a scheme behind, although the first server did name one in
// its challenge.
TEST_F(WebDavClientTest, FailedChecksAnswerTheErrorAndRememberNothing) {
    const PanResp wrongPassword = online(client(QStringLiteral("digest"), QStringLiteral("wrong"), QStringLiteral("nope")));
    EXPECT_EQ(wrongPassword.code, -1);
    EXPECT_TRUE(wrongPassword.msg.startsWith(QStringLiteral("Connection error: "))) << wrongPassword.msg.toStdString();
    EXPECT_TRUE(wrongPassword.msg.contains(QStringLiteral("401"))) << wrongPassword.msg.toStdString();
    EXPECT_EQ(memory_.schemeOf(QStringLiteral("wrong")), std::nullopt);

    // Listening on port 0 lets the system choose a free port. Closing the socket again leaves a
    // port nobody listens on, so the connection is refused at once instead of running into a
    // timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const WebDavClient unreachable({QStringLiteral("gone"), QStringLiteral("http://127.0.0.1:%1/").arg(port),
                                    QStringLiteral("u"), QStringLiteral("p")},
                                   engine_, &memory_);
    const PanResp refused = online(unreachable);
    EXPECT_EQ(refused.code, -1);
    EXPECT_TRUE(refused.msg.startsWith(QStringLiteral("Connection error: "))) << refused.msg.toStdString();
    // Something must follow the prefix, or the user would see an error without a reason. The
    // wording itself is left open because it comes from the network layer.
    EXPECT_GT(refused.msg.size(), QStringLiteral("Connection error: ").size());
    EXPECT_EQ(memory_.schemeOf(QStringLiteral("gone")), std::nullopt);
}

// Runs making, uploading, listing, moving and deleting in one sequence under each scheme. The
// names contain a space, "ü", "#", "?", "&" and "%", which have to be encoded in a request address
// and decoded again in a listing.
TEST_F(WebDavClientTest, FolderOperationsUnderBothSchemes) {
    for (const char* location : {"digest", "basic"}) {
        SCOPED_TRACE(location);
        const WebDavClient dav = client(QString::fromLatin1(location));
        // The scheme is part of the name, so the second round does not meet folders of the first.
        const QString top = QStringLiteral("/ops-") + QString::fromLatin1(location) + QStringLiteral(" ü");
        const QString deep = top + QStringLiteral("/b #1/c?");
        ASSERT_TRUE(await([&](QObject* r, auto done) { dav.mkdirAll(deep, r, done); }).ok());
        EXPECT_TRUE(QFileInfo(served(deep)).isDir());
        EXPECT_TRUE(await([&](QObject* r, auto done) { dav.mkdirAll(deep, r, done); }).ok()) << "exists already";

        const QString file = deep + QStringLiteral("/a b&c%.txt");
        ASSERT_TRUE(await([&](QObject* r, auto done) {
                        dav.upload(localFile(QStringLiteral("up.txt"), "hello"), file, nullptr, r, {}, done);
                    }).ok());
        const Listing listed = list(dav, deep);
        ASSERT_TRUE(listed.ok()) << listed.error().message.toStdString();
        // The folder that was listed is not among its own entries, so the uploaded file is the one
        // row.
        ASSERT_EQ(listed->size(), 1u);
        const WebDavEntry& entry = listed->front();
        EXPECT_EQ(entry.name, QStringLiteral("a b&c%.txt"));
        // The path is decoded and counted from the client's location, so it can be passed straight
        // back to the client, as the move below does.
        EXPECT_EQ(entry.path, file);
        EXPECT_FALSE(entry.isDir);
        EXPECT_EQ(entry.size, 5);
        EXPECT_EQ(entry.contentType, QStringLiteral("text/plain"));
        EXPECT_TRUE(entry.modified.has_value());

        const Listing topListing = list(dav, top);
        ASSERT_TRUE(topListing.ok());
        ASSERT_EQ(topListing->size(), 1u);
        EXPECT_TRUE(topListing->front().isDir);
        // A folder's path ends with a slash, and its name does not.
        EXPECT_EQ(topListing->front().path, top + QStringLiteral("/b #1/"));
        EXPECT_EQ(topListing->front().name, QStringLiteral("b #1"));

        // A move never replaces what is at its target.
        ASSERT_TRUE(await([&](QObject* r, auto done) { dav.mkdirAll(top + QStringLiteral("/new/deeper"), r, done); }).ok());
        const QString moved = top + QStringLiteral("/new/deeper/renamed ü.txt");
        const Status movedStatus = await([&](QObject* r, auto done) { dav.move(entry.path, moved, r, done); });
        ASSERT_TRUE(movedStatus.ok()) << movedStatus.error().message.toStdString();
        EXPECT_TRUE(QFile::exists(served(moved)));
        EXPECT_FALSE(QFile::exists(served(file)));
        ASSERT_TRUE(await([&](QObject* r, auto done) {
                        dav.upload(localFile(QStringLiteral("other.txt"), "other"), file, nullptr, r, {}, done);
                    }).ok());
        // The source is a new file with the content "other", so the read below tells whether the
        // target was replaced: it must still say "hello".
        const Status clash = await([&](QObject* r, auto done) { dav.move(file, moved, r, done); });
        EXPECT_FALSE(clash.ok());
        EXPECT_TRUE(clash.error().message.contains(QStringLiteral("Precondition Failed"))) << clash.error().message.toStdString();
        QFile kept(served(moved));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "hello");

        // A folder goes with everything in it; one that is gone counts as deleted.
        ASSERT_TRUE(await([&](QObject* r, auto done) { dav.remove(top, r, done); }).ok());
        EXPECT_FALSE(QFileInfo::exists(served(top)));
        EXPECT_TRUE(await([&](QObject* r, auto done) { dav.remove(top, r, done); }).ok());
        // Unlike a delete, listing a folder that is gone is an error.
        EXPECT_FALSE(list(dav, top).ok());
    }
}

// A backslash is an ordinary character in a name on this server's disk but a folder separator on
// Windows, where such a name could lead a download out of its folder. Those entries are dropped,
// and the rest of the listing still succeeds.
TEST_F(WebDavClientTest, ListingLeavesOutEntriesWithUnsafeNames) {
    const WebDavClient dav = client(QStringLiteral("basic"));
    for (const char* name : {"fine.txt", "back\\slash.txt", "..\\..\\evil"})
        ASSERT_TRUE(server_->serve(QStringLiteral("/unsafe/") + QString::fromLatin1(name), "x"));
    const Listing listed = list(dav, QStringLiteral("/unsafe/"));
    ASSERT_TRUE(listed.ok()) << listed.error().message.toStdString();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().name, QStringLiteral("fine.txt"));

    // The first ".." cancels "unsafe" and the second climbs above the drive's root, so the file
    // would land beside the data directory. The upload must fail, and nothing may appear there.
    const Status refused = await([&](QObject* r, auto done) {
        dav.upload(localFile(QStringLiteral("x"), "x"), QStringLiteral("/unsafe/../../x"), nullptr, r, {}, done);
    });
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(QFile::exists(server_->dataPath() + QStringLiteral("/../x")));
}

TEST_F(WebDavClientTest, LargeFilesTravelByteIdenticalWithProgress) {
    QByteArray content(50 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a mismatch can be repeated.
    std::mt19937 random(7);
    for (char& byte : content) byte = static_cast<char>(random());
    const QString source = localFile(QStringLiteral("big.bin"), content);
    const WebDavClient dav = client(QStringLiteral("digest"));

    qint64 lastSent = 0;
    qint64 sendTotal = 0;
    ASSERT_TRUE(await([&](QObject* r, auto done) {
                    dav.upload(source, QStringLiteral("/big.bin"), nullptr, r,
                               [&](qint64 sent, qint64 total) {
                                   // The count of sent bytes may not fall back, as it would if the
                                   // body were started again after an authentication challenge.
                                   EXPECT_GE(sent, lastSent);
                                   lastSent = sent;
                                   sendTotal = total;
                               },
                               done);
                }, 120000).ok());
    EXPECT_EQ(sendTotal, content.size());
    // The last report has to reach the full size, so a progress display ends at its total.
    EXPECT_EQ(lastSent, content.size());
    QFile uploaded(served(QStringLiteral("/big.bin")));
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 50 MiB arrays on a mismatch.
    EXPECT_TRUE(uploaded.readAll() == content);

    // Neither "sub" nor "sub/dir" exists yet, so the download has to make the target's folders
    // itself.
    const QString target = local_.filePath(QStringLiteral("sub/dir/big copy.bin"));
    qint64 lastReceived = 0;
    qint64 receiveTotal = 0;
    ASSERT_TRUE(await([&](QObject* r, auto done) {
                    dav.download(QStringLiteral("/big.bin"), target, content.size(), nullptr, r,
                                 [&](qint64 received, qint64 total) {
                                     lastReceived = received;
                                     receiveTotal = total;
                                 },
                                 done);
                }, 120000).ok());
    // The total reported here agrees with the size passed to the download.
    EXPECT_EQ(receiveTotal, content.size());
    EXPECT_EQ(lastReceived, content.size());
    QFile downloaded(target);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(downloaded.readAll() == content);
}

// A Digest server is asked without the body first, so each upload's body crosses once: from a
// client that learns the scheme with its upload, and from one built with the scheme remembered.
TEST_F(WebDavClientTest, DigestUploadsSendTheirBodyOnce) {
    // Large enough that a second body stands far above the bytes of headers and challenges.
    constexpr qint64 kSize = 8 * 1024 * 1024;
    const QString source = localFile(QStringLiteral("digest.bin"), QByteArray(kSize, 'd'));
    const QString drive = QStringLiteral("digest-drive");
    const struct {
        const char* what;
        QString remote;
    } cases[] = {{"scheme learned on the way", QStringLiteral("/digest once.bin")},
                 {"scheme remembered", QStringLiteral("/digest again.bin")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log runs on for the whole suite, so the position is noted and only later requests
        // are counted.
        const qsizetype before = server_->accessLog().size();
        // The client is new in each round and shares only memory_ and the drive's id with the last
        // one. The first round finds nothing remembered, the second finds digest.
        const WebDavClient dav = client(QStringLiteral("digest"), drive);
        const Status sent = await([&](QObject* r, auto done) { dav.upload(source, c.remote, nullptr, r, {}, done); }, 60000);
        ASSERT_TRUE(sent.ok()) << sent.error().message.toStdString();
        EXPECT_EQ(QFileInfo(served(c.remote)).size(), kSize);
        qint64 bytesIn = 0;
        const QList<ApacheDav::Logged> logged = server_->accessLog().mid(before);
        for (const ApacheDav::Logged& request : logged) bytesIn += request.bytesIn;
        // The limit is 8,472,494 bytes, which leaves 83,886 above the 8,388,608 of the body for
        // everything else. A body sent twice would come to over 16 million.
        EXPECT_LT(bytesIn, kSize * 101 / 100) << logged.size() << " requests";
    }
    EXPECT_EQ(memory_.schemeOf(drive), HttpAuth::Scheme::digest);
}

// A download has no total time: one that runs past it while its bytes flow ends whole.
TEST_F(WebDavClientTest, DownloadsRunPastTheTotalWhileBytesFlow) {
    const QByteArray content(192 * 1024, 's');
    ASSERT_TRUE(server_->serve(QStringLiteral("/long.bin"), content));
    using namespace std::chrono_literals;
    // The total is shorter than the download takes and the idle bound longer than any pause
    // expected, so the transfer passes only if the total is not applied to it.
    const RequestBounds bounds{.connect = 2s, .idle = 5s, .total = 1s, .answer = kDriveBounds.answer};
    const WebDavClient dav({QString(), server_->url(QStringLiteral("slow")), QString::fromLatin1(ApacheDav::kUser),
                            QString::fromUtf8(ApacheDav::kPassword)},
                           engine_, nullptr, bounds);
    const QString target = local_.filePath(QStringLiteral("long.bin"));
    QElapsedTimer clock;
    clock.start();
    const Status fetched = await([&](QObject* r, auto done) {
        dav.download(QStringLiteral("/long.bin"), target, content.size(), nullptr, r, {}, done);
    });
    ASSERT_TRUE(fetched.ok()) << fetched.error().message.toStdString();
    // Shows that the download did outlast the 1 s total; a quicker one would prove nothing.
    EXPECT_GT(clock.elapsed(), 1000);
    QFile got(target);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    // The whole content is compared, since a transfer cut at the total would leave just the
    // beginning.
    EXPECT_TRUE(got.readAll() == content);
}

TEST_F(WebDavClientTest, CancelledDownloadFailsWithTheCancelText) {
    ASSERT_TRUE(server_->serve(QStringLiteral("/slow.bin"), QByteArray(2 * 1024 * 1024, 'x')));
    const WebDavClient dav = client(QStringLiteral("slow"));
    // The token is shared: the download holds it while the progress callback cancels it.
    auto cancel = std::make_shared<WebDavCancelToken>();
    bool progressed = false;
    const Status status = await([&](QObject* r, auto done) {
        dav.download(QStringLiteral("/slow.bin"), local_.filePath(QStringLiteral("slow.bin")), std::nullopt, cancel, r,
                     [&](qint64, qint64) {
                         // Cancelling from the progress callback makes sure bytes are already
                         // flowing, so this tests stopping a running transfer and not one that
                         // never began. The slow location keeps the file from being finished
                         // first.
                         progressed = true;
                         cancel->cancel();
                     },
                     done);
    });
    EXPECT_TRUE(progressed);
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().message.contains(QString::fromLatin1(kRequestCancelledText)))
        << status.error().message.toStdString();
}

TEST_F(WebDavClientTest, RefusalsCarryTheServersReasonPhrase) {
    // The server's own words have to reach the message, because they tell the user why the drive
    // refuses: one location does not allow the method, the other forbids writing.
    const struct {
        const char* location;
        const char* phrase;
    } cases[] = {{"nodav", "Method Not Allowed"}, {"readonly", "Forbidden"}};
    for (const auto& c : cases) {
        const WebDavClient dav = client(QString::fromLatin1(c.location));
        const Status status = await([&](QObject* r, auto done) {
            dav.upload(localFile(QStringLiteral("refused.txt"), "x"), QStringLiteral("/refused.txt"), nullptr, r, {}, done);
        });
        ASSERT_FALSE(status.ok()) << c.location;
        EXPECT_TRUE(status.error().message.contains(QString::fromLatin1(c.phrase))) << status.error().message.toStdString();
    }
}

// The first redirect stays on the server and the download ends with the file's content. The second
// names another host and must fail, with an error that tells where the server wanted to send the
// request.
TEST_F(WebDavClientTest, RedirectsAreFollowedWithinTheSameServerOnly) {
    ASSERT_TRUE(server_->serve(QStringLiteral("/redirected.txt"), "moved here"));
    const QString target = local_.filePath(QStringLiteral("redirected.txt"));
    const Status followed = await([&](QObject* r, auto done) {
        client(QStringLiteral("moved")).download(QStringLiteral("/redirected.txt"), target, std::nullopt, nullptr, r, {}, done);
    });
    ASSERT_TRUE(followed.ok()) << followed.error().message.toStdString();
    QFile got(target);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), "moved here");

    const Status refused = await([&](QObject* r, auto done) {
        client(QStringLiteral("away")).download(QStringLiteral("/redirected.txt"), local_.filePath(QStringLiteral("away.txt")),
                                                std::nullopt, nullptr, r, {}, done);
    });
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("another server"))) << refused.error().message.toStdString();
    // The address carries this server's own port, so a different host name is enough to count as
    // another server.
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("http://localhost:%1/basic/redirected.txt").arg(server_->port())))
        << refused.error().message.toStdString();
}

// A folder listed behind a redirect shows what is in it: its addresses name the folder that answered.
TEST_F(WebDavClientTest, AFolderBehindARedirectListsItsFiles) {
    ASSERT_TRUE(server_->serve(QStringLiteral("/behind/a.txt"), "a"));
    // An empty folder beside the file shows that both kinds of entry get their paths translated.
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/behind/inner")));
    for (const char* location : {"moved", "permanent"}) {
        SCOPED_TRACE(location);
        const Listing listed = list(client(QString::fromLatin1(location)), QStringLiteral("/behind/"));
        ASSERT_TRUE(listed.ok()) << listed.error().message.toStdString();
        QStringList paths;
        for (const WebDavEntry& entry : *listed) paths.append(entry.path);
        // The order of a listing is up to the server, so the paths are sorted before they are
        // compared.
        paths.sort();
        // The paths start at the client's location even though the answer came from another one,
        // and the folder itself is left out.
        EXPECT_EQ(paths, QStringList({QStringLiteral("/behind/a.txt"), QStringLiteral("/behind/inner/")}));
    }
}

// A redirect is followed for 301, 302, 307 and 308 when it keeps the host and either keeps scheme
// and port or goes from HTTP to HTTPS, where the port may change. HTTPS to HTTP is refused.
// Relative targets resolve against the requested address: "../../dav/sub/" from "/tmpdav/sub/"
// gives "/dav/sub/". Host names ignore case, and an explicit 443 is the same as none under HTTPS.
TEST(WebDavRedirect, FollowsTheFourCodesWithinTheDriveAndNamesWhereItWasSentOtherwise) {
    const QUrl plain(QStringLiteral("http://127.0.0.1:8080/tmpdav/sub/"));
    const QUrl secure(QStringLiteral("https://dav.example/tmpdav/sub/"));
    const struct {
        QUrl from;
        int status;
        QByteArray location;
        QString to;  // followed to, or
        QString error;  // the refusal
    } cases[] = {
        {plain, 301, "/dav/sub/", QStringLiteral("http://127.0.0.1:8080/dav/sub/"), {}},
        {plain, 302, "../../dav/sub/", QStringLiteral("http://127.0.0.1:8080/dav/sub/"), {}},
        {plain, 307, "http://127.0.0.1:8080/dav/sub/", QStringLiteral("http://127.0.0.1:8080/dav/sub/"), {}},
        {plain, 308, "/dav/Caf%C3%A9/", QStringLiteral("http://127.0.0.1:8080/dav/Café/"), {}},
        {plain, 301, "https://127.0.0.1/dav/sub/", QStringLiteral("https://127.0.0.1/dav/sub/"), {}},
        {plain, 301, "https://127.0.0.1:8443/dav/sub/", QStringLiteral("https://127.0.0.1:8443/dav/sub/"), {}},
        {secure, 308, "https://DAV.example:443/dav/", QStringLiteral("https://dav.example:443/dav/"), {}},
        {plain, 303, "/dav/sub/", {}, QStringLiteral("a redirect with status 303 is not followed: http://127.0.0.1:8080/dav/sub/")},
        {plain, 300, "/dav/sub/", {}, QStringLiteral("a redirect with status 300 is not followed: http://127.0.0.1:8080/dav/sub/")},
        {plain, 301, "http://localhost:8080/dav/", {}, QStringLiteral("a redirect to another server is not followed: http://localhost:8080/dav/")},
        {plain, 302, "http://127.0.0.1:9090/dav/", {}, QStringLiteral("a redirect to another server is not followed: http://127.0.0.1:9090/dav/")},
        {plain, 301, "https://localhost/dav/", {}, QStringLiteral("a redirect to another server is not followed: https://localhost/dav/")},
        {secure, 301, "http://dav.example/dav/", {}, QStringLiteral("a redirect to another server is not followed: http://dav.example/dav/")},
        {plain, 302, "ftp://127.0.0.1/dav/", {}, QStringLiteral("the server sent the request to an address that is not HTTP(S): ftp://127.0.0.1/dav/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.toStdString() + " " + std::to_string(c.status));
        const Result<QUrl> to = webdavRedirectTarget(c.from, c.status, c.location);
        // A row with an empty error is one that must be followed; otherwise the full message is
        // compared, including the resolved address.
        if (c.error.isEmpty()) {
            ASSERT_TRUE(to.ok()) << to.error().message.toStdString();
            // QUrl::toString shows the decoded form, which is why the row with "%C3%A9" expects
            // "é".
            EXPECT_EQ(to->toString(), c.to);
        } else {
            ASSERT_FALSE(to.ok()) << to->toString().toStdString();
            EXPECT_EQ(to.error().message, c.error);
        }
    }
}

// A move behind a redirect names its destination where the request went.
TEST(WebDavRedirect, AMovesDestinationFollowsTheRedirect) {
    const struct {
        // The change is read from how the request's own address moved. From "/moved/a/.x.tmp" to
        // "/basic/a/.x.tmp" the shared ending falls away and "moved" became "basic", so
        // "/moved/a/x.txt" becomes "/basic/a/x.txt". A change of scheme alone carries over too,
        // while a destination on another host stays as it is.
        QByteArray from, to, destination, expected;
    } cases[] = {
        {"http://h/moved/a/.x.tmp", "http://h/basic/a/.x.tmp", "http://h/moved/a/x.txt", "http://h/basic/a/x.txt"},
        {"http://h/tmpdav/sub/x", "http://h/dav/sub/x", "http://h/tmpdav/sub/y", "http://h/dav/sub/y"},
        {"http://h/old/a", "https://h/old/a", "http://h/old/b", "https://h/old/b"},
        {"http://h/moved/a", "http://h/basic/a", "http://other/moved/b", "http://other/moved/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(redirectedDestination(c.destination, c.from, c.to), c.expected) << c.destination.toStdString();
}

// A scripted server that sends "/cCODE/..." to "/dav/..." with that code, and loops "/loop/".
TEST(WebDavRedirect, EachFollowedCodeReachesTheListingAndTheRestFailNamingTheAddress) {
    // The answer lists the folder itself as well as one file, both under "/dav/", where the
    // redirect led and not where the client asked.
    const QByteArray listing =
        "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">"
        "<D:response><D:href>/dav/sub/a.txt</D:href><D:propstat><D:prop><D:resourcetype/></D:prop>"
        "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
        "<D:response><D:href>/dav/sub/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
        "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>";
    // The order of the branches matters: the last one takes any other target for a "/cCODE/"
    // address and reads a status out of it.
    test::TestHttpServer server(test::serverAt(QStringLiteral("127.0.0.44")), [&](const test::TestHttpServer::Request& request) {
        test::TestHttpServer::Response answer;
        answer.body = "";
        const QByteArray& target = request.target;
        if (target.startsWith("/dav/")) {
            answer.status = 207;
            answer.contentType = "application/xml";
            answer.body = listing;
        } else if (target.startsWith("/loop/")) {
            answer.status = 302;
            // Each hop puts the connection number and the old target behind "/loop/", so the
            // address grows and never repeats. The client has to stop by counting redirects, not
            // by recognising an address it has seen.
            answer.headers = {{"Location", "/loop/" + QByteArray::number(request.connection) + target}};
        } else {
            // For "/c301/sub/" the three characters from index 2 give 301, and what follows the
            // second slash is "sub/", so the new address is "/dav/sub/".
            answer.status = target.mid(2, 3).toInt();
            answer.headers = {{"Location", "/dav/" + target.mid(target.indexOf('/', 1) + 1)}};
        }
        return std::optional(answer);
    });
    ASSERT_TRUE(server.listening());
    // Lists "/sub/" below the given prefix with a new client and engine each time, so no
    // connection or state from one code can influence the next.
    const auto listThrough = [&](const QString& prefix) {
        const WebDavClient dav({QString(), server.url(prefix), QStringLiteral("u"), QStringLiteral("p")},
                               CurlEngine::create(QStringLiteral("redirect-test")));
        return awaitAnswer<Listing>([&](QObject* r, std::function<void(Listing)> done) {
                   dav.readDir(QStringLiteral("/sub/"), r, std::move(done));
               }).value_or(Listing(Error{QStringLiteral("no answer in time")}));
    };
    for (const int code : {301, 302, 307, 308}) {
        SCOPED_TRACE(code);
        const Listing listed = listThrough(QStringLiteral("/c%1/").arg(code));
        ASSERT_TRUE(listed.ok()) << listed.error().message.toStdString();
        ASSERT_EQ(listed->size(), 1u);
        // The server named "/dav/sub/a.txt", but the client's location is "/c301/" or the like.
        // The path must still come out relative to the drive.
        EXPECT_EQ(listed->front().path, QStringLiteral("/sub/a.txt"));
    }
    const Listing seeOther = listThrough(QStringLiteral("/c303/"));
    ASSERT_FALSE(seeOther.ok());
    // The address in the message is the absolute one, though the Location header held just a path.
    EXPECT_EQ(seeOther.error().message, QStringLiteral("a redirect with status 303 is not followed: ") + server.url(QStringLiteral("/dav/sub/")));
    const Listing loop = listThrough(QStringLiteral("/loop/"));
    ASSERT_FALSE(loop.ok());
    // Only the start is compared, because the address at which the client gives up depends on the
    // connection numbers.
    EXPECT_TRUE(loop.error().message.startsWith(QStringLiteral("too many redirects at "))) << loop.error().message.toStdString();
}

// Some servers leave "#" and "?" unencoded in the addresses they list; those are part of the
// names, so every row acts on its own file and never on the one whose name is cut there.
TEST(WebDavClientListing, RawHashAndQuestionMarkStayInTheirNames) {
    const QByteArray listing =
        "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">"
        "<D:response><D:href>/dav/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
        "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
        "@ENTRIES</D:multistatus>";
    // "report" stands beside "report#old" on purpose: cutting the second name at "#" would give
    // the first. The last entry is a full address, of which only the path counts for the name.
    const QStringList hrefs = {QStringLiteral("/dav/report"), QStringLiteral("/dav/report#old"),
                               QStringLiteral("/dav/hash#x"), QStringLiteral("/dav/q?x.txt"),
                               QStringLiteral("http://127.0.0.41:1/dav/both?a#b")};
    QByteArray entries;
    for (const QString& href : hrefs) {
        // Escaping is done for XML alone, so "#" and "?" reach the client unencoded.
        entries += "<D:response><D:href>" + href.toHtmlEscaped().toUtf8() +
                   "</D:href><D:propstat><D:prop><D:resourcetype/></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
                   "</D:propstat></D:response>";
    }
    test::TestHttpServer::Options options;
    options.address = QHostAddress(QStringLiteral("127.0.0.41"));
    QSet<QByteArray> deleted;
    test::TestHttpServer server(options, [&](const test::TestHttpServer::Request& request) {
        test::TestHttpServer::Response answer;
        answer.contentType = "application/octet-stream";
        answer.body = "";
        // The client asks for an entry again after deleting it and takes an answer that it exists
        // as a failure, so deleted targets have to be remembered and answered with 404.
        if (request.method == "PROPFIND" && deleted.contains(request.target)) {
            answer.status = 404;
        } else if (request.method == "PROPFIND") {
            answer.status = 207;
            answer.contentType = "application/xml";
            answer.body = QByteArray(listing).replace("@ENTRIES", entries);
        } else if (request.method == "GET") {
            // The body repeats the target as it arrived, so each download shows which address was
            // really asked for.
            answer.body = "content of " + request.target;
        } else if (request.method == "DELETE") {
            answer.status = 204;
            deleted.insert(request.target);
        } else {
            answer.status = 400;
        }
        return std::optional(answer);
    });
    ASSERT_TRUE(server.listening());
    const WebDavClient dav({QString(), server.url(QStringLiteral("/dav/")), QStringLiteral("u"), QStringLiteral("p")},
                           CurlEngine::create(QStringLiteral("raw-href-test")));
    const std::optional<Listing> listed = awaitAnswer<Listing>(
        [&](QObject* r, std::function<void(Listing)> done) { dav.readDir(QStringLiteral("/"), r, std::move(done)); });
    ASSERT_TRUE(listed.has_value() && listed->ok());
    std::vector<std::pair<QString, QString>> rows;
    for (const WebDavEntry& entry : listed->value()) rows.emplace_back(entry.name, entry.path);
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("report"), QStringLiteral("/report")},
        {QStringLiteral("report#old"), QStringLiteral("/report#old")},
        {QStringLiteral("hash#x"), QStringLiteral("/hash#x")},
        {QStringLiteral("q?x.txt"), QStringLiteral("/q?x.txt")},
        {QStringLiteral("both?a#b"), QStringLiteral("/both?a#b")},
    };
    // The rows must match in number and order before the loop below, which pairs row i with target
    // i.
    ASSERT_EQ(rows, expected);

    const QTemporaryDir local;
    // In a request "#" has to travel as "%23" and "?" as "%3F". Sent raw, "/dav/report#old" would
    // lose its ending as a fragment, and the request would reach "/dav/report".
    const std::vector<QByteArray> targets{"/dav/report", "/dav/report%23old", "/dav/hash%23x", "/dav/q%3Fx.txt",
                                          "/dav/both%3Fa%23b"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString& path = rows[i].second;
        SCOPED_TRACE(path.toStdString());
        const QString file = local.filePath(QString::number(i));
        const std::optional<Status> fetched = awaitAnswer<Status>([&](QObject* r, std::function<void(Status)> done) {
            dav.download(path, file, std::nullopt, nullptr, r, {}, std::move(done));
        });
        ASSERT_TRUE(fetched.has_value() && fetched->ok());
        QFile got(file);
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), "content of " + targets[i]);
        const std::optional<Status> removed = awaitAnswer<Status>(
            [&](QObject* r, std::function<void(Status)> done) { dav.remove(path, r, std::move(done)); });
        ASSERT_TRUE(removed.has_value() && removed->ok());
        // Together with the exact target above, this shows that the delete went to the row's own
        // file.
        EXPECT_TRUE(deleted.contains(targets[i]));
    }
}

// Folders kept by a scripted server, by address ("/dav/a/"), as WebDAV's MKCOL, PROPFIND of depth
// 0, DELETE and MOVE treat them. `refused` addresses answer MKCOL and MOVE with what is given; a
// server that `lies` answers MKCOL 201 and DELETE 204 and changes nothing.
class ScriptedFolders {
public:
    explicit ScriptedFolders(QSet<QByteArray> folders) : folders(std::move(folders)) {}

    // Answers are looked up in a fixed order: first the scripted statuses for this method and
    // address, while any are left, then a standing refusal, then the behaviour of a server that
    // keeps folders. Scripted and refused entries share the key format "METHOD /address/".
    std::optional<test::TestHttpServer::Response> answer(const test::TestHttpServer::Request& request) {
        test::TestHttpServer::Response answer;
        answer.body = "";
        const QByteArray& target = request.target;
        // The search starts before the trailing slash. For "/dav/a/b/" it finds the slash after
        // "a", and the parent is "/dav/a/".
        const QByteArray parent = target.left(target.lastIndexOf('/', target.size() - 2) + 1);
        if (auto script = scripted.find(request.method + ' ' + target); script != scripted.end() && !script->isEmpty()) {
            // Each status is used once. With {409, 507} the first request gets 409 and the second
            // 507; after that the address is answered by the rules below.
            answer.status = script->takeFirst();
        } else if (const auto refusal = refused.find(request.method + ' ' + target); refusal != refused.end()) {
            answer.status = refusal.value();
            // A folder said to be there is there from now on.
            if (request.method == "MKCOL" && answer.status == 405) folders.insert(target);
        } else if (request.method == "PROPFIND") {
            // The same body goes out either way, so the status alone says whether the folder is
            // there.
            answer.status = folders.contains(target) ? 207 : 404;
            answer.contentType = "application/xml";
            answer.body = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>" + target +
                          "</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>"
                          "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>";
        } else if (request.method == "MKCOL") {
            // The codes are those WebDAV sets for MKCOL: 405 when the address is already in use,
            // 409 when the parent is missing, 201 when the folder was made.
            answer.status = folders.contains(target) ? 405 : !folders.contains(parent) ? 409 : 201;
            if (answer.status == 201 && !lies) folders.insert(target);
        } else if (request.method == "DELETE") {
            answer.status = 204;
            // Addresses end with a slash, so the prefix takes a folder and everything below it:
            // "/dav/x/" removes "/dav/x/m/" but would leave "/dav/xy/".
            if (!lies) folders.removeIf([&](const QByteArray& folder) { return folder.startsWith(target); });
        } else if (request.method == "MOVE") {
            // A move is acknowledged without changing the set, so tests of moves look at the
            // requests and not at the folders.
            answer.status = 201;
        } else {
            answer.status = 400;
        }
        return answer;
    }

    // Public so that a test can compare what is left once the client has answered.
    QSet<QByteArray> folders;
    QMap<QByteArray, int> refused;
    QMap<QByteArray, QList<int>> scripted;  // answers given in turn, before any other
    bool lies = false;
};

// Gives the requests in order of arrival with their targets still encoded, so a comparison also
// catches an extra, missing or misplaced request.
QList<QByteArray> seenBy(const test::TestHttpServer& server) {
    QList<QByteArray> seen;
    for (const auto& request : server.requests()) seen.append(request.method + ' ' + request.target);
    return seen;
}

// Only the parents the server says are missing are made, and a try that still fails takes them
// away again.
TEST(WebDavClientFolders, MakesTheMissingParentsOnlyAndRemovesThemWhenTheTryFails) {
    // The expected requests show the method. The wanted folder is tried first; on 409 its parents
    // are asked for from the bottom up until one exists or the drive's root is reached, then the
    // missing ones are made from the top down and the folder is tried again. A success is
    // confirmed by PROPFIND. After a failure, one DELETE on the topmost folder made by this call
    // removes them all.
    const struct {
        const char* name;
        QString path;
        QMap<QByteArray, int> refused;
        QMap<QByteArray, QList<int>> scripted;
        bool ok;
        // A part of the message, here the status of the last try: a scripted 409 followed by 507
        // has to report 507.
        QString failure;
        QList<QByteArray> requests;
        QSet<QByteArray> folders;  // afterwards, besides "/dav/" and "/dav/x/"
    } cases[] = {
        {"missing parents",
         QStringLiteral("/p/q/r"),
         {},
         {},
         true,
         {},
         {"MKCOL /dav/p/q/r/", "PROPFIND /dav/p/q/", "PROPFIND /dav/p/", "MKCOL /dav/p/", "MKCOL /dav/p/q/", "MKCOL /dav/p/q/r/",
          "PROPFIND /dav/p/q/r/"},
         {"/dav/p/", "/dav/p/q/", "/dav/p/q/r/"}},
        {"the folder is refused after its parents were made",
         QStringLiteral("/deep/a/b"),
         {{"MKCOL /dav/deep/a/b/", 409}},
         {},
         false,
         QStringLiteral("409"),
         {"MKCOL /dav/deep/a/b/", "PROPFIND /dav/deep/a/", "PROPFIND /dav/deep/", "MKCOL /dav/deep/", "MKCOL /dav/deep/a/",
          "MKCOL /dav/deep/a/b/", "DELETE /dav/deep/"},
         {}},
        {"a conflict with the parents there",
         QStringLiteral("/x/y"),
         {{"MKCOL /dav/x/y/", 409}},
         {},
         false,
         QStringLiteral("409"),
         {"MKCOL /dav/x/y/", "PROPFIND /dav/x/"},
         {}},
        // A parent someone else has (405) is not this operation's to take away.
        {"a parent that was there already stays",
         QStringLiteral("/A/B"),
         {{"MKCOL /dav/A/", 405}},
         {{"MKCOL /dav/A/B/", {409, 507}}},
         false,
         QStringLiteral("507"),
         {"MKCOL /dav/A/B/", "PROPFIND /dav/A/", "MKCOL /dav/A/", "MKCOL /dav/A/B/"},
         {"/dav/A/"}},
        {"only the folders made below the one there go",
         QStringLiteral("/x/m/n/o"),
         {{"MKCOL /dav/x/m/", 405}},
         {{"MKCOL /dav/x/m/n/o/", {409, 507}}},
         false,
         QStringLiteral("507"),
         {"MKCOL /dav/x/m/n/o/", "PROPFIND /dav/x/m/n/", "PROPFIND /dav/x/m/", "PROPFIND /dav/x/", "MKCOL /dav/x/m/",
          "MKCOL /dav/x/m/n/", "MKCOL /dav/x/m/n/o/", "DELETE /dav/x/m/n/"},
         {"/dav/x/m/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the server, whose handler refers to it, so it is destroyed after the
        // server.
        ScriptedFolders folders({"/dav/", "/dav/x/"});
        folders.refused = c.refused;
        folders.scripted = c.scripted;
        test::TestHttpServer server(test::serverAt(QStringLiteral("127.0.0.42")),
                                    [&](const test::TestHttpServer::Request& request) { return folders.answer(request); });
        ASSERT_TRUE(server.listening());
        const WebDavClient dav({QString(), server.url(QStringLiteral("/dav/")), QStringLiteral("u"), QStringLiteral("p")},
                               CurlEngine::create(QStringLiteral("parents-test")));
        const std::optional<Status> made = awaitAnswer<Status>(
            [&](QObject* r, std::function<void(Status)> done) { dav.mkdirAll(c.path, r, std::move(done)); });
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->ok(), c.ok) << (made->ok() ? std::string() : made->error().message.toStdString());
        if (!c.ok) {
            EXPECT_TRUE(made->error().message.contains(c.failure)) << made->error().message.toStdString();
        }
        // This also proves what was not sent: in "a conflict with the parents there" no folder was
        // made, so no DELETE may follow.
        EXPECT_EQ(seenBy(server), c.requests);
        // The two folders that were there at the start must survive each case, including those
        // that clean up after a failure.
        EXPECT_EQ(folders.folders, QSet<QByteArray>({"/dav/", "/dav/x/"}) | c.folders);
    }
}

// A server that says 409, as WebDAV asks, gets the missing folders made and the move repeated; a
// folder moves from and to folder addresses, which some servers require.
TEST(WebDavClientMove, MissingTargetFoldersAreMadeAndTheMoveRepeated) {
    int moves = 0;
    ScriptedFolders folders({"/dav/", "/dav/a/"});
    test::TestHttpServer server({}, [&](const test::TestHttpServer::Request& request) {
        // Moves are caught before the scripted folders see them, since those would accept the
        // first one straight away. Only the first move gets 409; the repeat and the later folder
        // move get 201.
        if (request.method == "MOVE") {
            test::TestHttpServer::Response answer;
            answer.body = "";
            answer.status = ++moves == 1 ? 409 : 201;
            return std::optional(answer);
        }
        return folders.answer(request);
    });
    const WebDavClient dav({QString(), server.url(QStringLiteral("/dav/")), QStringLiteral("u"), QStringLiteral("p")},
                           CurlEngine::create(QStringLiteral("move-test")));
    const std::optional<Status> moved = awaitAnswer<Status>([&](QObject* r, std::function<void(Status)> done) {
        dav.move(QStringLiteral("/a/x y.txt"), QStringLiteral("/a/b/c/x y.txt"), r, std::move(done));
    });
    ASSERT_TRUE(moved.has_value() && moved->ok());
    // The search upwards ends at "/dav/a/", which exists, so just "b" and "c" are made before the
    // same MOVE is sent again.
    const QList<QByteArray> expected{"MOVE /dav/a/x%20y.txt", "PROPFIND /dav/a/b/c/", "PROPFIND /dav/a/b/",
                                     "PROPFIND /dav/a/",      "MKCOL /dav/a/b/",      "MKCOL /dav/a/b/c/",
                                     "MOVE /dav/a/x%20y.txt"};
    EXPECT_EQ(seenBy(server), expected);
    // The destination header carries the full address in encoded form, not merely a path.
    EXPECT_EQ(server.requests().front().headers.value("destination"), server.url(QStringLiteral("/dav/a/b/c/x%20y.txt")).toUtf8());
    // With "F" the server has to refuse a move onto something that exists instead of replacing it.
    EXPECT_EQ(server.requests().front().headers.value("overwrite"), "F");

    const std::optional<Status> folderMoved = awaitAnswer<Status>([&](QObject* r, std::function<void(Status)> done) {
        dav.move(QStringLiteral("/a/b/"), QStringLiteral("/a/renamed"), r, std::move(done));
    });
    ASSERT_TRUE(folderMoved.has_value() && folderMoved->ok());
    EXPECT_EQ(seenBy(server).last(), "MOVE /dav/a/b/");
    // The target was given without a slash. The source's slash marks it as a folder, so the client
    // adds one to the destination as well.
    EXPECT_EQ(server.requests().back().headers.value("destination"), server.url(QStringLiteral("/dav/a/renamed/")).toUtf8());
}

// A folder made or deleted is what a listing then shows, whatever the server answered.
TEST(WebDavClientFolders, AClaimThatAListingBeliesIsAnError) {
    const struct {
        const char* what;
        // Whether the server claims success without doing anything; the honest rows prove that the
        // confirming request does not turn a real success into an error.
        bool lies;
        bool make;  // else delete "/dav/x/"
        QString error;  // empty: succeeds
    } cases[] = {
        {"a folder made", false, true, {}},
        {"a folder said to be made", true, true, QStringLiteral("the server answered that it made the folder /n/, but it is not there")},
        {"a folder deleted", false, false, {}},
        {"a folder said to be deleted", true, false, QStringLiteral("the server answered that it deleted /x/, but it is still there")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFolders folders({"/dav/", "/dav/x/"});
        folders.lies = c.lies;
        test::TestHttpServer server(test::serverAt(QStringLiteral("127.0.0.46")),
                                    [&](const test::TestHttpServer::Request& request) { return folders.answer(request); });
        ASSERT_TRUE(server.listening());
        const WebDavClient dav({QString(), server.url(QStringLiteral("/dav/")), QStringLiteral("u"), QStringLiteral("p")},
                               CurlEngine::create(QStringLiteral("lying-test")));
        const std::optional<Status> status = awaitAnswer<Status>([&](QObject* r, std::function<void(Status)> done) {
            if (c.make) dav.mkdirAll(QStringLiteral("/n"), r, std::move(done));
            else dav.remove(QStringLiteral("/x/"), r, std::move(done));
        });
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->ok(), c.error.isEmpty()) << (status->ok() ? std::string() : status->error().message.toStdString());
        if (!status->ok()) {
            // The message names the path as the drive shows it, without the "/dav" of the server's
            // address.
            EXPECT_EQ(status->error().message, c.error);
        }
        // In all four cases the last request asks for the folder itself, as its state and not the
        // earlier status decides the result.
        EXPECT_EQ(seenBy(server).last(), c.make ? "PROPFIND /dav/n/" : "PROPFIND /dav/x/");
    }
}

// A 207 answer to a delete or a move is a success only when every entry it names succeeded.
TEST(WebDavClientChanges, AMultistatusAnswerFailsNamingTheEntriesLeft) {
    // The folder's own 424 follows from the entry inside it that could not be changed. Both count
    // as left, and the encoded address has to appear decoded in the message.
    const QByteArray stuck =
        "<D:response><D:href>/dav/f/stuck%20%C3%BC/</D:href><D:status>HTTP/1.1 403 Forbidden</D:status></D:response>"
        "<D:response><D:href>/dav/f/</D:href><D:status>HTTP/1.1 424 Failed Dependency</D:status></D:response>";
    const QByteArray fine = "<D:response><D:href>/dav/f/a</D:href><D:status>HTTP/1.1 204 No Content</D:status></D:response>";
    const struct {
        const char* what;
        QByteArray entries;
        // Pieces the error must contain. The mixed row puts an entry that succeeded before the two
        // that failed, and the message lists just the failures with their status.
        QStringList failure;  // empty: succeeds
    } cases[] = {
        {"every entry succeeded", fine, {}},
        {"some entries were left", fine + stuck,
         {QString::fromLatin1(kFailedEntriesText) + QStringLiteral("/f/stuck ü/ (403 Forbidden), /f/ (424 Failed Dependency)")}},
        {"an answer that cannot be read", "<D:response><D:href>", {QStringLiteral("cannot be read")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestHttpServer server(test::serverAt(QStringLiteral("127.0.0.43")), [&](const test::TestHttpServer::Request& request) {
            test::TestHttpServer::Response answer;
            if (request.method == "PROPFIND") {  // what is asked for after a delete is gone
                answer.status = 404;
                return std::optional(answer);
            }
            answer.status = 207;
            answer.contentType = "application/xml";
            // In the last row the entry is never closed, so the document is not well-formed XML.
            // An answer that cannot be read must not count as success.
            answer.body = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + c.entries + "</D:multistatus>";
            return std::optional(answer);
        });
        ASSERT_TRUE(server.listening());
        const WebDavClient dav({QString(), server.url(QStringLiteral("/dav/")), QStringLiteral("u"), QStringLiteral("p")},
                               CurlEngine::create(QStringLiteral("multistatus-test")));
        // Delete and move go through the same cases, since both may be answered with a 207 that
        // hides failures of single entries.
        const std::function<void(QObject*, std::function<void(Status)>)> changes[] = {
            [&](QObject* r, std::function<void(Status)> done) { dav.remove(QStringLiteral("/f/"), r, std::move(done)); },
            [&](QObject* r, std::function<void(Status)> done) {
                dav.move(QStringLiteral("/f/"), QStringLiteral("/g"), r, std::move(done));
            },
        };
        for (const auto& change : changes) {
            const std::optional<Status> status = awaitAnswer<Status>(change);
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(status->ok(), c.failure.isEmpty()) << (status->ok() ? std::string() : status->error().message.toStdString());
            // For a row that succeeds the list is empty and the loop does nothing; the line above
            // has already checked the result.
            for (const QString& text : c.failure) {
                EXPECT_TRUE(!status->ok() && status->error().message.contains(text))
                    << (status->ok() ? std::string("succeeded") : status->error().message.toStdString());
            }
        }
    }
}

// Scripted answers: a Digest challenge, then a stale nonce, then the listing.
TEST(WebDavClientAuth, StaleNonceIsAnsweredWithTheFreshOne) {
    const QByteArray listing =
        "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/</D:href><D:propstat><D:prop>"
        "<D:resourcetype><D:collection/></D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
        "</D:response></D:multistatus>";
    test::TestHttpServer server({}, [&](const test::TestHttpServer::Request& request) {
        test::TestHttpServer::Response answer;
        const QByteArray authorization = request.headers.value("authorization");
        // The nonce in the request decides the answer. Without credentials the challenge offers
        // "first"; a request using "first" is told that it is stale and gets "second"; one using
        // "second" receives the listing.
        QByteArray challenge = "Digest realm=\"r\", qop=\"auth\", algorithm=MD5, nonce=\"first\"";
        if (authorization.contains("nonce=\"first\"")) challenge = "Digest realm=\"r\", qop=\"auth\", algorithm=MD5, nonce=\"second\", stale=true";
        if (authorization.contains("nonce=\"second\"")) {
            answer.status = 207;
            answer.contentType = "application/xml";
            answer.body = listing;
            return std::optional(answer);
        }
        answer.status = 401;
        answer.body = "";
        answer.headers = {{"WWW-Authenticate", challenge}};
        return std::optional(answer);
    });
    ASSERT_TRUE(server.listening());
    AuthSchemeMemory memory;
    const WebDavClient dav({QStringLiteral("stale"), server.url(QStringLiteral("/")), QStringLiteral("u"), QStringLiteral("p")},
                           CurlEngine::create(QStringLiteral("stale-test")), &memory);
    const std::optional<PanResp> answer =
        awaitAnswer<PanResp>([&](QObject* r, std::function<void(PanResp)> done) { dav.isOnline(r, std::move(done)); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->code, 0) << answer->msg.toStdString();
    // One request without credentials, one with the first nonce and one with the second. A client
    // that took the stale answer for a wrong password would stop after two.
    ASSERT_EQ(server.requests().size(), 3u);
    // The detour over the stale nonce still ends in success, so the scheme is remembered.
    EXPECT_EQ(memory.schemeOf(QStringLiteral("stale")), HttpAuth::Scheme::digest);
}

// Counts requests to tell whether credentials were sent unasked. The first client needs two, the
// challenge and the repeat; each later check adds exactly one, because the scheme is already
// known.
TEST(WebDavClientAuth, RememberedBasicSendsCredentialsFromTheFirstRequest) {
    test::TestHttpServer server({}, [](const test::TestHttpServer::Request& request) {
        test::TestHttpServer::Response answer;
        if (!request.headers.value("authorization").startsWith("Basic ")) {
            answer.status = 401;
            answer.headers = {{"WWW-Authenticate", "Basic realm=\"r\""}};
            return std::optional(answer);
        }
        answer.status = 207;
        answer.contentType = "application/xml";
        // A listing without entries is enough for the connection check, which here answers 0.
        answer.body = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"></D:multistatus>";
        return std::optional(answer);
    });
    AuthSchemeMemory memory;
    auto engine = CurlEngine::create(QStringLiteral("basic-test"));
    const WebDavAccount account{QStringLiteral("b"), server.url(QStringLiteral("/")), QStringLiteral("u"), QStringLiteral("p")};
    const auto check = [&](const WebDavClient& dav) {
        return awaitAnswer<PanResp>([&](QObject* r, std::function<void(PanResp)> done) { dav.isOnline(r, std::move(done)); });
    };
    // A new client is built for each check, so only memory can carry the scheme from one to the
    // next.
    EXPECT_EQ(check(WebDavClient(account, engine, &memory))->code, 0);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(memory.isBasicAuth(QStringLiteral("b")));
    EXPECT_EQ(check(WebDavClient(account, engine, &memory))->code, 0);
    // The total went from 2 to 3, so this check was not challenged again.
    EXPECT_EQ(server.requests().size(), 3u);
    // A worker's client knows no drive, only the flag.
    WebDavClient worker({QString(), account.url, account.user, account.password}, engine);
    // With an empty id and no memory the client has nowhere to look the scheme up, so it has to be
    // told before its first request.
    worker.setBasicAuth();
    EXPECT_EQ(check(worker)->code, 0);
    EXPECT_EQ(server.requests().size(), 4u);
    // The first scheme learned stays.
    memory.remember(QStringLiteral("b"), HttpAuth::Scheme::digest);
    // Remembering digest for the same drive after basic changes nothing.
    EXPECT_TRUE(memory.isBasicAuth(QStringLiteral("b")));
}

}  // namespace
}  // namespace qm
