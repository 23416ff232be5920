// Texts and files between two devices of one user through the stand-in's relay and history and
// the user's object storage (s3rver), each device a real container with its own database.
#include "core/lan/conversation_key.h"
#include "device_core.h"
#include "s3rver.h"

#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/i18n/translations.h"
#include "core/lan/msg_file_data.h"
#include "core/settings/settings_notifier.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

namespace qm::test {
namespace {

// Two fixed device ids, used both as the devices' folder names and as the two ends of the
// conversation key.
const QString kDesk = QStringLiteral("sp_desk");
const QString kLaptop = QStringLiteral("sp_laptop");

// A file to send. Without announcedSize the message carries the real byte count; {"liar.bin",
// "four", 9} announces 9 for 4 bytes.
struct OutgoingFile {
    QString name;
    QByteArray bytes;
    // What the message announces, when it is not the truth.
    std::optional<qint64> announcedSize = std::nullopt;
};

// Gives each test a signed-up user whose storage is s3_. device() makes a signed-in device,
// sendFiles() sends from it, and stateOf() and waitForState() follow the file rows, because
// transfers go on in the background after the calls return.
class CloudTransferTest : public UserDevicesTest {
protected:
    void SetUp() override {
        UserDevicesTest::SetUp();
        // A failure text that begins with "skip" skips the test, and any other reason for not
        // running fails it on the next line. Either way SetUp ends before the storage is
        // configured and the test body does not run.
        if (s3_.failure().startsWith(QStringLiteral("skip"))) GTEST_SKIP() << s3_.failure().toStdString();
        ASSERT_TRUE(s3_.running()) << s3_.failure().toStdString();
        configureStorage();
    }

    // The user's storage is the s3rver, with automatic download on.
    void configureStorage() {
        const StorageAccessConfig config{0, QStringLiteral("minio"), QString::fromLatin1(S3rver::kAccessKey),
                                         QString::fromLatin1(S3rver::kSecretKey), QString::fromLatin1(S3rver::kBucket),
                                         s3_.url(), QStringLiteral("us-east-1"), true};
        // The answer's data is the number the next call needs to make this storage the user's own,
        // so the order is fixed.
        const Resp created = await(cloudApi().createStorageAccessConfig(config));
        ASSERT_TRUE(created.isSuccess()) << created.msg.toStdString();
        ASSERT_TRUE(await(cloudApi().setUserStorageAccessConfig(created.data.get<qint64>())).isSuccess());
        ASSERT_TRUE(await(accountApi_->setUserConfig(true)).isSuccess());
    }

    // A signed-in device whose received files go to its own Downloads folder.
    std::unique_ptr<DeviceCore> device(const QString& did, bool messaging, ConnectionKind connection = ConnectionKind::none) {
        // The home folder follows from the device id, so a second device with the same id finds
        // what the first one left unless the folder is removed in between.
        auto core = std::make_unique<DeviceCore>(homes_.path() + u'/' + did, did, QStringLiteral("Linux"), messaging, connection);
        // Set before sign-in, so that nothing pulled afterwards is saved anywhere else. The checks
        // here are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(core->container().settings().value()->setDestination(downloads(*core)).ok());
        if (connection != ConnectionKind::none) {
            // Automatic download depends on the connection kind, so the device must see its
            // network before a test pulls anything.
            waitFor([&] { return core->container().networkState().state().connectType == connection; });
        }
        EXPECT_TRUE(signIn(*core).isSuccess());
        // Brings the user's automatic download setting into the device's state before the first
        // pull.
        await(core->config().fetchUserConfig());
        return core;
    }
    QString downloads(DeviceCore& core) const { return homes_.path() + u'/' + core.did + QStringLiteral("/Downloads"); }

    static CloudMsgStore& messages(DeviceCore& core) { return *core.container().cloudMessages().value(); }
    static CloudFileStore& files(DeviceCore& core) { return *core.container().cloudFiles().value(); }

