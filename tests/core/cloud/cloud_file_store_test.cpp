/*
 * Drives cloud file transfers against local HTTP servers and checks what they leave behind: the
 * state and message in the file's row, the files in the save folder, and the storage reports
 * gathered in reports_. A test describes a file as MsgFileData, registers it through files_, and
 * then runs the event loop until the row reaches done or failed, because the transfer goes on
 * after the registering call has been answered. Uploads take two steps, first the row and then the
 * task with its address.
 */
#include "cloud_store_fixture.h"

#include "core/foundation/outside_name.h"
#include "core/foundation/peer_text.h"
#include "core/i18n/translations.h"
#include "core/lan/network_state.h"
#include "support/hostile_names.h"
#include "support/hostile_http_server.h"
#include "support/test_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace qm::test {
namespace {

// Answers every request with a body and no length, then closes the connection.
class UnframedServer {
public:
    // Listening without a port lets the system pick a free one, which url() reads back. The body
    // is captured by value, since the handlers run long after the constructor has returned.
    explicit UnframedServer(QByteArray body) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, body] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
                // disconnectFromHost still writes out what is buffered before it closes. With no
                // Content-Length in the header, this close is what tells the client that the body
                // is complete.
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/object").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

class CloudFileStoreTest : public CloudStoreTest {
protected:
    QString folder() const { return homePath() + QStringLiteral("/Downloads"); }

    // Makes the save folder itself but no folder inside it, so a name like "album/got.txt" needs
    // its subfolder created beforehand. Returns the full path of the written file.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile out(folder() + u'/' + name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }

