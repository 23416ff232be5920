/*
 * Runs the WebDAV client against Apache, nginx and lighttpd on this machine and compares what it
 * reports with the files that end up on the server's disk. The servers start once for the suite,
 * and each test runs once per server, chosen by the test parameter. Client calls answer through a
 * callback; a helper waits for that answer, so the disk is looked at after the operation has
 * ended. Because files stay on the servers between tests, each test works below a top folder of
 * its own. A last test checks the choice of media type without a server.
 */
#include "webdav_test_support.h"

#include "core/drive/webdav_client.h"
#include "core/drive/webdav_media_type.h"
#include "core/drive/webdav_multistatus.h"
#include "core/net/curl_engine.h"
#include "support/apache_dav.h"
#include "support/lighttpd_dav.h"
#include "support/nginx_dav.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

using test::awaitAnswer;
using Listing = Result<std::vector<WebDavEntry>>;

// The values serve as indexes in serverName, so their order must match the names there. A new
// server also needs a branch in both Servers methods and a place in the instantiation below.
enum class Server { apache, nginx, lighttpd };

// The three servers, started once for the suite, each on its own loopback address.
struct Servers {
    test::ApacheDav apache;
    test::NginxDav nginx;
    test::LighttpdDav lighttpd;

    // Anything that is neither Apache nor nginx falls through to lighttpd. url() must choose the
    // same way, as the client talks to one while served() looks into the data folder of the other.
    test::LocalDavServer& of(Server server) {
        if (server == Server::apache) return apache;
        if (server == Server::nginx) return nginx;
        return lighttpd;
    }
    QString url(Server server) const {
        if (server == Server::apache) return apache.url(QStringLiteral("basic"));
        return server == Server::nginx ? nginx.url() : lighttpd.url();
    }
};

class WebDavServersTest : public ::testing::TestWithParam<Server> {
protected:
    static void SetUpTestSuite() { servers_ = new Servers(); }
    static void TearDownTestSuite() {
        delete servers_;
        servers_ = nullptr;
    }

    // A fatal failure here keeps the test body from running, so a server that did not start is
    // reported with its own reason and not as a row of failed requests.
    void SetUp() override {
        ASSERT_TRUE(server().running()) << server().failure().toStdString();
        ASSERT_TRUE(local_.isValid());
    }

    static test::LocalDavServer& server() { return servers_->of(GetParam()); }

    // One user and password pair is used for all three servers, so their setups have to accept the
    // same login. The engine belongs to the fixture object, which GoogleTest creates anew for each
    // test.
    WebDavClient client() const {
        return WebDavClient({QString(), servers_->url(GetParam()), QString::fromLatin1(test::ApacheDav::kUser),
                             QString::fromUtf8(test::ApacheDav::kPassword)},
                            engine_);
    }

    // A missing answer becomes a failed Status. It cannot pass for an expected refusal, because
    // the tests that expect one also look for a certain text in the message.
    static Status await(const std::function<void(QObject*, std::function<void(Status)>)>& start) {
        return awaitAnswer<Status>(start).value_or(Status(Error{QStringLiteral("no answer in time")}));
    }

    // Takes the decoded drive path, leading slash included. QFileInfo caches what it has read, so
    // a new one is made for each look at the disk.
    static QFileInfo served(const QString& path) { return QFileInfo(server().dataPath() + path); }

    static Servers* servers_;
    std::shared_ptr<CurlEngine> engine_ = CurlEngine::create(QStringLiteral("webdav-servers-test"));
    QTemporaryDir local_;
};

Servers* WebDavServersTest::servers_ = nullptr;