    // What the file-helper screen does to send files: rows first, then the relay, then the uploads
    // to the addresses it answered with. The files' ids, in order.
    QStringList sendFiles(DeviceCore& from, const QString& to, const std::vector<OutgoingFile>& outgoing) {
        // One message carries all the files, so they share this id. The contents lie in an outbox
        // folder named after it, as 0, 1, 2 and so on in the order of the list.
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString outbox = homes_.path() + u'/' + from.did + QStringLiteral("/outbox/") + msgId;
        QDir().mkpath(outbox);
        FileMsgReqBody body;
        for (const OutgoingFile& file : outgoing) {
            // The name goes in the message only: it may be anything another device sends.
            QFile out(outbox + QStringLiteral("/%1").arg(body.files.size()));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.bytes);
            MsgFileData data;
            data.fileId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            data.msgId = msgId;
            data.fileName = file.name;
            data.fileSize = file.announcedSize.value_or(file.bytes.size());
            data.isUpload = true;
            data.fileLocalPath = out.fileName();
            // The row has to exist before the upload task, which is given just the file id and an
            // address and must find the path and size in the row.
            const Status stored = await(files(from).addPreUploadFileMsg(data));
            EXPECT_TRUE(stored.ok()) << stored.error().message.toStdString();
            body.files.push_back(data);
        }
        CloudMsgData message{msgId, 1, 0, body.toJsonText(), QDateTime::currentDateTime(), from.did, to,
                             generateConversationKey(from.did, to)};
        const qint64 userId = from.account().getUserId();
        // The message is saved with 0 before the relay has it and again with 1 once the uploads
        // are handed over; 1 is the status the tests expect of a sent message.
        EXPECT_TRUE(await(messages(from).saveMsg(userId, message, true, 0)).ok());
        CloudMsgData wire = message;
        // The relay's copy carries the JSON as Base64 of its UTF-8 bytes, while the saved message
        // keeps the plain JSON.
        wire.msgData = QString::fromLatin1(wire.msgData.toUtf8().toBase64());
        const Resp sent = await(from.api().sendMsgToFileHelper(wire));
        EXPECT_TRUE(sent.isSuccess()) << sent.msg.toStdString();
        QStringList ids;
        for (const MsgFileData& file : body.files) {
            ids << file.fileId;
            // The relay answers with a map from file id to upload address, so every file of the
            // message gets its own address.
            files(from).addUploadFileMsgTask(file.fileId, fromJsonText(sent.data["filePresignedUrlMap"][toJsonText(file.fileId)]));
        }
        // Read right after the tasks are added and before the next await, during which events run
        // and finished uploads would change the counts.
        runningAfterSend_ = files(from).runningUploads();
        queuedAfterSend_ = files(from).queuedUploads();
        await(messages(from).saveMsg(userId, message, true, 1));
        return ids;
    }

    // Returns -9 when there is no row, when the state is not set in it and when the state is null,
    // so callers can compare and print one plain number in each case.
    static qint64 stateOf(DeviceCore& core, const QString& fileId) {
        const LocalFileMsgTbCompanion* row = files(core).getFileMsg(fileId);
        return row ? row->fileHandleState.value_or(std::nullopt).value_or(-9) : -9;
    }
    // Looks the row up again on each try, so it also works for a row that does not exist yet. The
    // result is false when the state is not reached in time.
    bool waitForState(DeviceCore& core, const QString& fileId, qint64 state) {
        return waitFor([&] { return stateOf(core, fileId) == state; });
    }
    // An unreadable file gives "(missing)", which keeps it apart from an empty file, whose content
    // is "".
    static QByteArray contentOf(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
    }

