/*
 * Sends uploads and downloads through a PanStateNotifier to WebDAV servers and follows them to
 * their end. A test adds drives with their passwords, takes a client from the notifier, queues an
 * entry and waits in finished() for the result in fileStates(). The outcome is then compared with
 * the files on the server and in the save folder, the recorded rows, and the toasts_ and done_
 * lists filled by the notifier's callbacks. Transfers to one drive take turns on its worker, while
 * different drives work at the same time.
 */
#include "support/drive_fixture.h"

#include "core/db/app_database.h"
#include "core/db/db_test_support.h"
#include "core/db/pan_entity_dao.h"
#include "core/drive/drive_password_store.h"
#include "core/drive/pan_download_files.h"
#include "core/drive/pan_state_notifier.h"
#include "core/foundation/logger.h"
#include "support/event_loop.h"
#include "support/hostile_http_server.h"
#include "support/hostile_names.h"
#include "support/qt_print.h"
#include "support/webdav_answers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>

namespace qm {
namespace {

using test::DriveTest;
using test::processEventsUntil;

class PanTransferTest : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(saveDir()));
        notifier_ = std::make_unique<PanStateNotifier>(backend_, *persistence_, database_);
        notifier_->setSaveDir([this]() -> Result<QString> { return saveDir(); });
        // This callback and the next capture the fixture and append to its lists, so the notifier
        // must be gone before those lists are.
        notifier_->setShowToast([this](const QString& text) { toasts_.append(text); });
        notifier_->setTransferDone([this](const PanIsolateData& task) { done_.append(task.entity.id); });
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so toasts_ and done_ would go before notifier_.
        // Resetting it here keeps a late callback from appending to a destroyed list.
        notifier_.reset();
        DriveTest::TearDown();
    }

    QString saveDir() const { return homePath() + QStringLiteral("/save"); }

    // Drives with their passwords on this device, checked.
    void addDrives(const std::vector<UserPanInfo>& drives) {
        // Passwords go in before firstInit, which starts checks that need them. A failed ASSERT
        // leaves only this helper, not the test that called it.
        for (const UserPanInfo& d : drives) ASSERT_TRUE(DrivePasswordStore(*persistence_).setPanPass(d.uuid, password()).ok());
        notifier_->firstInit(drives);
    }

    // Needs a drive that is listed with an address and a password, since getWebDavClient gives an
    // empty result otherwise. It does not need the drive's check to be finished.
    WebDavClient clientOf(qint64 id) { return notifier_->getWebDavClient(QStringLiteral("uuid-%1").arg(id)).value(); }

    // Writes the content to a local file in the home folder and describes its upload to /up/ under
    // the same name. The test has to make the /up folder on the server, and driveId must be the
    // drive whose client is passed along.
    PanLocalEntity uploadOf(qint64 driveId, const QString& name, const QByteArray& content) {
        const QString local = homePath() + u'/' + name;
        QFile file(local);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // QFile buffers this write. The file is closed when the function returns, so the content
        // is on disk before the caller can queue the upload.
        file.write(content);
        PanLocalEntity entity;
        entity.fileName = name;
        entity.fileType = QStringLiteral("text");
        entity.fileSize = content.size();
        entity.webdavClientId = QStringLiteral("uuid-%1").arg(driveId);
        entity.panPath = QStringLiteral("/up/") + name;
        entity.localPath = local;
        entity.timestamp = QDateTime::currentDateTime();
        return entity;
    }

    // The transfer state of the n-th transfer started, once it has a result.
    PanFileStateRef finished(size_t index, int timeoutMs = 30000) {
        processEventsUntil(
            [&] {
                // Fetched anew on each pass, since the list can change while events are processed.
                const auto& entries = *notifier_->fileStates().state().entries;
                return entries.size() > index && entries[index]->result.has_value();
            },
            timeoutMs);
        // The result of the wait is ignored and the condition tested again, so a timeout gives
        // null. Callers must assert the pointer before using it.
        const auto& entries = *notifier_->fileStates().state().entries;
        return entries.size() > index && entries[index]->result ? entries[index] : nullptr;
    }

    // The marker for a file that cannot be opened keeps it distinct from an empty one, which reads
    // as no bytes.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static void makeServed(const QString& path, const QByteArray& content) { ASSERT_TRUE(server_->serve(path, content)); }

    test::ScriptedDriveBackend backend_;
    AppDatabase database_{AppDatabase::Options{.folder = homePath()}};
    std::unique_ptr<PanStateNotifier> notifier_;
    QStringList toasts_;
    QList<qint64> done_;
};

