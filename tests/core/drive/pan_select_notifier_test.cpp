/*
 * Checks the folder browser of the drives: PanSelectNotifier lists a folder through a WebDavClient
 * and keeps one entry per client id, with the path, the files and the matching records from the
 * database. The tests use a real WebDAV server, or small HTTP servers where a certain refusal or
 * size is needed, and run the event loop until the answer arrives. A listing that succeeds
 * replaces the drive's entry. One that fails or has been overtaken leaves the entry as it was, and
 * a failure is also told through a toast.
 */
#include "support/drive_fixture.h"
#include "webdav_test_support.h"

#include "core/db/app_database.h"
#include "core/db/db_test_support.h"
#include "core/db/pan_entity_dao.h"
#include "core/drive/pan_loading_notifier.h"
#include "core/drive/pan_select_notifier.h"
#include "core/drive/webdav_listing.h"
#include "core/i18n/failure_in_words.h"
#include "core/net/curl_engine.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"

#include <QDir>
#include <QFile>

namespace qm {
namespace {

using test::DriveTest;
using test::processEventsUntil;

// Each row gives a path and the three values derived from it. An empty path acts as the root, and
// a closing slash makes no difference: "/a/b" and "/a/b/" both give the select path "/a/b/", the
// parent "/a/" and the folder name "b".
TEST(PanSelectorData, PathHelpers) {
    const struct {
        const char* path;
        const char* select;
        const char* parent;
        const char* folder;
    } cases[] = {
        {"", "/", "/", "/"},
        {"/", "/", "/", "/"},
        {"/a/b", "/a/b/", "/a/", "b"},
        {"/a/b/", "/a/b/", "/a/", "b"},
        {"/a/", "/a/", "/", "a"},
    };
    for (const auto& c : cases) {
        const PanSelectorData data{QStringLiteral("d"), QString::fromUtf8(c.path), {}, {}};
        EXPECT_EQ(data.getSelectPath(), QString::fromUtf8(c.select)) << c.path;
        EXPECT_EQ(data.getParentPath(), QString::fromUtf8(c.parent)) << c.path;
        EXPECT_EQ(data.getFolderName(), QString::fromUtf8(c.folder)) << c.path;
    }
    // The new name takes the place of the last step and is not added below it: "/a/b/" with "c"
    // gives "/a/c".
    EXPECT_EQ((PanSelectorData{QStringLiteral("d"), QStringLiteral("/a/b/"), {}, {}}).getNewPath(QStringLiteral("c")),
              QStringLiteral("/a/c"));
    // One step for each level, starting at the root: "/a/b/" gives "/", "/a" and "/a/b". These
    // paths have no closing slash, unlike the one from getSelectPath().
    const std::vector<PanFolderInfo> steps = PanSelectorData{QStringLiteral("d"), QStringLiteral("/a/b/"), {}, {}}.generateFolders();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].path, QStringLiteral("/"));
    EXPECT_FALSE(steps[0].name.isEmpty());
    EXPECT_EQ(steps[1], (PanFolderInfo{QStringLiteral("a"), QStringLiteral("/a")}));
    EXPECT_EQ(steps[2], (PanFolderInfo{QStringLiteral("b"), QStringLiteral("/a/b")}));
    EXPECT_EQ(PanSelectorData{}.generateFolders().size(), 1u) << "an empty path has only the root";
}

// The notifier works with database_ and loading_, so select_ is declared after them and is
// destroyed before them. Toasts and loading states are collected in lists that the tests inspect
// afterwards.
class PanSelectNotifierTest : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        select_ = std::make_unique<PanSelectNotifier>(database_, loading_);
        select_->setShowToast([this](const QString& text) { toasts_.append(text); });
        loading_.watch(&watcher_, [this](const LoadingState& s) { loadingStates_.push_back(s); });
    }

    // The id becomes the key under which the notifier keeps the drive's entry. The location picks
    // the part of the server to use, so two clients can reach the same files at different
    // addresses.
    WebDavClient client(const QString& id, const QString& location) {
        return WebDavClient({id, server_->url(location), QString::fromLatin1(test::ApacheDav::kUser), password()}, engine_);
    }

    // Turns the callback into a plain return value by running the event loop until the answer is
    // there. No answer within 20 seconds also counts as false.
    bool selectFolder(const WebDavClient& dav, const QString& path) {
        std::optional<bool> answer;
        select_->selectFolder(dav, path, [&](bool ok) { answer = ok; });
        processEventsUntil([&] { return answer.has_value(); }, 20000);
        return answer.value_or(false);
    }

    static void makeServed(const QString& path) { ASSERT_TRUE(server_->serve(path, "x")); }

    AppDatabase database_{AppDatabase::Options{.folder = homePath()}};
    PanLoadingNotifier loading_;
    std::unique_ptr<PanSelectNotifier> select_;
    std::shared_ptr<CurlEngine> engine_ = CurlEngine::create(QStringLiteral("select-test"));
    QObject watcher_;
    std::vector<LoadingState> loadingStates_;
    QStringList toasts_;
};