    S3rver s3_;
    // The upload counts of the latest sendFiles call, kept for the test of the upload limit.
    std::size_t runningAfterSend_ = 0;
    std::size_t queuedAfterSend_ = 0;
};

// Both devices join the relay, so the laptop learns of each message by a notice. A text goes
// first, then one message with two files, which the laptop downloads by request; at the end the
// sender pulls its own message.
TEST_F(CloudTransferTest, ATextAndFilesReachTheOtherDeviceAndItsOwnPullStoresNothingNew) {
    auto desk = device(kDesk, true);
    auto laptop = device(kLaptop, true);
    const QString key = generateConversationKey(kDesk, kLaptop);
    // Waits until the desk lists the laptop as its one other device, so the laptop is known before
    // anything is sent to it.
    ASSERT_TRUE(waitFor([&] { return ids(*desk) == QStringList{kLaptop}; }));

    // The text mixes non-ASCII characters, a line break and a part that looks like Base64, so
    // decoding once too often or losing a character on the way would show in the comparison below.
    ASSERT_TRUE(await(messages(*desk).sendTxtMessage(kLaptop, kDesk, QStringLiteral("hello 世界\naGVsbG8="))).ok());
    ASSERT_EQ(messages(*desk).getMsgList(key).size(), 1u);
    EXPECT_EQ(messages(*desk).getMsgList(key).front().status, 1);
    ASSERT_TRUE(waitFor([&] { return messages(*laptop).getMsgList(key).size() == 1; })) << "the notice makes it pull";
    const LocalMsgDataTbCompanion& text = messages(*laptop).getMsgList(key).front();
    EXPECT_EQ(text.msgData, QStringLiteral("hello 世界\naGVsbG8="));
    EXPECT_EQ(text.status, 1);
    // The conversation's preview is one line: the line break of the text has become a space.
    EXPECT_EQ(laptop->devices().getFirstMsgInfo(key), QStringLiteral("hello 世界 aGVsbG8="));

    // The table keeps whole seconds: the files come a second later, so they are the newest.
    QThread::msleep(1100);
    // The second file has no bytes, which checks that an empty upload also reaches the done state.
    const QStringList sent = sendFiles(*desk, kLaptop, {{QStringLiteral("notes.txt"), "abc"}, {QStringLiteral("empty"), ""}});
    for (const QString& fileId : sent) {
        ASSERT_TRUE(waitForState(*desk, fileId, filestate::kDone)) << stateOf(*desk, fileId);
        EXPECT_EQ(files(*desk).getFileMsg(fileId)->fileHandleMsg, t().general.uploadComplete());
    }
    EXPECT_EQ(desk->devices().getFirstMsgInfo(key), t().general.uploadFiles(2));

    // The notice's pull downloads nothing, whatever the size: every file waits.
    for (const QString& fileId : sent) ASSERT_TRUE(waitForState(*laptop, fileId, filestate::kManualDownload));
    // The file rows are stored before their message joins the conversation's list.
    EXPECT_TRUE(waitFor([&] { return laptop->devices().getFirstMsgInfo(key) == t().general.downloadFiles(2); }))
        << laptop->devices().getFirstMsgInfo(key).value_or(QStringLiteral("(none)")).toStdString();
    const QStringList expected{QStringLiteral("abc"), QString()};
    for (int i = 0; i < 2; ++i) {
        // A copy, so the values handed to the download stay as they were while the store changes
        // its own row. The request is rebuilt from the stored fields alone, without anything from
        // the sending side.
        const LocalFileMsgTbCompanion row = *files(*laptop).getFileMsg(sent[i]);
        MsgFileData file;
        file.fileId = *row.fileId;
        file.msgId = *row.msgId;
        file.fileName = *row.fileName;
        file.fileSize = *row.fileSize;
        file.getUrl = row.getUrl;
        file.fileLocalPath = row.fileLocalPath;
        ASSERT_TRUE(await(files(*laptop).addDownloadFileMsg(file, true)).ok());
        ASSERT_TRUE(waitForState(*laptop, sent[i], filestate::kDone)) << files(*laptop).getFileMsg(sent[i])->fileHandleMsg->toStdString();
        // Read again after the download, because the row then names the place where the file was
        // really saved.
        const QString saved = *files(*laptop).getFileMsg(sent[i])->fileLocalPath;
        EXPECT_TRUE(saved.startsWith(downloads(*laptop) + u'/')) << saved.toStdString();
        EXPECT_EQ(contentOf(saved), expected[i].toUtf8());
    }

    // The desk forgets its file message and pulls it back: it sent it, so nothing is stored.
    const QString fileMessage = messages(*desk).getMsgList(key).front().msgId.value();
    ASSERT_TRUE(await(messages(*desk).deleteMsg(false, fileMessage)));
    const Resp pulled = await(messages(*desk).refreshCloudMsgList(key));
    EXPECT_TRUE(pulled.isSuccess()) << pulled.msg.toStdString();
    // The pull itself succeeds, yet neither the awaited lookup nor the direct one may find the
    // message.
    EXPECT_FALSE(await(messages(*desk).pureExistMsg(fileMessage)));
    EXPECT_EQ(messages(*desk).getMsg(key, fileMessage), nullptr);
}

// Each case sends two files, one byte apart, to a new receiver on the given connection. On mobile
// the file of 1,048,576 bytes downloads by itself and the one of 1,048,577 waits; on wifi both
// download, but with the setting off both wait.
TEST_F(CloudTransferTest, AutomaticDownloadStopsAtTheLimitOfEachConnection) {
    // Neither side joins the relay, so no notice can pull first and leave the files waiting; the
    // refresh below is the pull under test.
    auto desk = device(kDesk, false);
    struct Case {
        ConnectionKind connection;
        bool autoDownload;
        qint64 atLimit;  // the state of a file of exactly 1,048,576 bytes
        qint64 overLimit;  // of one byte more
    };
    const std::vector<Case> cases{
        {ConnectionKind::wifi, true, filestate::kDone, filestate::kDone},
        {ConnectionKind::ethernet, true, filestate::kDone, filestate::kDone},
        {ConnectionKind::mobile, true, filestate::kDone, filestate::kManualDownload},
        {ConnectionKind::other, true, filestate::kDone, filestate::kManualDownload},
        {ConnectionKind::wifi, false, filestate::kManualDownload, filestate::kManualDownload},
    };
    for (const Case& c : cases) {
        const std::string name = connectionKindText(c.connection).toStdString() + (c.autoDownload ? "" : " off");
        // Must come before the receiver is made, because device() fetches the setting while
        // signing in.
        ASSERT_TRUE(await(accountApi_->setUserConfig(c.autoDownload)).isSuccess());
        auto receiver = device(QStringLiteral("sp_phone"), false, c.connection);
        ASSERT_EQ(receiver->config().state().enableAutoDownload, c.autoDownload) << name;
        const QStringList sent = sendFiles(*desk, receiver->did, {{QStringLiteral("limit.bin"), QByteArray(1048576, 'l')},
                                                                 {QStringLiteral("over.bin"), QByteArray(1048577, 'o')}});
        // The uploads must be finished before the receiver pulls, or its download would ask for
        // objects that are not in the storage yet.
        for (const QString& fileId : sent) ASSERT_TRUE(waitForState(*desk, fileId, filestate::kDone)) << name;

        // A pull at start-up or on refresh downloads by itself within the limit.
        const Resp pulled = await(messages(*receiver).refreshCloudMsgList(generateConversationKey(kDesk, receiver->did)));
        ASSERT_TRUE(pulled.isSuccess()) << pulled.msg.toStdString();
        for (const auto& [fileId, state] : {std::pair{sent[0], c.atLimit}, std::pair{sent[1], c.overLimit}}) {
            EXPECT_TRUE(waitFor([&] { return stateOf(*receiver, fileId) == state; })) << name << " " << stateOf(*receiver, fileId);
        }
        if (c.atLimit == filestate::kDone) {
            EXPECT_EQ(contentOf(*files(*receiver).getFileMsg(sent[0])->fileLocalPath), QByteArray(1048576, 'l')) << name;
        }
        // The order matters: the container must be gone before its folder is deleted, since its
        // database lies there. The next case uses the same id and folder and has to start without
        // old rows.
        ASSERT_TRUE(await(receiver->account().logout()).ok());
        receiver.reset();
        QDir(homes_.path() + QStringLiteral("/sp_phone")).removeRecursively();
    }
}

// Twelve tasks are added at once, so ten run and 12 - 10 = 2 wait. No laptop is started, as
// uploads do not need the receiver.
TEST_F(CloudTransferTest, TwelveUploadsRunTenAtATime) {
    auto desk = device(kDesk, false);
    std::vector<OutgoingFile> twelve;
    // Sizes run from 4096 to 4107 bytes and the fill letters from a to l, so no two files are
    // alike.
    for (int i = 0; i < 12; ++i) twelve.push_back({QStringLiteral("file-%1.bin").arg(i), QByteArray(4096 + i, 'a' + static_cast<char>(i))});
    const QStringList sent = sendFiles(*desk, kLaptop, twelve);
    EXPECT_EQ(runningAfterSend_, 10u);
    EXPECT_EQ(queuedAfterSend_, 2u);
    // The last two start with the queue's next tick, 5 s at most.
    for (const QString& fileId : sent) EXPECT_TRUE(waitForState(*desk, fileId, filestate::kDone));
}

// Sends file names and a size that the receiver cannot use as they stand, then compares the
// laptop's whole Downloads folder with the expected names.
TEST_F(CloudTransferTest, ReceivedFilesMeetTheirFaultsSafely) {
    auto desk = device(kDesk, false);
    auto laptop = device(kLaptop, false);
    QDir().mkpath(downloads(*laptop));
    // Takes the name report.txt before the desk's file of the same name arrives; its content is
    // checked again at the end.
    QFile existing(downloads(*laptop) + QStringLiteral("/report.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the laptop's own report");
    existing.close();

    struct Case {
        OutgoingFile file;
        qint64 state;
        QString savedName;  // empty: the file id
    };
    // A name with folders keeps its last part, so "../../escape.txt" becomes escape.txt. A taken
    // name gets a number, so report.txt becomes report-2.txt. The last case must stay last,
    // because the check of the sender's error text uses sent.last().
    const std::vector<Case> cases{
        {{QStringLiteral("../../escape.txt"), "out"}, filestate::kDone, QStringLiteral("escape.txt")},
        {{QStringLiteral("report.txt"), "the desk's report"}, filestate::kDone, QStringLiteral("report-2.txt")},
        {{QStringLiteral(".."), "dots"}, filestate::kDone, QString()},
        {{QStringLiteral("nothing.txt"), ""}, filestate::kDone, QStringLiteral("nothing.txt")},
        {{QStringLiteral("liar.bin"), "four", 9}, filestate::kFailed, QString()},
    };
    std::vector<OutgoingFile> outgoing;
    for (const Case& c : cases) outgoing.push_back(c.file);
    const QStringList sent = sendFiles(*desk, kLaptop, outgoing);
    // The sender refuses a file that is not what its message announces.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const qint64 sender = cases[i].file.announcedSize ? filestate::kFailed : filestate::kDone;
        ASSERT_TRUE(waitForState(*desk, sent[static_cast<qsizetype>(i)], sender)) << cases[i].file.name.toStdString();
    }
    EXPECT_TRUE(files(*desk).getFileMsg(sent.last())->fileHandleMsg->contains(QStringLiteral("changed size")));

    ASSERT_TRUE(await(messages(*laptop).refreshCloudMsgList(generateConversationKey(kDesk, kLaptop))).isSuccess());
    // Starts with the laptop's own file, which has to be in the folder besides the received ones.
    QStringList expectedNames{QStringLiteral("report.txt")};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString fileId = sent[static_cast<qsizetype>(i)];
        ASSERT_TRUE(waitFor([&] { return stateOf(*laptop, fileId) == c.state; }))
            << c.file.name.toStdString() << " " << stateOf(*laptop, fileId);
        // A failed file adds no expected name, so anything it left in the folder would make the
        // final comparison fail.
        if (c.state != filestate::kDone) continue;
        // A name with nothing usable left is saved under the file's id.
        const QString name = c.savedName.isEmpty() ? fileId : c.savedName;
        expectedNames << name;
        const QString saved = *files(*laptop).getFileMsg(fileId)->fileLocalPath;
        EXPECT_EQ(saved, downloads(*laptop) + u'/' + name);
        EXPECT_EQ(contentOf(saved), c.file.bytes) << c.file.name.toStdString();
    }
    EXPECT_EQ(contentOf(existing.fileName()), "the laptop's own report");
    // Hidden files are listed too, so a partial file with a leading dot would be found. Both lists
    // are sorted because the folder's order is not that of the cases.
    QStringList left = QDir(downloads(*laptop)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    expectedNames.sort();
    EXPECT_EQ(left, expectedNames) << "no partial file stays behind";
    EXPECT_FALSE(QFile::exists(homes_.path() + u'/' + kLaptop + QStringLiteral("/escape.txt")));
}

// Does the steps of sendFiles by hand, because sendFiles starts the uploads at once and here the
// address has to expire first.
TEST_F(CloudTransferTest, AnExpiredUploadAddressEndsWithTheNoPermissionText) {
    standin::StandinOptions options;
    options.address = QStringLiteral("127.0.0.1");
    // No sign-up follows this restart, so the user and the storage settings made in SetUp must
    // still be found in the same data folder.
    options.dataDir = data_.path();
    options.testRoutes = true;
    options.maxDevices = 2;
    options.uploadLinkSeconds = 1;
    startStandin(options);
    // The old deployment must go first. If it were replaced directly, its destructor would run
    // after the new one had set its values and would put the earlier environment back over them.
    deployment_.reset();
    deployment_ = std::make_unique<ProgramDeployment>(standin_->url(), standin_->relayUrl(), homes_.path());

    auto desk = device(kDesk, false);
    // The address is made when the relay takes the message; it has expired when the upload starts.
    const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile out(homes_.path() + QStringLiteral("/late.bin"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("late");
    out.close();
    MsgFileData data;
    data.fileId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    data.msgId = msgId;
    data.fileName = QStringLiteral("late.bin");
    // The real length of "late"; a wrong size would make the upload fail for its size instead of
    // its address.
    data.fileSize = 4;
    data.fileLocalPath = out.fileName();
    ASSERT_TRUE(await(files(*desk).addPreUploadFileMsg(data)).ok());
    CloudMsgData wire{msgId, 1, 0, QString::fromLatin1(FileMsgReqBody{{data}}.toJsonText().toUtf8().toBase64()),
                      QDateTime::currentDateTime(), kDesk, kLaptop, generateConversationKey(kDesk, kLaptop)};
    const Resp sent = await(desk->api().sendMsgToFileHelper(wire));
    ASSERT_TRUE(sent.isSuccess()) << sent.msg.toStdString();
    // The address lasts 1 s, so 2.1 s is past its end even where times are cut to whole seconds.
    QThread::msleep(2100);
    files(*desk).addUploadFileMsgTask(data.fileId, fromJsonText(sent.data["filePresignedUrlMap"][toJsonText(data.fileId)]));
    ASSERT_TRUE(waitForState(*desk, data.fileId, filestate::kFailed));
    EXPECT_EQ(files(*desk).getFileMsg(data.fileId)->fileHandleMsg, CloudFileStore::noPermissionText());
}

}  // namespace
}  // namespace qm::test