TEST_F(PanTransferTest, UploadIsRecordedAndReportedWithItsOwnKey) {
    addDrives({drive(1, QStringLiteral("digest"))});
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/up")));
    notifier_->addSendEntry(clientOf(1), uploadOf(1, QStringLiteral("one.txt"), "first"));
    notifier_->addSendEntry(clientOf(1), uploadOf(1, QStringLiteral("two.txt"), "second"));

    const PanFileStateRef first = finished(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->result, (PanResp{0, QString(), true}));
    EXPECT_TRUE(first->isUpload);
    EXPECT_EQ(first->percent, 1.0);
    EXPECT_EQ(read(server_->dataPath() + QStringLiteral("/up/one.txt")), "first");
    // The second waited for the worker of that server and started at a later tick.
    const PanFileStateRef second = finished(1, 20000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->result->code, 0);
    EXPECT_NE(first->entity.id, second->entity.id);
    // A state can also be found by its own key, and the lookup gives the very entry seen in the
    // list.
    EXPECT_EQ(notifier_->fileStates().getPanFileState(second->key()), second);
    EXPECT_EQ(read(server_->dataPath() + QStringLiteral("/up/two.txt")), "second");
    // Each upload is reported once, in the order queued.
    EXPECT_EQ(done_, (QList<qint64>{first->entity.id, second->entity.id}));

    const Result<std::vector<PanLocalEntityTbData>> rows = test::await(PanEntityDao(database_).getAll());
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(rows->front().panPath, QStringLiteral("/up/one.txt"));
}

// A large upload reports its share many times; the log keeps a few of those reports per file.
TEST_F(PanTransferTest, AnUploadLogsItsProgressAFewTimesOnly) {
    addDrives({drive(1, QStringLiteral("digest"))});
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/up")));
    // Starts capturing before the upload is queued, so the first report is not missed.
    test::LogCapture logs;
    // 24 << 20 is 25,165,824 bytes, enough for the upload to pass through many shares on its way.
    notifier_->addSendEntry(clientOf(1), uploadOf(1, QStringLiteral("big.bin"), QByteArray(24 << 20, 'b')));
    const PanFileStateRef sent = finished(0, 60000);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->result->code, 0);
    EXPECT_EQ(sent->percent, 1.0);
    int progressLines = 0;
    for (const LogRecord& record : logs.records(QStringLiteral("PanUploader"))) {
        // What remains after result lines and the worker's ready line are set aside is counted as
        // progress, so any new kind of line from PanUploader would count too.
        const bool result = record.message.contains(QStringLiteral("\"code\""));
        const bool ready = record.message.contains(QStringLiteral("worker ready"));
        if (!result && !ready) ++progressLines;
    }
    // At most the first report and one per quarter, each as its two lines.
    EXPECT_LE(progressLines, 10);
    // The limit above is (1 first report + 4 quarters) x 2 lines = 10. The lower limit is a single
    // report of 2 lines, so logging no progress at all fails as well.
    EXPECT_GE(progressLines, 2);
}