    // The state column is a nested optional: it may be unset, or set to null. Both cases, and a
    // missing row, read as -9.
    qint64 stateOf(const QString& fileId) const {
        const LocalFileMsgTbCompanion* row = files_->getFileMsg(fileId);
        return row ? row->fileHandleState.value_or(std::nullopt).value_or(-9) : -9;
    }
    // A row held for manual download or still prepared does not count as ended, so waiting on such
    // a row runs into the timeout.
    bool ended(const QString& fileId) const {
        return stateOf(fileId) == filestate::kDone || stateOf(fileId) == filestate::kFailed;
    }
    // Hidden files are included so that a leftover whose name starts with a dot would show up too.
    // Subfolders are not listed.
    QStringList folderEntries() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(CloudFileStoreTest, ALoadOfStoredRowsNeverTakesBackALaterChange) {
    MsgFileData file;
    file.fileId = QStringLiteral("file-late-1");
    file.msgId = QStringLiteral("msg-late-1");
    file.fileName = QStringLiteral("a.txt");
    file.fileSize = 3;
    file.isUpload = true;
    file.fileLocalPath = writeFile(QStringLiteral("a.txt"), "abc");
    // The row has to be in the table with its earlier state, or the load below would have nothing
    // old to bring back.
    ASSERT_TRUE(await(files_->addPreUploadFileMsg(file)).ok());

    // The table is read before the worker's result is written, and answers after it was held.
    const Future<Status> loaded = files_->loadLocalFiles({file.msgId});
    (void)files_->setFileHandleData(file.fileId, filestate::kDone, QStringLiteral("done"));
    ASSERT_TRUE(await(loaded).ok());
    EXPECT_EQ(stateOf(file.fileId), filestate::kDone);
}

TEST_F(CloudFileStoreTest, DownloadsTakeTheirOwnFreeNameAndLeaveNothingBehindWhenTheyFail) {
    // Goes into the query of the addresses built by at(), so that the log check at the end can
    // search for it.
    const QByteArray secret = "X-Amz-Signature=topsecret";
    TestHttpServer storage({}, [](const TestHttpServer::Request& r) -> std::optional<TestHttpServer::Response> {
        // The query is cut off first: "/hello?X-Amz-Signature=topsecret" is matched as "/hello".
        const QByteArray path = r.target.left(r.target.indexOf('?'));
        if (path == "/hello") return TestHttpServer::Response{200, "application/octet-stream", "hello"};
        if (path == "/short") return TestHttpServer::Response{200, "application/octet-stream", "hell"};
        if (path == "/expired") return TestHttpServer::Response{403, "application/xml", "<Error/>"};
        if (path == "/empty") return TestHttpServer::Response{200, "application/octet-stream", ""};
        return TestHttpServer::Response{404, "application/xml", "<Error/>"};
    });
    ASSERT_TRUE(storage.listening());
    UnframedServer unframed("no length");
    // The downloads below ask for exactly this path, so none of them may get the plain name a.bin
    // or touch its content.
    const QString taken = writeFile(QStringLiteral("a.bin"), "someone else's");
    LogCapture logs;

    struct Case {
        QString fileId;
        QString url;
        qint64 size;
        qint64 state;
        QString message;
        QString savedName;  // empty: nothing new in the folder
        // Start of the expected report after the message and file ids: the bytes received, 1 or 0
        // for success, then the text. "4 0" means four bytes arrived and the download failed.
        QString report;
    };
    const auto at = [&](const char* path) { return storage.url(QString::fromLatin1(path)) + u'?' + QString::fromLatin1(secret); };
    // The order matters because saved names count upwards. file-ok finds a.bin taken and gets
    // a-2.bin; the three failures after it use up no number, so file-empty gets a-3.bin and
    // file-unframed a-4.bin. An empty file of announced size 0 is a success, and so is a body
    // without a length once its nine bytes match the announced nine.
    const std::vector<Case> cases{
        {QStringLiteral("file-ok"), at("/hello"), 5, filestate::kDone, t().general.downloadComplete(), QStringLiteral("a-2.bin"), QStringLiteral("5 1 ") + t().general.downloadComplete()},
        {QStringLiteral("file-short"), at("/short"), 5, filestate::kFailed, QStringLiteral("the download has 4 bytes where 5 were announced"), {}, QStringLiteral("4 0")},
        {QStringLiteral("file-expired"), at("/expired"), 5, filestate::kFailed, CloudFileStore::noPermissionText(), {}, QStringLiteral("0 0")},
        // Gone from the store: its message was deleted on the other device.
        {QStringLiteral("file-missing"), at("/missing"), 5, filestate::kFailed, t().cloudMessages.deletedElsewhere(), {}, QStringLiteral("0 0")},
        {QStringLiteral("file-empty"), at("/empty"), 0, filestate::kDone, t().general.downloadComplete(), QStringLiteral("a-3.bin"), QStringLiteral("0 1 ") + t().general.downloadComplete()},
        {QStringLiteral("file-unframed"), unframed.url(), 9, filestate::kDone, t().general.downloadComplete(), QStringLiteral("a-4.bin"), QStringLiteral("9 1 ") + t().general.downloadComplete()},
        {QStringLiteral("file-nowhere"), QString(), 5, filestate::kFailed, QStringLiteral("the file file-nowhere has no download address"), {}, QStringLiteral("0 0")},
    };
    for (const Case& c : cases) {
        MsgFileData received = file(c.fileId, c.size);
        received.getUrl = c.url;
        received.fileLocalPath = taken;
        // The folder is compared before and after, so a leftover of a failed download is noticed
        // under whatever name it has.
        const QStringList before = folderEntries();
        const Status queued = await(files_->addDownloadFileMsg(received, true));
        ASSERT_TRUE(queued.ok()) << queued.error().message.toStdString();
        ASSERT_TRUE(processEventsUntil([&] { return ended(c.fileId); }, 30000)) << c.fileId.toStdString();
        const LocalFileMsgTbCompanion* row = files_->getFileMsg(c.fileId);
        EXPECT_EQ(stateOf(c.fileId), c.state) << c.fileId.toStdString();
        EXPECT_TRUE(row->fileHandleMsg->startsWith(c.message)) << row->fileHandleMsg->toStdString();
        QStringList added = folderEntries();
        for (const QString& name : before) added.removeOne(name);
        EXPECT_EQ(added, c.savedName.isEmpty() ? QStringList{} : QStringList{c.savedName}) << c.fileId.toStdString();
        if (!c.savedName.isEmpty()) {
            EXPECT_EQ(row->fileLocalPath, folder() + u'/' + c.savedName);
        }
        ASSERT_FALSE(reports_.isEmpty());
        EXPECT_TRUE(reports_.last().startsWith(QStringLiteral("msg-%1/%1 %2").arg(c.fileId, c.report))) << reports_.last().toStdString();
    }
    EXPECT_EQ(reports_.size(), static_cast<qsizetype>(cases.size())) << "one storage report per transfer";
    QFile untouched(taken);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "someone else's");