// The steps build on one another and cannot be reordered: "/new #1?" is created, created again,
// then renamed, and "/deep" first blocks a rename and is then deleted, twice.
TEST_P(WebDavServersTest, FolderOperations) {
    const QString top = QStringLiteral("/ops ü");
    ASSERT_TRUE(server().serve(top + QStringLiteral("/taken.txt"), "taken"));
    // Holds a file the server cannot delete, which makes the last step fail partway: kept.txt must
    // still be there afterwards.
    ASSERT_TRUE(server().makeStuckFolder(top + QStringLiteral("/part")));
    // Apache and lighttpd name what they could not delete in a 207 answer; nginx answers 500.
    const QStringList partlyDeleted =
        GetParam() == Server::nginx ? QStringList{QStringLiteral("500 Internal Server Error")}
                                    : QStringList{QString::fromLatin1(kFailedEntriesText), top + QStringLiteral("/part/stuck/kept.txt (403")};
    const WebDavClient dav = client();
    // The inner lambda copies the path, because the outer parameter is gone by the time the step
    // runs. The client is held by reference and has to outlive the table.
    const auto mkdir = [&](const QString& path) { return [&dav, path](QObject* r, auto done) { dav.mkdirAll(path, r, done); }; };
    const auto move = [&](const QString& from, const QString& to) {
        return [&dav, from, to](QObject* r, auto done) { dav.move(from, to, r, done); };
    };
    const auto remove = [&](const QString& path) { return [&dav, path](QObject* r, auto done) { dav.remove(path, r, done); }; };
    // Paths in the three lists of expected files and folders are relative to the top folder, while
    // those given to the operations are complete.
    const struct {
        const char* what;
        std::function<void(QObject*, std::function<void(Status)>)> run;
        QStringList failure;  // empty: succeeds; else texts the error holds
        QStringList folders;  // afterwards
        QStringList files;
        QStringList absent;
    } steps[] = {
        {"new folder", mkdir(top + QStringLiteral("/new #1?")), {}, {QStringLiteral("/new #1?")}, {}, {}},
        {"a folder that exists counts as made", mkdir(top + QStringLiteral("/new #1?")), {}, {QStringLiteral("/new #1?")}, {}, {}},
        {"nested folders", mkdir(top + QStringLiteral("/deep/a/b")), {}, {QStringLiteral("/deep/a/b")}, {}, {}},
        {"a file is in the way", mkdir(top + QStringLiteral("/taken.txt")), {QStringLiteral("a file of that name exists")}, {},
         {QStringLiteral("/taken.txt")}, {}},
        {"rename a folder", move(top + QStringLiteral("/new #1?/"), top + QStringLiteral("/renamed %+")), {},
         {QStringLiteral("/renamed %+")}, {}, {QStringLiteral("/new #1?")}},
        {"rename onto a taken name", move(top + QStringLiteral("/renamed %+/"), top + QStringLiteral("/deep")),
         {QStringLiteral("412")}, {QStringLiteral("/renamed %+"), QStringLiteral("/deep/a/b")}, {}, {}},
        {"delete a folder with its contents", remove(top + QStringLiteral("/deep/")), {}, {}, {}, {QStringLiteral("/deep")}},
        {"a folder that is gone counts as deleted", remove(top + QStringLiteral("/deep/")), {}, {}, {}, {}},
        {"a partly failed delete", remove(top + QStringLiteral("/part/")), partlyDeleted, {},
         {QStringLiteral("/part/stuck/kept.txt")}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const Status status = await(step.run);
        if (step.failure.isEmpty()) {
            EXPECT_TRUE(status.ok()) << status.error().message.toStdString();
        } else {
            // Stops the test if the step succeeded after all, as there would be no error to read.
            ASSERT_FALSE(status.ok());
            for (const QString& text : step.failure)
                EXPECT_TRUE(status.error().message.contains(text)) << status.error().message.toStdString();
        }
        // The disk is checked after failed steps too: the refused rename must leave both "/renamed
        // %+" and "/deep/a/b" in place.
        for (const QString& folder : step.folders) EXPECT_TRUE(served(top + folder).isDir()) << folder.toStdString();
        for (const QString& file : step.files) EXPECT_TRUE(served(top + file).isFile()) << file.toStdString();
        for (const QString& gone : step.absent) EXPECT_FALSE(served(top + gone).exists()) << gone.toStdString();
    }
}

// Sends names full of characters that have a meaning in addresses through creation, upload and
// listing; they must come back exactly as they were given.
TEST_P(WebDavServersTest, ListsOddNamesWithTheirMediaTypes) {
    const WebDavClient dav = client();
    const QString folder = QStringLiteral("/list #?%+ ü/");
    ASSERT_TRUE(await([&](QObject* r, auto done) { dav.mkdirAll(folder + QStringLiteral("sub & more"), r, done); }).ok());
    const QString local = local_.filePath(QStringLiteral("note.txt"));
    QFile note(local);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly) && note.write("hello") == 5);
    // Closing writes the buffered bytes out, so the upload finds all five of them.
    note.close();
    const QString name = QStringLiteral("a b&c%+#?ü.txt");
    const Status uploaded = await([&](QObject* r, auto done) { dav.upload(local, folder + name, nullptr, r, {}, done); });
    ASSERT_TRUE(uploaded.ok()) << uploaded.error().message.toStdString();

    const std::optional<Listing> listed = awaitAnswer<Listing>(
        [&](QObject* r, std::function<void(Listing)> done) { dav.readDir(folder, r, std::move(done)); });
    ASSERT_TRUE(listed.has_value() && listed->ok()) << (listed ? listed->error().message.toStdString() : "no answer");
    std::vector<WebDavEntry> entries = listed->value();
    // A WebDAV listing one level deep also describes the folder that was asked for; that entry
    // must not appear here, which leaves the subfolder and the file.
    ASSERT_EQ(entries.size(), 2u);
    // Servers promise no order, so the folder is moved to the front. With one folder and one file
    // that fixes both positions.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.isDir > b.isDir; });
    EXPECT_TRUE(entries[0].isDir);
    EXPECT_EQ(entries[0].name, QStringLiteral("sub & more"));
    // The folder was created without a closing slash, but its listed path has one; the file's path
    // has none.
    EXPECT_EQ(entries[0].path, folder + QStringLiteral("sub & more/"));
    EXPECT_FALSE(entries[1].isDir);
    EXPECT_EQ(entries[1].name, name);
    EXPECT_EQ(entries[1].path, folder + name);
    EXPECT_EQ(entries[1].size, 5);
    // nginx and lighttpd send no type here: the name's extension gives it.
    EXPECT_EQ(mediaTypeOf(entries[1]), QStringLiteral("text/plain")) << entries[1].contentType.toStdString();
}

