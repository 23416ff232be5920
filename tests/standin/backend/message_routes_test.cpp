#include "s3rver.h"
#include "standin_fixture.h"
#include "support/test_http_server.h"

#include "core/lan/msg_file_data.h"

#include <QUrlQuery>

#include <cstdlib>
#include <functional>

namespace qm::test {
namespace {

class MessageRoutes : public StandinTest {
protected:
    // Signs `mobile` up and registers the device the messages below come from.
    void signUpFromDevice(const QString& mobile) {
        // The account has to exist first, since the device is registered to whoever is signed in.
        signUp(mobile);
        ASSERT_TRUE(await(cloudApi().registerDevice(device(QStringLiteral("sp_a")))).resp.isSuccess());
    }
};

// `at` is in milliseconds since the epoch. The default key joins the two device ids, and the text
// is base64 on its way out; the history test below gets it back decoded.
CloudMsgData textMessage(const QString& id, qint64 at, const QString& key = QStringLiteral("sp_a-sp_b")) {
    CloudMsgData m;
    m.msgId = id;
    m.msgType = 0;
    m.msgData = QString::fromLatin1(QStringLiteral("text %1").arg(id).toUtf8().toBase64());
    m.timestamp = QDateTime::fromMSecsSinceEpoch(at);
    m.senderDeviceId = QStringLiteral("sp_a");
    m.receiverDeviceId = QStringLiteral("sp_b");
    m.chatSearchKey = key;
    return m;
}

TEST_F(MessageRoutes, HistoryPagesGiveEveryMessageOnceInTheirOwnTimeOrder) {
    signUpFromDevice(QStringLiteral("13800000020"));
    // The times run from 1000 to 1012, one millisecond apart, so no two messages share a time and
    // paging by the last time seen can skip none.
    for (int i = 0; i < 13; ++i) {
        ASSERT_TRUE(await(api_->sendMsgToFileHelper(textMessage(QStringLiteral("m%1").arg(i), 1000 + i))).isSuccess());
    }
    // This one lies in the middle of the time range but belongs to another conversation: if the
    // key were not applied, it would turn up among the 13.
    ASSERT_TRUE(await(api_->sendMsgToFileHelper(textMessage(QStringLiteral("other"), 1005, QStringLiteral("all")))).isSuccess());
    // An id already stored is refused, and the count of 13 below shows that no second copy was
    // kept.
    EXPECT_EQ(await(api_->sendMsgToFileHelper(textMessage(QStringLiteral("m0"), 1000))).code, 409);

    // Pulling newer pages from the last time seen, as the store does, gets all 13 once.
    qint64 sync = 0;
    for (int pull = 0; pull < 3; ++pull) {
        ASSERT_TRUE(await(api_->getMsgList(false, QStringLiteral("sp_a-sp_b"), true, sync)).isSuccess());
        // Each pull starts from the time of the last message received, and ends at 1012 here. The
        // check is needed because back() must not be called on an empty list.
        if (!received_.empty()) sync = received_.back().timestamp.toMSecsSinceEpoch();
    }
    ASSERT_EQ(received_.size(), 13u);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(received_[i].msgId, QStringLiteral("m%1").arg(i));
        EXPECT_EQ(received_[i].timestamp.toMSecsSinceEpoch(), 1000 + i);
        EXPECT_EQ(received_[i].msgData, QStringLiteral("text m%1").arg(i));
    }
    // The sync time is now 1012, that of m12, and the bound itself is left out, so nothing newer
    // remains.
    const Resp none = await(api_->getMsgList(false, QStringLiteral("sp_a-sp_b"), true, sync));
    EXPECT_EQ(none.msg, QStringLiteral("No new messages"));

    // Older pages go back from the sync time, newest first.
    received_.clear();
    ASSERT_TRUE(await(api_->getMsgList(false, QStringLiteral("sp_a-sp_b"), false, 1005)).isSuccess());
    // The bound is left out in this direction too: 1005 gives the times 1000 to 1004, which are m0
    // to m4. Neither m5 nor the other conversation's message, both at 1005, is among them.
    ASSERT_EQ(received_.size(), 5u);
    EXPECT_EQ(received_.front().msgId, QStringLiteral("m4"));