    // The very file fetched before is not fetched again.
    MsgFileData again = file(QStringLiteral("file-ok"), 5);
    again.getUrl = at("/hello");
    const qsizetype requests = static_cast<qsizetype>(storage.requests().size());
    ASSERT_TRUE(await(files_->addDownloadFileMsg(again, true)).ok());
    EXPECT_EQ(stateOf(QStringLiteral("file-ok")), filestate::kDone);
    EXPECT_EQ(files_->getFileMsg(QStringLiteral("file-ok"))->fileHandleMsg, t().general.localFileExists());
    // The condition never holds, so this simply runs the event loop for 300 ms. An unwanted
    // request would have that long to reach the server before the count is compared.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(static_cast<qsizetype>(storage.requests().size()), requests);

    for (const QString& logger : {QStringLiteral("uploadFileToPan"), QStringLiteral("ImFileMsgProvider")}) {
        for (const LogRecord& record : logs.records(logger)) {
            EXPECT_FALSE(record.message.contains(QStringLiteral("topsecret")) ||
                         record.error.value_or(QString()).contains(QStringLiteral("topsecret")))
                << record.message.toStdString();
        }
    }
    // Counterpart to the search above, which would also pass on an empty log: the transfer must
    // have been logged, with the id and host in place of the full address.
    const std::vector<LogRecord> lines = logs.records(QStringLiteral("uploadFileToPan"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& r) {
        return r.message.contains(QStringLiteral("file-ok @ 127.0.0.1:"));
    })) << "the file id and host stand for the address";
}

TEST_F(CloudFileStoreTest, AFileMessageNeverPlacesAFileOutsideTheSaveFolder) {
    TestHttpServer storage({}, [](const TestHttpServer::Request&) -> std::optional<TestHttpServer::Response> {
        // The body is 15 bytes long, the size announced for the files below. A download that is
        // let through therefore ends done and does not fail over its length.
        return TestHttpServer::Response{200, "application/octet-stream", "[Desktop Entry]"};
    });
    ASSERT_TRUE(storage.listening());
    const QString outside = homePath() + QStringLiteral("/outside");
    test::plantLinks(folder(), outside);
    // Each hostile text is the file's name and its id, so the fallback to the id is hostile too;
    // the one that once wrote a program started at login leads.
    std::vector<MsgFileData> sent;
    // The first argument is the id, the last the name. A name of ".." is unusable, which makes the
    // store fall back to the id, and that one leads out of the folder.
    MsgFileData autostart = file(QStringLiteral("../.config/autostart/evil.desktop"), 15, QStringLiteral(".."));
    sent.push_back(autostart);
    for (const test::HostileName& hostile : test::hostileNames()) sent.push_back(file(hostile.name, 15, hostile.name));
    for (MsgFileData& each : sent) {
        each.getUrl = storage.url(QStringLiteral("/object"));
        each.fileLocalPath = homePath() + QStringLiteral("/.bashrc");  // the sender's path means nothing here
    }
    const CloudMsgData message = files(QStringLiteral("hostile-m"), sent);
    ASSERT_TRUE(await(store_->handleReceiveMsg(message, true, true, 7)).ok());
    // Refused files reach an end state as well, so this wait covers both outcomes.
    ASSERT_TRUE(processEventsUntil([&] {
        return std::all_of(sent.begin(), sent.end(), [&](const MsgFileData& f) { return ended(f.fileId); });
    }, 30000));

    const LocalMsgDataTbCompanion* stored = store_->getMsg(message.chatSearchKey, QStringLiteral("hostile-m"));
    ASSERT_NE(stored, nullptr);
    // Read back from the stored message, this shows which paths were kept in place of the .bashrc
    // path the sender gave.
    const FileMsgReqBody kept = FileMsgReqBody::fromJson(OrderedJson::parse(stored->msgData->toStdString())).value();
    // A refused file stays listed in its message; it merely has no local path.
    ASSERT_EQ(kept.files.size(), sent.size());
    for (const MsgFileData& each : kept.files) {
        const std::string label = peerText(each.fileId).toStdString();
        const LocalFileMsgTbCompanion* row = files_->getFileMsg(each.fileId);
        ASSERT_NE(row, nullptr) << label;
        if (each.fileLocalPath) {
            EXPECT_TRUE(test::namesPlaceIn(folder(), *each.fileLocalPath)) << label;
        }
        if (stateOf(each.fileId) == filestate::kDone) {
            EXPECT_TRUE(test::namesPlaceIn(folder(), *row->fileLocalPath) && liesInFolder(folder(), *row->fileLocalPath)) << label;
        } else {
            // Refused before any byte moved, and the row says why.
            EXPECT_EQ(stateOf(each.fileId), filestate::kFailed) << label;
            EXPECT_EQ(each.fileLocalPath, std::nullopt) << label;
            EXPECT_TRUE(row->fileHandleMsg->startsWith(QStringLiteral("Refused name"))) << label << row->fileHandleMsg->toStdString();
        }
    }
    // The loop accepts either outcome as long as it is consistent, so the autostart case is pinned
    // to refusal here.
    EXPECT_EQ(stateOf(autostart.fileId), filestate::kFailed);
    EXPECT_FALSE(QFileInfo::exists(homePath() + QStringLiteral("/.config/autostart")));
    EXPECT_EQ(test::escapedInto(outside), QStringList{});
    // Names reduced to what follows the sender's folders arrive under that name.
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/escape.txt")).isFile());
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/passwd")).isFile());

    // Deleting the message's files removes what this device wrote into the save folder, never
    // a file a message only names.
    QFile bashrc(homePath() + QStringLiteral("/.bashrc"));
    ASSERT_TRUE(bashrc.open(QIODevice::WriteOnly));
    bashrc.close();
    std::vector<MsgFileData> named = kept.files;
    // The message's files now all point to .bashrc. Deletion goes by the path in this device's own
    // row: escape.txt and passwd disappear although the list passed in no longer names them.
    for (MsgFileData& each : named) each.fileLocalPath = bashrc.fileName();
    files_->deleteReceivedFiles(named);
    EXPECT_TRUE(bashrc.exists());
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/passwd")));
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/target.txt")).isFile());
}