// An upload travels under a name of its own and takes its final name once whole: a cancelled
// one leaves the file of that name as it was, a finished one never replaces it, and no
// temporary file stays behind either way.
TEST_P(WebDavServersTest, UploadsLandWholeUnderTheirNameOrNotAtAll) {
    const QString folder = QStringLiteral("/landing ü/");
    ASSERT_TRUE(server().serve(folder + QStringLiteral("kept.bin"), "old content"));
    const QString large = local_.filePath(QStringLiteral("large.bin"));
    {
        // Resizing gives the file its 256 MiB without writing them from here. The size leaves time
        // to cancel while data is still being sent, and the block closes the file before the
        // upload opens it.
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(256LL * 1024 * 1024));
    }
    const QString small = local_.filePath(QStringLiteral("small.txt"));
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("new content") == 11);
    }
    const WebDavClient dav = client();
    // The temporary names start with a dot, so they would be missed without QDir::Hidden. The
    // folder is read anew at each call.
    const auto leftovers = [&] {
        return QDir(server().dataPath() + folder).entryList({QStringLiteral(".quillmoss-*")}, QDir::Files | QDir::Hidden);
    };

    auto cancel = std::make_shared<WebDavCancelToken>();
    // -1 means that no progress was reported yet; 0 could not say that, being a possible count of
    // sent bytes.
    qint64 sentAtCancel = -1;
    qint64 totalAtCancel = -1;
    const Status cancelled = await([&](QObject* r, auto done) {
        dav.upload(large, folder + QStringLiteral("kept.bin"), cancel, r,
                   [&](qint64 sent, qint64 total) {
                       // The first report cancels the upload and its numbers are kept, should
                       // further reports follow.
                       if (sentAtCancel >= 0) return;
                       sentAtCancel = sent;
                       totalAtCancel = total;
                       cancel->cancel();
                   },
                   done);
    });
    ASSERT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.error().message.contains(QString::fromLatin1(kRequestCancelledText))) << cancelled.error().message.toStdString();
    // Also fails if progress was never reported, since both numbers are then still -1.
    EXPECT_LT(sentAtCancel, totalAtCancel) << "cancelled mid-way";
    // "old content" is 11 bytes long, so the size is enough to tell it from the large file.
    EXPECT_EQ(served(folder + QStringLiteral("kept.bin")).size(), 11);
    EXPECT_EQ(leftovers(), QStringList());

    const Status refused = await([&](QObject* r, auto done) { dav.upload(small, folder + QStringLiteral("kept.bin"), nullptr, r, {}, done); });
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("what is there is kept"))) << refused.error().message.toStdString();
    QFile kept(served(folder + QStringLiteral("kept.bin")).filePath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Both small texts are 11 bytes long, so a size check could not show a replacement here and
    // the content is compared.
    EXPECT_EQ(kept.readAll(), "old content");
    EXPECT_EQ(leftovers(), QStringList());

    const Status landed = await([&](QObject* r, auto done) { dav.upload(small, folder + QStringLiteral("new.txt"), nullptr, r, {}, done); });
    ASSERT_TRUE(landed.ok()) << landed.error().message.toStdString();
    QFile arrived(served(folder + QStringLiteral("new.txt")).filePath());
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), "new content");
    EXPECT_EQ(leftovers(), QStringList());
}

// GoogleTest appends this to the test name, as in FolderOperations/Nginx, and accepts only
// letters, digits and underscores that are unique within the suite.
std::string serverName(const ::testing::TestParamInfo<Server>& info) {
    const char* const names[] = {"Apache", "Nginx", "Lighttpd"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Servers, WebDavServersTest, ::testing::Values(Server::apache, Server::nginx, Server::lighttpd),
                         serverName);

// A type sent by the server wins over the extension, so "a.bin" stays text/plain. It is cut at the
// semicolon, trimmed and lower-cased: "Image/JPEG ;q=1" gives "image/jpeg". With no type sent, the
// extension decides in either letter case, and a name without one gets the general binary type.
TEST(WebDavMediaType, TheTypeWithoutParametersOrTheNamesExtension) {
    const struct {
        const char* contentType;
        const char* name;
        const char* mediaType;
    } cases[] = {
        {"text/plain", "a.bin", "text/plain"},
        {"text/plain; charset=utf-8", "a", "text/plain"},
        {"Image/JPEG ;q=1", "a", "image/jpeg"},
        {"", "photo.JPG", "image/jpeg"},
        {"", "clip.mp4", "video/mp4"},
        {"", "no extension", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        WebDavEntry entry;
        entry.contentType = QString::fromLatin1(c.contentType);
        entry.name = QString::fromLatin1(c.name);
        EXPECT_EQ(mediaTypeOf(entry), QString::fromLatin1(c.mediaType)) << c.contentType << " " << c.name;
    }
}

}  // namespace
}  // namespace qm