TEST_F(PanTransferTest, ServersWorkSideBySideAndTheQueueWaitsForTheWorkerOfItsHead) {
    addDrives({drive(1, QStringLiteral("digest")), drive(2, QStringLiteral("basic"))});
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/up")));
    notifier_->addSendEntry(clientOf(1), uploadOf(1, QStringLiteral("a.txt"), "a"));
    notifier_->addSendEntry(clientOf(2), uploadOf(2, QStringLiteral("b.txt"), "b"));
    notifier_->addSendEntry(clientOf(1), uploadOf(1, QStringLiteral("c.txt"), "c"));
    // A queued transfer has its state entry already, so three entries appear while c.txt is still
    // waiting for the worker that a.txt holds.
    ASSERT_TRUE(processEventsUntil([&] { return notifier_->fileStates().state().entries->size() == 3; }));
    // The checks down to the active ids look at transfers under way, so they follow the wait
    // directly with no events pumped in between, which could let a.txt finish and c.txt start.
    EXPECT_TRUE(notifier_->getPanFileHandler(QStringLiteral("uuid-1"))->busy());
    EXPECT_TRUE(notifier_->getPanFileHandler(QStringLiteral("uuid-2"))->busy());
    ASSERT_EQ(notifier_->taskQueue().size(), 1u);
    EXPECT_EQ(notifier_->taskQueue().front().entity.fileName, QStringLiteral("c.txt"));
    EXPECT_TRUE(notifier_->activeDownloadIds().isEmpty()) << "uploads have their files already";
    // Index 2 is c.txt, the third one queued. Its result shows that the queue moved on once the
    // first worker was free.
    ASSERT_TRUE(finished(2, 20000));
    EXPECT_TRUE(notifier_->taskQueue().empty());
}

TEST_F(PanTransferTest, EmptyFileIsReportedAfterFiveSecondsThenFull) {
    addDrives({drive(1, QStringLiteral("basic"))});
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/up")));
    QElapsedTimer clock;
    // Started before the upload is queued, so the measured time covers the whole five seconds for
    // which the result of an empty file is held back.
    clock.start();
    notifier_->addSendEntry(clientOf(1), uploadOf(1, QStringLiteral("empty.txt"), QByteArray()));
    const PanFileStateRef state = finished(0, 20000);
    ASSERT_TRUE(state);
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_EQ(state->result->code, 0);
    // The result may be there before the share reaches 1.0, so the share gets a wait of its own.
    EXPECT_TRUE(processEventsUntil([&] { return state->percent == 1.0; }));
    EXPECT_TRUE(QFile::exists(server_->dataPath() + QStringLiteral("/up/empty.txt")));
}

TEST_F(PanTransferTest, DownloadTakesAFreeNameAndTheRecordNamesIt) {
    addDrives({drive(1, QStringLiteral("digest"))});
    makeServed(QStringLiteral("/down/report.txt"), "from the drive");
    // Takes the plain name in the save folder beforehand. The download must then save as
    // report-2.txt and leave these four bytes alone.
    QFile existing(saveDir() + QStringLiteral("/report.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();

    WebDavEntry entry;
    entry.path = QStringLiteral("/down/report.txt");
    entry.name = QStringLiteral("report.txt");
    entry.contentType = QStringLiteral("text/plain");
    // The exact length of "from the drive", as a download is held to its listed size.
    entry.size = 14;
    entry.modified = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7));
    notifier_->addDownloadEntry(clientOf(1), entry);
    const PanFileStateRef state = finished(0);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->result->code, 0) << state->result->msg.toStdString();
    EXPECT_FALSE(state->isUpload);
    const QString saved = state->entity.localPath.value();
    EXPECT_EQ(saved, saveDir() + QStringLiteral("/report-2.txt"));
    EXPECT_EQ(read(saved), "from the drive");
    EXPECT_EQ(QFileInfo(saved).lastModified(), *entry.modified) << "the drive's time, not the download's";
    EXPECT_EQ(read(saveDir() + QStringLiteral("/report.txt")), "mine");
    // The two are report.txt and report-2.txt. Hidden files are listed as well, so a leftover part
    // file would raise the count.
    EXPECT_EQ(QDir(saveDir()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    // The record is looked up by the path on the drive and must hold the local name really used,
    // not the one the drive listed.
    const Result<std::optional<PanLocalEntity>> record =
        test::await(PanEntityDao(database_).getPanLocalEntity(QStringLiteral("/down/report.txt")));
    ASSERT_TRUE(record.ok() && record.value().has_value());
    EXPECT_EQ(record.value()->localPath, saved);
    EXPECT_EQ(record.value()->fileType, QStringLiteral("text/plain"));

    WebDavEntry unsafe = entry;
    unsafe.name = QStringLiteral("../escape.txt");
    notifier_->addDownloadEntry(clientOf(1), unsafe);
    // A refused entry gets no transfer state to wait for, so events run for a fixed 200 ms before
    // the count is compared.
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(notifier_->fileStates().state().entries->size(), 1u);
}

TEST_F(PanTransferTest, AListedNameThatCannotNameAFileHereIsRefusedWithItsReason) {
    addDrives({drive(1, QStringLiteral("basic"))});
    const QString outside = homePath() + QStringLiteral("/outside");
    // Puts two links, file-link and link-out, into the save folder, so that a name leading through
    // one of them would write outside it.
    test::plantLinks(saveDir(), outside);
    const std::vector<test::HostileName> names = test::hostileNames();
    for (const test::HostileName& hostile : names) {
        WebDavEntry entry;
        entry.path = QStringLiteral("/down/listed.txt");
        entry.name = hostile.name;
        entry.size = 3;
        notifier_->addDownloadEntry(clientOf(1), entry);
    }
    // One toast for each name, so the count tells when all are refused. The loop below then pairs
    // toast i with name i, which relies on refusals arriving in the order queued.
    ASSERT_TRUE(processEventsUntil([&] { return toasts_.size() == static_cast<qsizetype>(names.size()); }, 10000)) << toasts_.size();
    for (qsizetype i = 0; i < toasts_.size(); ++i)
        EXPECT_TRUE(toasts_[i].startsWith(QStringLiteral("Transfer error: Cannot use the name"))) << names[i].label << ": " << toasts_[i].toStdString();
    EXPECT_TRUE(notifier_->fileStates().state().entries->empty());
    // Only the two planted links may be there: no reserved name, part file or folder came from a
    // refused entry.
    EXPECT_EQ(QDir(saveDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("file-link"), QStringLiteral("link-out")}));
    EXPECT_EQ(test::escapedInto(outside), QStringList{});
}