TEST_F(CloudFileStoreTest, OnlyFilesThisDeviceReceivedAreDeletedWithTheirMessage) {
    MsgFileData sentFile = file(QStringLiteral("file-sent"), 3, QStringLiteral("mine.txt"));
    sentFile.isUpload = true;
    sentFile.fileLocalPath = writeFile(QStringLiteral("mine.txt"), "abc");
    ASSERT_TRUE(await(files_->addPreUploadFileMsg(sentFile)).ok());
    // With the row marked done, the upload flag is what sets this file apart from the received one
    // that gets deleted.
    ASSERT_TRUE(await(files_->setFileHandleData(sentFile.fileId, filestate::kDone, QStringLiteral("上传完成"))).ok());
    // A record of the LAN whose path lies outside the save folder, and one inside it.
    MsgFileData elsewhere = file(QStringLiteral("file-elsewhere"), 3, QStringLiteral("notes.txt"));
    elsewhere.fileLocalPath = homePath() + QStringLiteral("/notes.txt");
    QFile notes(*elsewhere.fileLocalPath);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    ASSERT_TRUE(await(files_->saveParcelnetFileMsg(elsewhere)).ok());
    MsgFileData lan = file(QStringLiteral("file-lan"), 3, QStringLiteral("album/got.txt"));
    // writeFile creates the save folder alone, so the subfolder has to exist before it is called.
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/album")));
    lan.fileLocalPath = writeFile(QStringLiteral("album/got.txt"), "abc");
    ASSERT_TRUE(await(files_->saveParcelnetFileMsg(lan)).ok());

    // Of the four, just the LAN file both was received and lies inside the save folder, here one
    // level down. The last one has no row at all and must not disturb the others.
    files_->deleteReceivedFiles({sentFile, elsewhere, lan, file(QStringLiteral("file-unknown"), 1)});
    EXPECT_TRUE(QFileInfo(*sentFile.fileLocalPath).isFile()) << "the file this device sent is the user's own";
    EXPECT_TRUE(notes.exists());
    EXPECT_FALSE(QFileInfo::exists(*lan.fileLocalPath));
}