    ASSERT_TRUE(await(api_->deleteMsg(QStringLiteral("m4"))).isSuccess());
    // The second deletion finds nothing, which shows that the first one removed the message.
    EXPECT_EQ(await(api_->deleteMsg(QStringLiteral("m4"))).code, 404);
}

// Every device of the account takes the stored sender for true: only the caller's own signed-in
// devices may be named.
TEST_F(MessageRoutes, AMessageIsTakenOnlyFromOneOfTheCallersSignedInDevices) {
    // The other account comes first, so that the caller's account is the one signed in when the
    // messages are sent.
    signUp(QStringLiteral("13800000024"));
    ASSERT_TRUE(await(cloudApi().registerDevice(device(QStringLiteral("sp_stranger")))).resp.isSuccess());
    signUpFromDevice(QStringLiteral("13800000023"));
    ASSERT_TRUE(await(cloudApi().registerDevice(device(QStringLiteral("sp_gone")))).resp.isSuccess());
    // This device did belong to the caller, so its case differs from the unknown one: having been
    // registered once is not enough.
    ASSERT_TRUE(await(api_->kickOffDevice(QStringLiteral("sp_gone"))).isSuccess());

    struct Case {
        const char* name;
        QString sender;
        int code;
    };
    // Code 0 means success. The four refusals share one code, so the answer does not tell a
    // foreign device from one that does not exist.
    const Case cases[] = {
        {"one of the caller's devices", QStringLiteral("sp_a"), 0},
        {"a device nobody registered", QStringLiteral("sp_nobody"), 404},
        {"a device of another account", QStringLiteral("sp_stranger"), 404},
        {"a device kicked off", QStringLiteral("sp_gone"), 404},
        {"no device", QString(), 404},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own id and time, s0 at 2000 up to s4 at 2004, so no refusal can come
        // from a repeated id.
        CloudMsgData message = textMessage(QStringLiteral("s%1").arg(n), 2000 + n);
        ++n;
        // Only the sender changes. The conversation key stays the same, so the pull after the loop
        // would show any message wrongly stored.
        message.senderDeviceId = c.sender;
        const Resp sent = await(api_->sendMsgToFileHelper(message));
        EXPECT_EQ(sent.code, c.code) << sent.msg.toStdString();
    }
    received_.clear();
    ASSERT_TRUE(await(api_->getMsgList(false, QStringLiteral("sp_a-sp_b"), true, 0)).isSuccess());
    ASSERT_EQ(received_.size(), 1u) << "a refused message is not stored";
    EXPECT_EQ(received_.front().senderDeviceId, QStringLiteral("sp_a"));
}

TEST_F(MessageRoutes, FilesTravelThroughObjectStorageByPresignedAddresses) {
    S3rver s3;
    // A failure text that starts with "skip" means the store cannot be run here and the test is
    // left out; any other failure fails it on the next line.
    if (s3.failure().startsWith(QStringLiteral("skip"))) GTEST_SKIP() << s3.failure().toStdString();
    ASSERT_TRUE(s3.running()) << s3.failure().toStdString();
    signUpFromDevice(QStringLiteral("13800000021"));

    FileMsgReqBody files;
    // std::tuple deduces the texts as plain character pointers, so both entries have one type
    // although their texts differ in length. The names have a blank and a path in them, to test
    // what becomes of them in the object's address.
    for (const auto& [id, name, size] : {std::tuple{"f1", "a b.txt", 5}, std::tuple{"f2", "../../etc/passwd", 3}}) {
        MsgFileData file;
        file.fileId = QString::fromLatin1(id);
        file.msgId = QStringLiteral("fm");
        file.fileName = QString::fromLatin1(name);
        file.fileSize = size;
        files.files.push_back(file);
    }
    CloudMsgData message = textMessage(QStringLiteral("fm"), 5000);
    message.msgType = 1;
    message.msgData = QString::fromLatin1(files.toJsonText().toUtf8().toBase64());

    // Without storage the relay refuses, and the program opens the storage settings.
    EXPECT_EQ(await(api_->sendMsgToFileHelper(message)).code, 4016);
    EXPECT_TRUE(calls_.contains(QStringLiteral("FileHelperSettingsPage")));

    StorageAccessConfig config{0, QStringLiteral("minio"), QString::fromLatin1(S3rver::kAccessKey),
                               QString::fromLatin1(S3rver::kSecretKey), QString::fromLatin1(S3rver::kBucket), s3.url(),
                               QStringLiteral("us-east-1"), true};
    const Resp created = await(cloudApi().createStorageAccessConfig(config));
    ASSERT_TRUE(created.isSuccess()) << created.msg.toStdString();
    // Creating a configuration does not yet put it to use: the answer's data is its id, and this
    // call selects it for the user.
    ASSERT_TRUE(await(cloudApi().setUserStorageAccessConfig(created.data.get<qint64>())).isSuccess());
    const RespOf<std::vector<StorageAccessConfig>> listed = await(cloudApi().getStorageAccessConfigList());
    ASSERT_EQ(listed.value->size(), 1u);
    // The listing leaves the secret key out, though the configuration was created with one.
    EXPECT_FALSE(listed.value->front().secretKey.has_value());
    EXPECT_EQ(await(cloudApi().getUserStorageAccessConfig()).value.value()->id, created.data.get<qint64>());

    // This is the message refused above, under the same id. It is accepted now, so the refusal had
    // stored nothing; otherwise the id would count as taken.
    const Resp sent = await(api_->sendMsgToFileHelper(message));
    ASSERT_TRUE(sent.isSuccess()) << sent.msg.toStdString();
    // The answer maps each file id to the address its bytes are to be put to.
    const OrderedJson& uploads = sent.data["filePresignedUrlMap"];
    // The second file starts with a zero byte, so its length is given: built from the text alone,
    // the array would end at that byte and be empty.
    const std::map<QString, QByteArray> contents{{QStringLiteral("f1"), "hello"}, {QStringLiteral("f2"), QByteArray("\x00\x01\x02", 3)}};
    for (const auto& [fileId, bytes] : contents) {
        const QString put = fromJsonText(uploads[toJsonText(fileId)]);
        // The sender's file name must not find its way into the object's address.
        EXPECT_FALSE(put.contains(QStringLiteral("passwd")));
        ClientRequest request;
        request.method = "PUT";
        request.url = put;
        // The bytes go straight to the store. Nothing but the address entitles the request, since
        // no key is added to it.
        request.body = bytes;
        EXPECT_EQ(plain(request).status, 200);
    }

    ASSERT_TRUE(await(api_->getMsgList(true, QStringLiteral("sp_a-sp_b"), true, 0)).isSuccess());
    ASSERT_EQ(received_.size(), 1u);
    // The message's data arrives decoded, as JSON text, so it can be parsed as it stands.
    const Result<FileMsgReqBody> pulled = FileMsgReqBody::fromJson(OrderedJson::parse(received_.front().msgData.toStdString()));
    ASSERT_TRUE(pulled.ok()) << pulled.error().message.toStdString();
    ASSERT_EQ(pulled->files.size(), 2u);
    for (const MsgFileData& file : pulled->files) {
        // A puller gets an address to fetch each file from, but none to write to.
        ASSERT_TRUE(file.getUrl.has_value());
        EXPECT_FALSE(file.putUrl.has_value());
        EXPECT_EQ(plain(ClientRequest::get(*file.getUrl)).body, contents.at(file.fileId));
    }
    EXPECT_TRUE(await(api_->reportStorageUsage(QStringLiteral("fm"), QStringLiteral("f1"), 5, true, QStringLiteral("ok"))).isSuccess());
}

class MessageObjects : public MessageRoutes {
protected:
    void SetUp() override {
        // The base comes first, because the sign-up below needs the backend it prepares. A skip or
        // a fatal failure in SetUp keeps the test's body from running.
        MessageRoutes::SetUp();
        if (s3_.failure().startsWith(QStringLiteral("skip"))) GTEST_SKIP() << s3_.failure().toStdString();
        ASSERT_TRUE(s3_.running()) << s3_.failure().toStdString();
        signUpFromDevice(QStringLiteral("13800000022"));
    }