TEST_F(PanTransferTest, TheDownloadedFileIsMadeOffTheApplicationThread) {
    addDrives({drive(1, QStringLiteral("basic"))});
    makeServed(QStringLiteral("/down/off.txt"), "off");
    // The file's folder is logged where the file is made.
    std::atomic<int> madeOnApplicationThread{0};
    std::atomic<int> made{0};
    QThread* const application = QThread::currentThread();
    Logger::setRootListener([&](const LogRecord& record) {
        // Other log lines pass by. The test depends on this prefix: if the logged text changes,
        // made stays 0 and the test fails.
        if (!record.message.startsWith(QStringLiteral("创建路径："))) return;
        ++made;
        if (QThread::currentThread() == application) ++madeOnApplicationThread;
    });
    WebDavEntry entry;
    entry.path = QStringLiteral("/down/off.txt");
    entry.name = QStringLiteral("off.txt");
    entry.size = 3;
    notifier_->addDownloadEntry(clientOf(1), entry);
    const PanFileStateRef state = finished(0);
    // The listener refers to locals of this test, so it is removed before the first ASSERT that
    // could return early and leave it behind.
    Logger::setRootListener({});
    ASSERT_TRUE(state);
    EXPECT_EQ(state->result->code, 0);
    EXPECT_EQ(read(saveDir() + QStringLiteral("/off.txt")), "off");
    // Shows that the listener did see the file being made. Without this, the zero on the next line
    // could also mean that nothing was logged.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(madeOnApplicationThread, 0);
}