TEST_F(CloudFileStoreTest, AutomaticDownloadStopsAtTheExactLimitOfEachConnection) {
    // The storage never answers: a queued download stays prepared, a held one waits.
    TestHttpServer::Options silent;
    silent.silent = true;
    TestHttpServer storage(silent);
    struct Case {
        ConnectionKind kind;
        bool enabled;
    };
    const std::vector<Case> cases{{ConnectionKind::wifi, true},   {ConnectionKind::ethernet, true},
                                  {ConnectionKind::mobile, true}, {ConnectionKind::other, true},
                                  {ConnectionKind::none, true},   {ConnectionKind::wifi, false}};
    // Runs on through all the cases, so each decision has an id of its own. After a call to
    // decide, "file-n" is the file just decided, and the check after sign-out walks from 1 to n.
    int n = 0;
    for (const Case& c : cases) {
        limit_ = maxAutoDownloadSize(c.kind, c.enabled);
        const auto decide = [&](qint64 size, bool force, bool autoDownload) {
            MsgFileData received = file(QStringLiteral("file-%1").arg(++n), size);
            received.getUrl = storage.url(QStringLiteral("/o"));
            received.fileLocalPath = folder() + QStringLiteral("/f%1").arg(n);
            EXPECT_TRUE(await(files_->addDownloadFileMsg(received, force, autoDownload)).ok());
            return stateOf(received.fileId);
        };
        const std::string kind = connectionKindText(c.kind).toStdString() + (c.enabled ? "" : " off");
        // The limit is inclusive. On enabled Wi-Fi, 209715200 bytes are downloaded and 209715201
        // wait for the user. Force overrides the size, while autoDownload set to false holds back
        // even a file of 0 bytes.
        EXPECT_EQ(decide(limit_, false, true), filestate::kPrepared) << kind << ": the limit itself";
        EXPECT_EQ(decide(limit_ + 1, false, true), filestate::kManualDownload) << kind << ": one byte more";
        EXPECT_EQ(files_->getFileMsg(QStringLiteral("file-%1").arg(n))->fileHandleMsg, t().general.pleaseManualDownload());
        EXPECT_EQ(decide(limit_ + 1, true, true), filestate::kPrepared) << kind << ": forced";
        EXPECT_EQ(decide(0, false, false), filestate::kManualDownload) << kind << ": a notice's pull";
    }
    // In bytes, these are 200 * 1024 * 1024 for Wi-Fi and 1024 * 1024 for a mobile connection.
    EXPECT_EQ(maxAutoDownloadSize(ConnectionKind::wifi, true), 209715200);
    EXPECT_EQ(maxAutoDownloadSize(ConnectionKind::mobile, true), 1048576);

    // Sign-out: the queue is dropped, the running downloads end failed, nothing is reported.
    user_.signedIn = false;
    files_->cancelAll();
    // Six cases with two prepared downloads apiece make twelve. Ten of them hold a worker and fail
    // when cancelled; the two dropped from the queue keep their state and are not counted.
    const auto failed = [&] {
        int count = 0;
        for (int i = 1; i <= n; ++i) count += stateOf(QStringLiteral("file-%1").arg(i)) == filestate::kFailed;
        return count;
    };
    processEventsUntil([&] { return failed() == CloudFileStore::kWorkersPerPool; }, 20000);
    // A further 200 ms of event loop, so that a failure beyond the expected number, or a late
    // report, would still be seen by the checks below.
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(failed(), CloudFileStore::kWorkersPerPool) << "the ten running ones";
    EXPECT_TRUE(reports_.isEmpty());
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(u' ').toStdString();
}

