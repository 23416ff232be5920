/*
 * Tests how a batch of local files gets its names on a drive and is queued for upload. The
 * free-number rule is first checked as a plain function, then the whole path runs against a test
 * server: queuePanUploads lists the target folders, reports how many uploads it queued, and the
 * notifier carries the transfers out. A test therefore waits twice, for the queued count and then
 * for each transfer's result, before it reads the server's files from disk.
 */
#include "support/drive_fixture.h"

#include "core/db/app_database.h"
#include "core/drive/drive_password_store.h"
#include "core/drive/pan_state_notifier.h"
#include "core/drive/pan_upload_plan.h"
#include "support/event_loop.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>

namespace qm {
namespace {

using test::DriveTest;
using test::processEventsUntil;

// The number goes before the extension and starts at 2; "README" has no extension and gets it at
// the end. With "a.txt" and "a-2.txt" taken, the answer is "a-3.txt". Names are compared by case,
// so "A.txt" stays free beside "a.txt".
TEST(FreeRemoteNameTest, TakesTheFirstFreeNumber) {
    const struct {
        const char* name;
        QSet<QString> taken;
        const char* expected;
    } cases[] = {
        {"a.txt", {}, "a.txt"},
        {"a.txt", {QStringLiteral("a.txt")}, "a-2.txt"},
        {"a.txt", {QStringLiteral("a.txt"), QStringLiteral("a-2.txt")}, "a-3.txt"},
        {"README", {QStringLiteral("README")}, "README-2"},
        {"A.txt", {QStringLiteral("a.txt")}, "A.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(freeRemoteName(QString::fromLatin1(c.name), c.taken), QString::fromLatin1(c.expected)) << c.name;
    }
    // A name in decomposed Unicode is the one its composed twin took, and the other way round.
    const QString composed = QStringLiteral("caf\u00e9.txt");
    // Here the accent is a code point of its own after a plain "e", so the two strings differ
    // although they look alike.
    const QString decomposed = QStringLiteral("cafe\u0301.txt");
    // The taken set holds names in takenForm, while the answer keeps the form that was asked for:
    // only the number is added.
    EXPECT_EQ(freeRemoteName(decomposed, {takenForm(composed)}), QStringLiteral("cafe\u0301-2.txt"));
    EXPECT_EQ(freeRemoteName(composed, {takenForm(decomposed)}), QStringLiteral("caf\u00e9-2.txt"));
}

class PanUploadPlanTest : public DriveTest {
protected:
    // The base fixture is set up before its persistence_ is dereferenced here. The password is
    // stored under the uuid of the same drive that firstInit then receives.
    void SetUp() override {
        DriveTest::SetUp();
        notifier_ = std::make_unique<PanStateNotifier>(backend_, *persistence_, database_);
        const UserPanInfo info = drive(1, QStringLiteral("digest"));
        ASSERT_TRUE(DrivePasswordStore(*persistence_).setPanPass(info.uuid, password()).ok());
        notifier_->firstInit({info});
    }
    // The condition is never true, so this wait runs its full time while events are handled.
    void TearDown() override {
        // The HTTP thread lets go of the last finished request's callback first: a client's
        // engine must not be released on its own thread.
        processEventsUntil([] { return false; }, 200);
        // The notifier was built on *persistence_, so it goes before the base fixture is torn
        // down.
        notifier_.reset();
        DriveTest::TearDown();
    }

    // Opening for writing truncates, so two calls with the same relative name leave one file with
    // the later content, while each item keeps the size of its own content.
    PanUploadItem local(const QString& relativeName, const QByteArray& content) {
        const QString path = homePath() + QStringLiteral("/local/") + relativeName;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return {relativeName, path, QStringLiteral("text"), content.size()};
    }

    // Every transfer has a result.
    bool allFinished(size_t count) {
        // The count covers every transfer since SetUp, not just the latest batch. It is checked
        // first because the loop would accept an empty list. A result may also be a failure, so
        // the tests compare the served content afterwards.
        return processEventsUntil(
            [&] {
                const auto& entries = *notifier_->fileStates().state().entries;
                if (entries.size() < count) return false;
                for (const PanFileStateRef& e : entries) if (!e->result) return false;
                return true;
            },
            30000);
    }

    // The marker keeps a file that is not there apart from an empty one.
    static QByteArray served(const QString& path) {
        QFile file(server_->dataPath() + path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    test::ScriptedDriveBackend backend_;
    AppDatabase database_{AppDatabase::Options{.folder = homePath()}};
    std::unique_ptr<PanStateNotifier> notifier_;
};

// A dropped folder keeps its folders, and no name replaces another: neither one already on the
// drive nor one of the same batch.
TEST_F(PanUploadPlanTest, KeepsRelativeFoldersAndNeverReplaces) {
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/plan")));
    ASSERT_TRUE(server_->serve(QStringLiteral("/plan/a.txt"), "already there"));
    const WebDavClient client = notifier_->getWebDavClient(QStringLiteral("uuid-1")).value();
    std::optional<Result<int>> queued;
    QObject receiver;
    // "a.txt" is taken on the drive and becomes "a-2.txt". "box/a.txt" keeps its name, since names
    // are counted within each folder and "box" is new.
    queuePanUploads(*notifier_, client, QStringLiteral("/plan/"),
                    {local(QStringLiteral("a.txt"), "top"), local(QStringLiteral("box/a.txt"), "first"),
                     local(QStringLiteral("box/deep/b.txt"), "deep")},
                    &receiver, [&](Result<int> done) { queued = std::move(done); });
    ASSERT_TRUE(processEventsUntil([&] { return queued.has_value(); }, 30000));
    ASSERT_TRUE(queued->ok()) << queued->error().message.toStdString();
    EXPECT_EQ(queued->value(), 3);
    ASSERT_TRUE(allFinished(3));
    EXPECT_EQ(served(QStringLiteral("/plan/a.txt")), "already there");
    EXPECT_EQ(served(QStringLiteral("/plan/a-2.txt")), "top");
    EXPECT_EQ(served(QStringLiteral("/plan/box/a.txt")), "first");
    EXPECT_EQ(served(QStringLiteral("/plan/box/deep/b.txt")), "deep");

    // The same names again: each takes the next free number in its own folder.
    queued.reset();
    queuePanUploads(*notifier_, client, QStringLiteral("/plan/"),
                    {local(QStringLiteral("box/a.txt"), "second"), local(QStringLiteral("box/a.txt"), "third")}, &receiver,
                    [&](Result<int> done) { queued = std::move(done); });
    ASSERT_TRUE(processEventsUntil([&] { return queued.has_value(); }, 30000));
    // Three transfers from the first batch and two from this one.
    ASSERT_TRUE(allFinished(5));
    EXPECT_EQ(served(QStringLiteral("/plan/box/a.txt")), "first");
    EXPECT_EQ(served(QStringLiteral("/plan/box/a-2.txt")), "third");  // both locals are one file, written last
    const auto& entries = *notifier_->fileStates().state().entries;
    // Entries stand in the order they were queued, so 3 and 4 are the second batch. The first
    // takes "a-2.txt", which makes the next one go on to "a-3.txt" within the same batch.
    EXPECT_EQ(entries[3]->entity.panPath, QStringLiteral("/plan/box/a-2.txt"));
    EXPECT_EQ(entries[4]->entity.panPath, QStringLiteral("/plan/box/a-3.txt"));
}

// Whether the drive is reached directly or behind a redirect, a name already there, also in the
// other Unicode form, gives way to a numbered one.
TEST_F(PanUploadPlanTest, NeverReplacesBehindARedirectOrAcrossUnicodeForms) {
    const UserPanInfo moved = drive(2, QStringLiteral("moved"));
    notifier_->addUserPan(moved);
    notifier_->setPanPass(moved.uuid, password());
    const QString composed = QStringLiteral("caf\u00e9.txt");
    const QString decomposed = QStringLiteral("cafe\u0301.txt");
    // Both drives share one notifier, so the number to wait for grows from 2 to 4.
    size_t transfers = 0;
    for (const QString& uuid : {QStringLiteral("uuid-1"), moved.uuid}) {
        SCOPED_TRACE(uuid.toStdString());
        // Each drive gets its own folder because both are checked in the same server data
        // directory; the second round would otherwise find the files of the first.
        const QString folder = QStringLiteral("/twins-") + uuid;
        ASSERT_TRUE(server_->serve(folder + QStringLiteral("/a.txt"), "already there"));
        ASSERT_TRUE(server_->serve(folder + u'/' + composed, "composed"));
        const WebDavClient client = notifier_->getWebDavClient(uuid).value();
        std::optional<Result<int>> queued;
        QObject receiver;
        queuePanUploads(*notifier_, client, folder + u'/', {local(QStringLiteral("a.txt"), "new"), local(decomposed, "decomposed")},
                        &receiver, [&](Result<int> done) { queued = std::move(done); });
        ASSERT_TRUE(processEventsUntil([&] { return queued.has_value(); }, 30000));
        ASSERT_TRUE(queued->ok()) << queued->error().message.toStdString();
        transfers += 2;
        ASSERT_TRUE(allFinished(transfers));
        EXPECT_EQ(served(folder + QStringLiteral("/a.txt")), "already there");
        EXPECT_EQ(served(folder + QStringLiteral("/a-2.txt")), "new");
        EXPECT_EQ(served(folder + u'/' + composed), "composed");
        EXPECT_EQ(served(folder + QStringLiteral("/cafe\u0301-2.txt")), "decomposed");
    }
}

// When the target folder cannot be listed, the taken names are unknown, so the batch ends with an
// error and no transfer is queued.
TEST_F(PanUploadPlanTest, AFolderThatCannotBeListedIsReported) {
    const WebDavClient client = notifier_->getWebDavClient(QStringLiteral("uuid-1")).value();
    std::optional<Result<int>> queued;
    QObject receiver;
    queuePanUploads(*notifier_, client, QStringLiteral("/missing-folder/"), {local(QStringLiteral("x.txt"), "x")}, &receiver,
                    [&](Result<int> done) { queued = std::move(done); });
    ASSERT_TRUE(processEventsUntil([&] { return queued.has_value(); }, 30000));
    EXPECT_FALSE(queued->ok());
    EXPECT_TRUE(notifier_->fileStates().state().entries->empty());
}

}  // namespace
}  // namespace qm