TEST_F(PanTransferTest, CancelledDownloadLeavesNoFileAndASecondCancelSaysSo) {
    addDrives({drive(1, QStringLiteral("slow"))});
    makeServed(QStringLiteral("/down/slow.bin"), QByteArray(2 * 1024 * 1024, 's'));
    notifier_->cancelHandler(QStringLiteral("uuid-1"));  // no worker yet: nothing happens
    EXPECT_EQ(notifier_->getPanFileHandler(QStringLiteral("uuid-1")), nullptr);

    WebDavEntry entry;
    entry.path = QStringLiteral("/down/slow.bin");
    entry.name = QStringLiteral("slow.bin");
    entry.size = 2 * 1024 * 1024;
    notifier_->addDownloadEntry(clientOf(1), entry);
    // Waits until some bytes have arrived, so the cancel meets a running download with a reserved
    // name and a part file to remove, not one still in the queue.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& entries = *notifier_->fileStates().state().entries;
        return !entries.empty() && entries.front()->percent > 0;
    }, 30000));
    // The file manager keeps the record of a download still on its way.
    const qint64 running = notifier_->fileStates().state().entries->front()->entity.id;
    EXPECT_EQ(notifier_->activeDownloadIds(), QSet<qint64>{running});
    notifier_->cancelHandler(QStringLiteral("uuid-1"));
    const PanFileStateRef state = finished(0);
    ASSERT_TRUE(state);
    // Cancelling has its own code, -2, apart from the -1 that failed transfers end with in the
    // other tests.
    EXPECT_EQ(state->result->code, -2);
    EXPECT_TRUE(state->result->msg.contains(QStringLiteral("The request was cancelled")));
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("Task canceled")});
    // The worker still exists but has nothing left to cancel, so unlike the very first call this
    // one shows a toast.
    notifier_->cancelHandler(QStringLiteral("uuid-1"));
    EXPECT_EQ(toasts_.last(), QStringLiteral("The task has already been canceled"));
    EXPECT_TRUE(QDir(saveDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A cancelled transfer is not reported as done, and its id has left the set of active
    // downloads.
    EXPECT_TRUE(done_.isEmpty());
    EXPECT_TRUE(notifier_->activeDownloadIds().isEmpty());
}

// A server that sends past the listed size is stopped there with an error naming the file, and
// neither the part file nor the name the download reserved stays.
TEST_F(PanTransferTest, ADownloadStopsAtTheListedSizeAndLeavesNothing) {
    test::HostileHttpServer endless(test::HostileHttpServer::Behaviour::endless, QStringLiteral("127.0.0.98"), "", "x");
    ASSERT_TRUE(endless.listening());
    UserPanInfo hostile = drive(1, QStringLiteral("basic"));
    // Replaces the fixture's address before the drive is added, so the check and the download both
    // go to the endless server.
    hostile.serverUrl = endless.url(QStringLiteral("/dav/"));
    addDrives({hostile});
    WebDavEntry entry;
    entry.path = QStringLiteral("/ok.txt");
    entry.name = QStringLiteral("ok.txt");
    // The listed size is the limit: the server never stops sending, so the download itself must
    // break off after 5 bytes.
    entry.size = 5;
    notifier_->addDownloadEntry(clientOf(1), entry);
    const PanFileStateRef state = finished(0);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->result->code, -1);
    EXPECT_TRUE(state->result->msg.contains(QStringLiteral("/ok.txt is longer than the 5 bytes the drive listed")))
        << state->result->msg.toStdString();
    // The server may have written far more than 5 bytes before it was cut off, so the limit is a
    // loose 64 MiB (64 << 20 = 67,108,864 bytes).
    EXPECT_LT(endless.bodyBytesWritten(), 64 << 20);
    EXPECT_EQ(QDir(saveDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A name as long as a file name may be downloads like any other: its part file has a short
// name of its own.
TEST_F(PanTransferTest, ALongestNameDownloadsWhole) {
    addDrives({drive(1, QStringLiteral("basic"))});
    // 250 + 4 = 254 characters of one byte each, just under the 255 bytes that common file systems
    // allow. A part name made by adding a suffix of two or more characters to it would be too long
    // to create.
    const QString name = QString(250, u'n') + QStringLiteral(".txt");
    makeServed(QStringLiteral("/down/") + name, "long name");
    WebDavEntry entry;
    entry.path = QStringLiteral("/down/") + name;
    entry.name = name;
    entry.size = 9;
    notifier_->addDownloadEntry(clientOf(1), entry);
    const PanFileStateRef state = finished(0);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->result->code, 0) << state->result->msg.toStdString();
    EXPECT_EQ(read(saveDir() + u'/' + name), "long name");
    EXPECT_EQ(QDir(saveDir()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// What downloads left when the program ended in their midst goes when it starts again: each
// part file and the empty file that reserved its name. Other files stay, empty ones too.
TEST_F(PanTransferTest, UnfinishedDownloadsAreClearedAtStart) {
    // Each file is closed when the lambda returns, so it is complete on disk before the notifier
    // below starts.
    const auto plant = [&](const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    const QString reserved = saveDir() + QStringLiteral("/ok.txt");
    plant(reserved, "");
    // The usual leftover: an empty file holding the name and a part file with some of the content.
    // Both must go.
    plant(downloadPartPath(reserved), "half of i");
    const QString queued = saveDir() + QStringLiteral("/queued.txt");
    plant(queued, "");
    // A download that had not received anything yet leaves both files empty, and they must go too.
    plant(downloadPartPath(queued), "");
    // Empty like a reserved name but with no part file beside it, which is the sign that it is not
    // a leftover.
    plant(saveDir() + QStringLiteral("/empty but mine.txt"), "");
    plant(saveDir() + QStringLiteral("/mine.txt"), "mine");
    const QString whole = saveDir() + QStringLiteral("/whole.txt");
    plant(whole, "whole");
    // The part file goes, but whole.txt has content and so is not a mere reservation: it stays.
    plant(downloadPartPath(whole), "");

    // A second notifier over the same database and save folder plays the restarted program. The
    // fixture's own notifier was built in SetUp, before these files existed.
    PanStateNotifier restarted(backend_, *persistence_, database_);
    restarted.setSaveDir([this]() -> Result<QString> { return saveDir(); });
    // In name order, as QDir::entryList sorts by name unless told otherwise.
    const QStringList expected{QStringLiteral("empty but mine.txt"), QStringLiteral("mine.txt"), QStringLiteral("whole.txt")};
    processEventsUntil([&] { return QDir(saveDir()).entryList(QDir::Files | QDir::Hidden) == expected; }, 5000);
    // Compares again instead of asserting the wait, so a failure prints the files that are really
    // there.
    EXPECT_EQ(QDir(saveDir()).entryList(QDir::Files | QDir::Hidden), expected);
}

TEST_F(PanTransferTest, FailuresShowTheirToasts) {
    addDrives({drive(1, QStringLiteral("nodav")), drive(2, QStringLiteral("basic"))});
    notifier_->addSendEntry(clientOf(1), uploadOf(1, QStringLiteral("refused.txt"), "x"));
    const PanFileStateRef refused = finished(0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result->code, -1);
    ASSERT_EQ(toasts_.size(), 1);
    EXPECT_EQ(toasts_[0], QStringLiteral("Upload refused: check the WebDAV settings"));

    WebDavEntry missing;
    missing.path = QStringLiteral("/not/there.txt");
    missing.name = QStringLiteral("there.txt");
    notifier_->addDownloadEntry(clientOf(2), missing);
    // Index 1, because the refused upload keeps entry 0 in the list even though it went to another
    // drive.
    const PanFileStateRef failed = finished(1);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->result->code, -1);
    ASSERT_EQ(toasts_.size(), 2);
    // Told by the answer's status, in the user's words.
    EXPECT_EQ(toasts_[1], QStringLiteral("Transfer error: the server does not have it"));
    // The failure carries its kind and the status 404 beside the text, so the toast can be chosen
    // without reading the message.
    EXPECT_EQ(failed->failure, (Error{failed->result->msg, ErrorKind::httpStatus, 404}));
    // The name reserved for there.txt must be gone as well, not just its part file.
    EXPECT_TRUE(QDir(saveDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A refused upload is told by its status, in whatever language the server words it.
TEST_F(PanTransferTest, AnUploadRefusedInAnotherLanguageIsToldAsRefused) {
    // Answers with status 405 and a German phrase, so matching on English wording could not
    // recognise the refusal.
    test::TestHttpServer server({}, test::davAnswering({405, "text/plain", "", {}, "Methode nicht erlaubt"}));
    ASSERT_TRUE(server.listening());
    UserPanInfo elsewhere = drive(3, QStringLiteral("basic"));
    elsewhere.serverUrl = server.url(QStringLiteral("/dav/"));
    addDrives({elsewhere});
    notifier_->addSendEntry(clientOf(3), uploadOf(3, QStringLiteral("refused.txt"), "x"));
    const PanFileStateRef refused = finished(0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result->code, -1);
    // The result keeps the server's own words for the record, while the toast below is the same
    // one that the nodav drive gives.
    EXPECT_EQ(refused->result->msg, QStringLiteral("the server answered with status 405 Methode nicht erlaubt"));
    ASSERT_EQ(toasts_.size(), 1);
    EXPECT_EQ(toasts_[0], QStringLiteral("Upload refused: check the WebDAV settings"));
}

}  // namespace
}  // namespace qm