TEST_F(CloudFileStoreTest, UploadsRunTenAtATimeStreamedFromTheirFiles) {
    TestHttpServer storage({}, [](const TestHttpServer::Request& r) -> std::optional<TestHttpServer::Response> {
        if (r.target.startsWith("/expired")) return TestHttpServer::Response{403, "application/xml", "<Error/>"};
        return TestHttpServer::Response{200, "text/plain", ""};
    });
    // First step of an upload: the file is written and its row added, with no address yet.
    // addUploadFileMsgTask later names the same id and brings the address.
    const auto prepare = [&](const QString& id, const QByteArray& bytes) {
        MsgFileData sent = file(id, bytes.size());
        sent.fileLocalPath = writeFile(id, bytes);
        EXPECT_TRUE(await(files_->addPreUploadFileMsg(sent)).ok());
        EXPECT_EQ(files_->getFileMsg(id)->fileHandleMsg, t().general.preparingUpload());
    };
    const auto upload = [&](const QString& id, const QByteArray& bytes, const QString& path) {
        prepare(id, bytes);
        // A null path stands for a task without an address and is passed on as an empty string
        // instead of a server URL.
        files_->addUploadFileMsgTask(id, path.isNull() ? QString() : storage.url(path));
    };
    // Length and content both depend on i, so a mixed-up body would be noticed: upload-3 is 1003
    // bytes of 'd'.
    for (int i = 0; i < 12; ++i) prepare(QStringLiteral("upload-%1").arg(i), QByteArray(1000 + i, 'a' + static_cast<char>(i)));
    QElapsedTimer sinceQueued;
    sinceQueued.start();
    for (int i = 0; i < 12; ++i) files_->addUploadFileMsgTask(QStringLiteral("upload-%1").arg(i), storage.url(QStringLiteral("/upload-%1").arg(i)));
    // The test has not run the event loop since the tasks were added, so the split is still exact:
    // twelve tasks, ten started, two waiting.
    EXPECT_EQ(files_->runningUploads(), 10u);
    EXPECT_EQ(files_->queuedUploads(), 2u);
    // upload-9 is the last of the first ten. The running count must drop to zero too, as the
    // others may finish after it.
    ASSERT_TRUE(processEventsUntil([&] { return ended(QStringLiteral("upload-9")) && files_->runningUploads() == 0; }, 30000));
    // On a slow machine the 5 s tick may come before the first ten are done, and rightly starts the rest.
    if (sinceQueued.elapsed() < 4500) {
        EXPECT_EQ(files_->queuedUploads(), 2u) << "the rest waits for the next tick or the next addition";
    }

    // Besides testing their own failures, these additions give the store a reason to start the two
    // waiting uploads.
    upload(QStringLiteral("file-expired"), "x", QStringLiteral("/expired"));
    upload(QStringLiteral("file-nowhere"), "x", QString());
    ASSERT_TRUE(processEventsUntil([&] {
        return ended(QStringLiteral("upload-10")) && ended(QStringLiteral("upload-11")) && ended(QStringLiteral("file-expired")) &&
               ended(QStringLiteral("file-nowhere"));
    }, 30000));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(stateOf(QStringLiteral("upload-%1").arg(i)), filestate::kDone) << i;
    // Twelve uploads and the expired one. The task without an address fails before any request is
    // made.
    ASSERT_EQ(storage.requests().size(), 13u);
    for (const TestHttpServer::Request& request : storage.requests()) {
        if (request.target.startsWith("/expired")) continue;
        // "/upload-" has eight characters, so "/upload-11" yields 11.
        const int i = request.target.mid(8).toInt();
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.body, QByteArray(1000 + i, 'a' + static_cast<char>(i)));
        EXPECT_EQ(request.headers.value("content-length"), QByteArray::number(1000 + i));
    }
    EXPECT_EQ(stateOf(QStringLiteral("file-expired")), filestate::kFailed);
    EXPECT_EQ(files_->getFileMsg(QStringLiteral("file-expired"))->fileHandleMsg, CloudFileStore::noPermissionText());
    EXPECT_EQ(files_->getFileMsg(QStringLiteral("file-nowhere"))->fileHandleMsg, QStringLiteral("the file file-nowhere has no upload address"));
    // One more than the requests, because the upload without an address is reported as well.
    EXPECT_EQ(reports_.size(), 14);
    EXPECT_TRUE(reports_.contains(QStringLiteral("msg-upload-3/upload-3 1003 1 ") + t().general.uploadComplete()));
    // An id that was never prepared has no row to carry the failure, so the returned status
    // reports it.
    EXPECT_FALSE(await(files_->addUploadFileMsgTask(QStringLiteral("unknown-file"), storage.url())).ok());

    // The stored row carries the end state too.
    const std::optional<LocalFileMsgTbData> stored = valueOf(await(LocalFileMsgDao(database()).getByFileId(QStringLiteral("upload-0"))));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->fileHandleState, std::optional<qint64>(filestate::kDone));
    EXPECT_TRUE(stored->isUpload);
}

// The workers' transfers with their idle bound made short.
class StalledStorageTest : public CloudFileStoreTest {
protected:
    // GoogleTest runs the constructor before SetUp, so the short bound is in place before anything
    // is built there.
    StalledStorageTest() { storageBounds_.idle = std::chrono::seconds(1); }
};