    // The configurations differ only in the server's address; keys, bucket and region are those of
    // the local store.
    static StorageAccessConfig storageAt(const QString& url) {
        return StorageAccessConfig{0, QStringLiteral("minio"), QString::fromLatin1(S3rver::kAccessKey),
                                   QString::fromLatin1(S3rver::kSecretKey), QString::fromLatin1(S3rver::kBucket), url,
                                   QStringLiteral("us-east-1"), true};
    }

    // Makes the store at `url` the user's and sends a file message with one file per entry of
    // `contents` (file id to bytes), each uploaded to the address the stand-in gave.
    void sendFiles(const QString& url, const QString& msgId, const std::map<QString, QByteArray>& contents) {
        // Each call creates a new configuration and selects it, so one that an earlier call's test
        // has since changed no longer matters.
        const Resp created = await(cloudApi().createStorageAccessConfig(storageAt(url)));
        ASSERT_TRUE(created.isSuccess()) << created.msg.toStdString();
        ASSERT_TRUE(await(cloudApi().setUserStorageAccessConfig(created.data.get<qint64>())).isSuccess());
        FileMsgReqBody files;
        for (const auto& [fileId, bytes] : contents) {
            MsgFileData file;
            file.fileId = fileId;
            file.msgId = msgId;
            file.fileName = fileId + QStringLiteral(".txt");
            file.fileSize = bytes.size();
            files.files.push_back(file);
        }
        CloudMsgData message = textMessage(msgId, 6000);
        message.msgType = 1;
        message.msgData = QString::fromLatin1(files.toJsonText().toUtf8().toBase64());
        const Resp sent = await(api_->sendMsgToFileHelper(message));
        ASSERT_TRUE(sent.isSuccess()) << sent.msg.toStdString();
        for (const auto& [fileId, bytes] : contents) {
            // The addresses are kept before the early return below, and a later message that uses
            // the same file id replaces the earlier entry.
            uploadAddresses_[fileId] = fromJsonText(sent.data["filePresignedUrlMap"][toJsonText(fileId)]);
        }
        // Any other address has no store to take the bytes: the message is then sent, but no
        // object exists.
        if (url != s3_.url()) return;
        for (const auto& [fileId, bytes] : contents) {
            ClientRequest request;
            request.method = "PUT";
            request.url = uploadAddresses_[fileId];
            request.body = bytes;
            ASSERT_EQ(plain(request).status, 200);
        }
    }