TEST_F(PanSelectNotifierTest, ListingsKeepEachDrivesFolderAndItsRecords) {
    makeServed(QStringLiteral("/browse/a.txt"));
    makeServed(QStringLiteral("/browse/b.txt"));
    makeServed(QStringLiteral("/browse/sub/c.txt"));
    PanEntityDao dao(database_);
    // Two records share one drive path and differ in their local path, which sets up the check
    // below that only the first is shown.
    for (const char* local : {"/first/a.txt", "/second/a.txt"}) {
        PanLocalEntity record;
        record.fileName = QStringLiteral("a.txt");
        record.panPath = QStringLiteral("/browse/a.txt");
        record.localPath = QString::fromLatin1(local);
        ASSERT_TRUE(test::await(dao.addRecord(record.toCompanion())).ok());
    }

    const WebDavClient a = client(QStringLiteral("A"), QStringLiteral("digest"));
    const WebDavClient b = client(QStringLiteral("B"), QStringLiteral("basic"));
    // A drive opened for the first time shows the root.
    select_->selectCurrent(a);
    // selectCurrent() is given no callback here, so the test waits for the entry itself to appear.
    ASSERT_TRUE(processEventsUntil([&] { return select_->getPanSelectorData(QStringLiteral("A")) != nullptr; }, 30000));
    EXPECT_EQ(select_->getPanSelectorData(QStringLiteral("A"))->path, QStringLiteral("/"));

    ASSERT_TRUE(selectFolder(a, QStringLiteral("/browse")));
    const PanSelectorDataRef shown = select_->getPanSelectorData(QStringLiteral("A"));
    EXPECT_EQ(shown->path, QStringLiteral("/browse")) << "kept as asked";
    // The three are a.txt, b.txt and the folder sub. c.txt lies one level deeper and is not
    // counted.
    EXPECT_EQ(shown->files.size(), 3u);
    ASSERT_EQ(shown->records.size(), 1u) << "one record per listed path, the first";
    EXPECT_EQ(shown->records[0].localPath, QStringLiteral("/first/a.txt"));

    // B is listed after A yet stands at index 0: a drive listed for the first time goes to the
    // front.
    ASSERT_TRUE(selectFolder(b, QStringLiteral("/")));
    ASSERT_EQ(select_->state().entries.size(), 2u);
    EXPECT_EQ(select_->state().entries[0]->clientId, QStringLiteral("B"));
    ASSERT_TRUE(selectFolder(a, QStringLiteral("/browse/sub/")));
    EXPECT_EQ(select_->state().entries[0]->clientId, QStringLiteral("B")) << "a drive listed again keeps its place";
    EXPECT_EQ(select_->state().entries[1]->path, QStringLiteral("/browse/sub/"));

    // Going up lists the parent; a finished transfer elsewhere lists nothing.
    select_->selectCurrentParentDir(a);
    ASSERT_TRUE(processEventsUntil([&] { return select_->getPanSelectorData(QStringLiteral("A"))->path == QStringLiteral("/browse/"); }, 30000));
    // An entry is replaced by a new object when a listing succeeds, so comparing references shows
    // whether one took place, even when the path is the same.
    const PanSelectorDataRef before = select_->getPanSelectorData(QStringLiteral("A"));
    // Given a path, selectCurrent() lists again only if that is the folder the drive is showing. A
    // shows /browse/ and not /elsewhere, and C has no entry at all, so neither call may change
    // anything.
    select_->selectCurrent(a, QStringLiteral("/elsewhere"));
    select_->selectCurrent(client(QStringLiteral("C"), QStringLiteral("digest")), QStringLiteral("/browse"));
    // The condition is never true, so this simply runs the event loop for 300 ms and gives an
    // unwanted listing time to show itself.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(select_->getPanSelectorData(QStringLiteral("A")), before);
    EXPECT_EQ(select_->getPanSelectorData(QStringLiteral("C")), nullptr);
    // /browse matches the shown /browse/ despite the missing slash, so this time the folder is
    // listed again.
    select_->selectCurrent(a, QStringLiteral("/browse"));
    EXPECT_TRUE(processEventsUntil([&] { return select_->getPanSelectorData(QStringLiteral("A")) != before; }, 30000));
    EXPECT_TRUE(toasts_.isEmpty());
}

