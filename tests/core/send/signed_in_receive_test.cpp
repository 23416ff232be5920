// A LAN receive while signed in leaves its record in the cloud message store, as a finished file
// message that never goes to the backend.
#include "loopback_transfer_fixture.h"

#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/i18n/translations.h"
#include "core/lan/conversation_key.h"

namespace qm::test {
namespace {

class SignedInReceiveTest : public LoopbackTransferFixture {
protected:
    ImFileMsgProvider* receiverFiles() override { return &files(); }
    ImMsgProvider* receiverMessages() override {
        if (!messages_) {
            CloudMsgStoreServices services;
            services.user = &receiverAccount_;
            messages_ = std::make_unique<CloudMsgStore>(database(), api_, files(), std::move(services));
        }
        return messages_.get();
    }
    void TearDown() override {
        server_.reset();
        messages_.reset();
        files_.reset();
        LoopbackTransferFixture::TearDown();
    }

    CloudFileStore& files() {
        if (!files_) files_ = std::make_unique<CloudFileStore>(database(), CloudFileServices{});
        return *files_;
    }

    // Reaches no backend: nothing of a LAN record goes there.
    KvoApi api_{KvoApiServices{}};
    std::unique_ptr<CloudFileStore> files_;
    std::unique_ptr<CloudMsgStore> messages_;
};

TEST_F(SignedInReceiveTest, TheReceivedFilesBecomeAFinishedCloudFileMessage) {
    receiverAccount_.signedIn = true;
    const CrossFile first = chosen(QStringLiteral("first.txt"), "first");
    const CrossFile second = chosen(QStringLiteral("second.txt"), "second");
    QObject receiver;
    std::optional<Status> ended;
    sender_->startSession({first, second}, peer(port_)).then(&receiver, [&](Status s) { ended = s; });
    acceptAll();
    ASSERT_TRUE(processEventsUntil([&] { return ended.has_value(); }, 30000));
    ASSERT_TRUE(ended->ok()) << ended->error().message.toStdString();

    const QString key = generateConversationKey(QStringLiteral("sp_self"), QStringLiteral("sp_peer"));
    ASSERT_TRUE(processEventsUntil([&] { return messages_->getMsgList(key).size() == 1; }));
    const LocalMsgDataTbCompanion& message = messages_->getMsgList(key).front();
    EXPECT_EQ(message.sourceType, 1);
    EXPECT_EQ(message.msgType, 1);
    EXPECT_EQ(message.status, 1);
    EXPECT_EQ(message.userId, 42);
    EXPECT_EQ(messages_->getFirstMsgInfo(key), t().general.downloadFiles(2));

    const std::vector<LocalFileMsgTbData> rows = await(LocalFileMsgDao(database()).getList(*message.msgId)).value();
    ASSERT_EQ(rows.size(), 2u);
    QStringList saved;
    for (const LocalFileMsgTbData& row : rows) {
        EXPECT_EQ(row.fileHandleState, std::optional<qint64>(filestate::kDone));
        EXPECT_EQ(row.percent, 1);
        EXPECT_FALSE(row.isUpload);
        EXPECT_TRUE(row.getUrl.isEmpty());
        ASSERT_NE(files_->getFileMsg(row.fileId), nullptr);
        saved << row.fileLocalPath;
    }
    saved.sort();
    EXPECT_EQ(saved, (QStringList{dest_ + QStringLiteral("/first.txt"), dest_ + QStringLiteral("/second.txt")}));
    EXPECT_TRUE(await(LocalMsgDao(database()).getByMsgId(*message.msgId)).value().has_value());
}

}  // namespace
}  // namespace qm::test