    // The download addresses of the files of the messages pulled now, by file id.
    std::map<QString, QString> downloadAddresses() {
        // Without this, messages from earlier pulls would be counted again. The sync time 0 below
        // asks from the very beginning.
        received_.clear();
        EXPECT_TRUE(await(api_->getMsgList(true, QStringLiteral("sp_a-sp_b"), true, 0)).isSuccess());
        std::map<QString, QString> addresses;
        for (const CloudMsgData& message : received_) {
            const Result<FileMsgReqBody> files = FileMsgReqBody::fromJson(OrderedJson::parse(message.msgData.toStdString()));
            if (!files.ok()) continue;
            // A file without an address still gets an entry, an empty one, so the size of the map
            // tells how many files were listed.
            for (const MsgFileData& file : files->files) addresses[file.fileId] = file.getUrl.value_or(QString());
        }
        return addresses;
    }

    // Built with the fixture and so before SetUp runs, which can therefore ask it whether it
    // started.
    S3rver s3_;
    std::map<QString, QString> uploadAddresses_;  // by file id, of the messages sent
};

TEST_F(MessageObjects, ADeletedMessageTakesItsObjectsWithItAndTheirAddressesStopWorking) {
    const std::map<QString, QByteArray> contents{{QStringLiteral("f1"), "first"}, {QStringLiteral("f2"), "second"}};
    sendFiles(s3_.url(), QStringLiteral("gone"), contents);
    const std::map<QString, QString> addresses = downloadAddresses();
    ASSERT_EQ(addresses.size(), 2u);
    // The addresses must work now, or their failure after the deletion would prove nothing.
    for (const auto& [fileId, address] : addresses) ASSERT_EQ(plain(ClientRequest::get(address)).body, contents.at(fileId));

    const Resp deleted = await(api_->deleteMsg(QStringLiteral("gone")));
    ASSERT_TRUE(deleted.isSuccess()) << deleted.msg.toStdString();
    for (const auto& [fileId, address] : addresses) {
        SCOPED_TRACE(fileId.toStdString());
        const int status = plain(ClientRequest::get(address)).status;
        // Stores differ in how they answer for a missing object: some say it is not found, others
        // that access is denied.
        EXPECT_TRUE(status == 404 || status == 403) << status;
    }
    EXPECT_TRUE(downloadAddresses().empty());
}

TEST_F(MessageObjects, AMessageStaysWhileItsStoreCannotRemoveItsObjectsAndTheAnswerSaysWhy) {
    // No store answers at this address. The send succeeds all the same, since signing an address
    // needs no contact with the store, and sendFiles skips the upload.
    sendFiles(QStringLiteral("http://127.0.0.31:9"), QStringLiteral("kept"), {{QStringLiteral("f1"), "first"}});
    const Resp refused = await(api_->deleteMsg(QStringLiteral("kept")));
    EXPECT_EQ(refused.code, 502);
    EXPECT_TRUE(refused.msg.startsWith(QStringLiteral("the object store did not remove http://127.0.0.31:9/quillmoss/u")))
        << refused.msg.toStdString();
    EXPECT_FALSE(refused.msg.contains(QStringLiteral("Signature"))) << "the address's signature stays out of the answer";
    // The message is still listed with its file, so the deletion can be tried again later.
    EXPECT_EQ(downloadAddresses().size(), 1u);
}

// An upload address lives minutes, so that a message deleted since cannot have its object put back
// through the sender's address for long; a download address lasts a day after its pull.
TEST_F(MessageObjects, AnUploadAddressLivesFifteenMinutesAndADownloadAddressADay) {
    // Taken before the send, so both addresses are signed after it; the check below allows a
    // minute between them.
    const QDateTime sentAt = QDateTime::currentDateTimeUtc();
    sendFiles(s3_.url(), QStringLiteral("timed"), {{QStringLiteral("f1"), "first"}});
    // The entries are filled in order after the send: the upload address was kept by sendFiles,
    // and the download address comes from a pull made here. The lifetimes are 900 and 86400
    // seconds.
    const struct Case {
        const char* what;
        QString address;
        int lifetimeSeconds;
    } cases[] = {
        {"upload", uploadAddresses_[QStringLiteral("f1")], 15 * 60},
        {"download", downloadAddresses()[QStringLiteral("f1")], 24 * 60 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QUrlQuery query{QUrl(c.address)};
        QDateTime signedAt =
            QDateTime::fromString(query.queryItemValue(QStringLiteral("X-Amz-Date")), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // The quoted Z is read as a plain letter, so the parsed time counts as local until it is
        // marked as UTC. Without this the difference would be off by the machine's time zone.
        signedAt.setTimeSpec(Qt::UTC);
        EXPECT_LE(std::abs(signedAt.secsTo(sentAt)), 60) << query.queryItemValue(QStringLiteral("X-Amz-Date")).toStdString();
        EXPECT_EQ(query.queryItemValue(QStringLiteral("X-Amz-Expires")).toInt(), c.lifetimeSeconds);
    }
}

// The stand-in signs for an object only at the place it gave the upload address for: a
// configuration pointed elsewhere since sends no removal, and no download, anywhere else.
TEST_F(MessageObjects, AnObjectIsRemovedAndFetchedOnlyWhereItsUploadAddressPointedWhateverItsConfigurationSaysSince) {
    // Keeps the requests it gets, so that the test can show that none came.
    TestHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.listening());
    // Each case changes one field that would lead a newly built address to another place.
    const struct Case {
        const char* what;
        std::function<void(StorageAccessConfig&)> move;
    } cases[] = {
        {"another server", [&](StorageAccessConfig& c) { c.serverUrl = elsewhere.url(); }},
        {"another bucket", [](StorageAccessConfig& c) { c.bucketName = QStringLiteral("elsewhere"); }},
        {"the bucket in the host name", [](StorageAccessConfig& c) { c.pathStyle = false; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString msgId = QStringLiteral("moved%1").arg(n++);
        sendFiles(s3_.url(), msgId, {{QStringLiteral("f1"), "first"}});
        std::optional<StorageAccessConfig> config = await(cloudApi().getUserStorageAccessConfig()).value.value();
        ASSERT_TRUE(config.has_value());
        // The change comes after the upload, so the object lies at the old place while the
        // configuration names a new one.
        c.move(*config);
        ASSERT_TRUE(await(cloudApi().updateStorageAccessConfig(*config)).isSuccess());

        // Pulled after the change, so this address was asked for under the new configuration and
        // must still lead to the old place.
        const QString download = downloadAddresses()[QStringLiteral("f1")];
        EXPECT_TRUE(download.startsWith(s3_.url() + QStringLiteral("/quillmoss/u"))) << download.toStdString();
        EXPECT_EQ(plain(ClientRequest::get(download)).body, "first");
        const Resp deleted = await(api_->deleteMsg(msgId));
        EXPECT_TRUE(deleted.isSuccess()) << deleted.msg.toStdString();
        // The same address served the bytes a moment ago, so the object was removed from where it
        // really lay.
        EXPECT_EQ(plain(ClientRequest::get(download)).status, 404) << "the object itself is gone";
        EXPECT_TRUE(elsewhere.requests().empty());
    }
}

}  // namespace
}  // namespace qm::test