// A storage server that never answers, one that trickles and one that never stops, each on its own
// address, and one that stops reading an upload: every transfer ends failed within the bounds,
// its row saying why, and frees its worker, so a later download goes.
TEST_F(StalledStorageTest, AStalledStorageServerLetsItsWorkerGo) {
    using Behaviour = HostileHttpServer::Behaviour;
    HostileHttpServer silent(Behaviour::silent, QStringLiteral("127.0.0.90"));
    HostileHttpServer slow(Behaviour::slow, QStringLiteral("127.0.0.91"));
    HostileHttpServer endless(Behaviour::endless, QStringLiteral("127.0.0.92"));
    HostileHttpServer deaf(Behaviour::silent, QStringLiteral("127.0.0.93"));
    struct Case {
        QString id;
        const HostileHttpServer* server;
        bool upload;
        QString expected;
    };
    // The expected texts are fragments of the row's message. The trickling server ends with the
    // same idle message as the silent one, whereas the endless one fails on size, once more than
    // the announced bytes have come.
    const std::vector<Case> cases{
        {QStringLiteral("stall-silent"), &silent, false, QStringLiteral("no data moved to or from 127.0.0.90")},
        {QStringLiteral("stall-slow"), &slow, false, QStringLiteral("no data moved to or from 127.0.0.91")},
        {QStringLiteral("stall-endless"), &endless, false, QStringLiteral("longer than the 1048576 bytes announced")},
        {QStringLiteral("stall-deaf"), &deaf, true, QStringLiteral("no data moved to or from 127.0.0.93")},
    };
    QElapsedTimer clock;
    clock.start();
    for (const Case& c : cases) {
        ASSERT_TRUE(c.server->listening()) << c.id.toStdString();
        if (c.upload) {
            // The announced size and the written file have to agree: 8 << 20 is 8388608 bytes in
            // both places.
            MsgFileData sent = file(c.id, 8 << 20);
            sent.fileLocalPath = writeFile(c.id, QByteArray(8 << 20, 'u'));
            ASSERT_TRUE(await(files_->addPreUploadFileMsg(sent)).ok());
            files_->addUploadFileMsgTask(c.id, c.server->url(QStringLiteral("/put")));
        } else {
            // 1 << 20 is 1048576, the number the endless case expects to find in its message.
            MsgFileData received = file(c.id, 1 << 20);
            received.getUrl = c.server->url(QStringLiteral("/object"));
            received.fileLocalPath = folder() + u'/' + c.id;
            const Status queued = await(files_->addDownloadFileMsg(received, true));
            ASSERT_TRUE(queued.ok()) << c.id.toStdString() << ": " << queued.error().message.toStdString();
        }
    }
    ASSERT_TRUE(processEventsUntil([&] {
        return std::all_of(cases.begin(), cases.end(), [&](const Case& c) { return ended(c.id); });
    }, 30000));
    // All four transfers were queued before the wait, so this bound covers them together rather
    // than one after another.
    EXPECT_LT(clock.elapsed(), 20000);
    for (const Case& c : cases) {
        EXPECT_EQ(stateOf(c.id), filestate::kFailed) << c.id.toStdString();
        const QString shown = files_->getFileMsg(c.id)->fileHandleMsg.value_or(QString());
        EXPECT_TRUE(shown.contains(c.expected)) << c.id.toStdString() << ": " << shown.toStdString();
    }
    EXPECT_EQ(files_->runningUploads(), 0u);

    // The workers are free: a download from a storage that answers goes at once.
    TestHttpServer::Options answering;
    answering.address = QHostAddress(QStringLiteral("127.0.0.94"));
    TestHttpServer storage(answering, [](const auto&) {
        // Five bytes, as announced for the file below, so the download can end done.
        return std::optional(TestHttpServer::Response{200, "application/octet-stream", "12345"});
    });
    MsgFileData later = file(QStringLiteral("stall-later"), 5);
    later.getUrl = storage.url(QStringLiteral("/object"));
    later.fileLocalPath = folder() + QStringLiteral("/stall-later");
    ASSERT_TRUE(await(files_->addDownloadFileMsg(later, true)).ok());
    ASSERT_TRUE(processEventsUntil([&] { return ended(QStringLiteral("stall-later")); }, 10000));
    EXPECT_EQ(stateOf(QStringLiteral("stall-later")), filestate::kDone);
}

}  // namespace
}  // namespace qm::test