// A listing asked for earlier that ends later (here: more entries to look up) must not replace the
// newer one, as after a delete, when the list asked for before it would bring the entry back.
TEST_F(PanSelectNotifierTest, TheListingAskedForLastDecidesWhicheverEndsLast) {
    // Forty files against one make the older listing the longer one.
    for (int i = 0; i < 40; ++i) makeServed(QStringLiteral("/many/f%1.txt").arg(i));
    makeServed(QStringLiteral("/few/only.txt"));
    const WebDavClient a = client(QStringLiteral("A"), QStringLiteral("digest"));
    std::optional<bool> older;
    std::optional<bool> newer;
    select_->selectFolder(a, QStringLiteral("/many"), [&](bool ok) { older = ok; });
    select_->selectFolder(a, QStringLiteral("/few"), [&](bool ok) { newer = ok; });
    // Both callbacks must run. The overtaken request is answered with false rather than dropped,
    // and it raises no toast because nothing failed.
    ASSERT_TRUE(processEventsUntil([&] { return older && newer; }, 30000));
    EXPECT_FALSE(*older) << "superseded";
    EXPECT_TRUE(*newer);
    EXPECT_EQ(select_->getPanSelectorData(QStringLiteral("A"))->path, QStringLiteral("/few"));
    EXPECT_TRUE(toasts_.isEmpty());
}

TEST_F(PanSelectNotifierTest, AFailedListingKeepsTheShownFolder) {
    const WebDavClient a = client(QStringLiteral("A"), QStringLiteral("digest"));
    ASSERT_TRUE(selectFolder(a, QStringLiteral("/")));
    const PanSelectorDataRef before = select_->getPanSelectorData(QStringLiteral("A"));
    EXPECT_FALSE(selectFolder(a, QStringLiteral("/no such folder")));
    // The same object is still in place, so the failed listing has not touched the entry.
    EXPECT_EQ(select_->getPanSelectorData(QStringLiteral("A")), before);
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("Cannot read the folder /no such folder: it may not exist, or the network failed")});
    // The failure also reaches the loading bar as state -1. Only the collected states show this
    // for certain, since the bar later returns to idle by itself.
    EXPECT_TRUE(std::any_of(loadingStates_.begin(), loadingStates_.end(), [](const LoadingState& s) { return s.state == -1; }));
    // The bar's fill runs out and leaves it idle.
    EXPECT_TRUE(processEventsUntil([&] { return loading_.state() == LoadingState{}; }, 30000));
}

// A folder the server refuses for another reason than its absence says which.
TEST_F(PanSelectNotifierTest, AFolderTheServerRefusesSaysWhy) {
    // Answers 403 to every request, so the refusal has a cause other than a missing folder.
    test::TestHttpServer refusing(test::serverAt(QStringLiteral("127.0.0.76")), [&](const auto&) {
        return std::optional(test::TestHttpServer::Response{403, "text/plain", "no"});
    });
    ASSERT_TRUE(refusing.listening());
    const WebDavClient dav({QStringLiteral("R"), refusing.url(QStringLiteral("/dav/")), QStringLiteral("u"), QStringLiteral("p")}, engine_);
    EXPECT_FALSE(selectFolder(dav, QStringLiteral("/secret")));
    ASSERT_EQ(toasts_.size(), 1);
    // The toast text is passed through failureInWords() before it is compared, so the check is on
    // the sentence with the reason in it.
    EXPECT_EQ(failureInWords(toasts_[0]), QStringLiteral("Cannot read the folder /secret: the server does not allow this"))
        << toasts_[0].toStdString();
}

// A folder whose listing passes the limit is not shown; the toast names the limit, not a missing
// folder or the network.
TEST_F(PanSelectNotifierTest, AListingOverTheLimitIsReportedWithTheLimit) {
    // The document is well formed and lists nothing. The spaces alone fill the limit and the tags
    // push it over, so size is the only reason to refuse it.
    const QByteArray overLimit = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" +
                                 QByteArray(kMaxListingBytes, ' ') + "</D:multistatus>";
    test::TestHttpServer huge(test::serverAt(QStringLiteral("127.0.0.74")), [&](const auto&) {
        return std::optional(test::TestHttpServer::Response{207, "application/xml", overLimit});
    });
    ASSERT_TRUE(huge.listening());
    const WebDavClient dav({QStringLiteral("H"), huge.url(QStringLiteral("/dav/")), QStringLiteral("u"), QStringLiteral("p")},
                           engine_);
    EXPECT_FALSE(selectFolder(dav, QStringLiteral("/big/")));
    // H had no entry before, and a refused first listing does not create one.
    EXPECT_EQ(select_->getPanSelectorData(QStringLiteral("H")), nullptr);
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("Cannot read the folder /big/: the folder listing is larger than the limit of 64 MiB")});
}

}  // namespace
}  // namespace qm
