#pragma once

// The file-helper screen over a real database: the cloud message store and its file rows, the
// direct messages and the pending-send list of the core. The relay, the LAN post, the address
// detection and the LAN session are answered by the test.
#include "core/account/account_api.h"
#include "core/account/user_config_provider.h"
#include "core/account/user_state.h"
#include "core/cloud/cloud_store_fixture.h"
#include "core/cloud/direct_message_notifier.h"
#include "core/cloud/unify_message_provider.h"
#include "core/lan/conversation_key.h"
#include "core/lan/direct_message_sender.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "support/event_loop.h"
#include "ui/chat/chat_message_services.h"
#include "ui/chat/cloud_message_services.h"
#include "ui/chat/file_helper_page.h"
#include "ui/chat/im_custom_message_widget.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace qm::test {

class SignedInState : public UserStateNotifier {
public:
    SignedInState() {
        UserState signedIn;
        signedIn.logined = true;
        setState(signedIn);
    }
    void refreshState() override {}
};

class RecordingDirectSender : public DirectMessageSender {
public:
    void sendDirectMessage(const Device& target, const DirectMessageEntry& entry, std::function<void(Status)> done) override {
        targets.push_back(target);
        entries.push_back(entry);
        done(answer);
    }
    Status answer;
    std::vector<Device> targets;
    std::vector<DirectMessageEntry> entries;
};

// What the address detection of a test answers: none for a cancelled dialog.
struct DetectionAnswer {
    Device device;
    bool reachable = false;
};

// The cloud message views' services over the cloud stores of a fresh database.
class CloudViewsTest : public CloudStoreTest {
protected:
    void SetUp() override {
        CloudStoreTest::SetUp();
        common_.toast = [this](QWidget*, const QString& text) { toasts_ << text; };
        common_.copyText = [this](const QString& text) { copied_ << text; };
        common_.confirmDelete = [this](QWidget*, const QString&, bool offer) {
            offeredDeleteFiles_ = offer;
            return deleteAnswer_;
        };
        common_.platform = Platform::Linux;
        views_.common = &common_;
        views_.messages = store_.get();
        views_.files = files_.get();
        views_.ownDid = [] { return kMe; };
        views_.copyQuietly = [this](const QString& text) { copied_ << QStringLiteral("quiet ") + text; };
    }

    static Device peer(const QString& ip = QStringLiteral("10.0.0.7")) {
        Device d;
        d.did = kPeer;
        d.alias = QStringLiteral("Laptop");
        d.ip = ip;
        d.port = 53317;
        d.version = QStringLiteral("2.0");
        return d;
    }
    // Lets the database and the stores finish what they started.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            await(store_->pureExistMsg(QStringLiteral("-")));
            QCoreApplication::processEvents();
        }
    }

    ChatMessageServices common_;
    CloudMessageServices views_;
    std::optional<DeleteResult> deleteAnswer_;
    bool offeredDeleteFiles_ = false;
    QStringList copied_;
};

class FileHelperTest : public CloudViewsTest {
protected:
    void SetUp() override {
        CloudViewsTest::SetUp();
        Device me;
        me.did = kMe;
        me.alias = QStringLiteral("Me");
        me.ip = QStringLiteral("10.0.0.2");
        me.port = 53317;
        self_.setState(me);
        UnifyMessageProvider::Owners owners;
        timelines_ = std::make_unique<UnifyMessageProvider>(MessageEntityDao(database()),
                                                            ChatUser{kMe, QStringLiteral("Me")}, owners);
        directMessages_ = std::make_unique<DirectMessageNotifier>(MessageEntityDao(database()), *timelines_);
        accountApi_ = std::make_unique<AccountApi>(*api_, AccountApiServices{});
        config_ = std::make_unique<UserConfigProvider>(*accountApi_, [](const QString&) {});
        pending_ = std::make_unique<SelectedSendingFilesNotifier>(database(), homePath());
    }
    void TearDown() override {
        page_.reset();
        pending_.reset();
        config_.reset();
        accountApi_.reset();
        directMessages_.reset();
        timelines_.reset();
        CloudStoreTest::TearDown();
    }

    FileHelperPage& makePage(const Device& device, bool allDevices) {
        FileHelperServices services;
        services.views = views_;
        services.self = &self_;
        services.user = &userState_;
        services.userIds = &user_;
        services.config = config_.get();
        services.pending = pending_.get();
        services.directMessages = directMessages_.get();
        services.directSender = &lan_;
        services.sendMsgToFileHelper = [this](const CloudMsgData& message) {
            relayed_.push_back(message);
            return ready(relayAnswer_);
        };
        services.startSession = [this](const std::vector<CrossFile>& files, const Device& target) {
            sessions_.push_back({files, target});
            return ready(Status());
        };
        services.detect = [this](QWidget*, const Device&, const Device& target,
                                 std::function<void(const Device&, bool)> completion) {
            detected_.push_back(target);
            if (detection_) completion(detection_->device, detection_->reachable);
        };
        services.toast = [this](const QString& text) { toasts_ << text; };
        services.openStorageManager = [this] { ++storagePagesOpened_; };
        services.platform = Platform::Linux;
        page_ = std::make_unique<FileHelperPage>(device, allDevices, std::move(services));
        return *page_;
    }

    // Sends and waits for the stores to settle; the `done` answer of the send.
    std::optional<bool> send(const QString& text, const std::vector<CrossFile>& files, TransferMode mode) {
        std::optional<bool> cleared;
        page_->sendMsg(text, files, mode, [&cleared](bool clear) { cleared = clear; });
        settle();
        return cleared;
    }
    // A file message goes out after its file rows are stored one by one: waits for it to reach
    // the relay, then lets what the relay's answer started finish.
    void awaitRelay() {
        ASSERT_TRUE(processEventsUntil([this] { return !relayed_.empty(); }, 30000))
            << "the file message never reached the relay";
        settle();
    }
    // An own file message to the peer whose upload failed with `failure`; its file (five bytes)
    // lies at the file's local path.
    void storeFailedUpload(const MsgFileData& failed, const QString& failure) {
        QFile onDisk(*failed.fileLocalPath);
        ASSERT_TRUE(onDisk.open(QIODevice::WriteOnly));
        onDisk.write("12345");
        onDisk.close();
        CloudMsgData own = files(failed.msgId, {failed}, kMe);
        own.receiverDeviceId = kPeer;
        own.chatSearchKey = generateConversationKey(kPeer, kMe);
        ASSERT_TRUE(await(store_->saveMsg(7, own, true, 1)));
        ASSERT_TRUE(await(files_->addPreUploadFileMsg(failed)));
        ASSERT_TRUE(await(files_->setFileHandleData(failed.fileId, filestate::kFailed, failure)));
    }
    // The messages, then each one's file row, come from the database thread: waits until `page`
    // shows `count` messages of one file row each.
    static bool showsFileMessages(const FileHelperPage& page, int count) {
        return processEventsUntil([&] {
            const auto messages = page.findChildren<ImCustomMessageWidget*>();
            return messages.size() == count &&
                   std::all_of(messages.begin(), messages.end(),
                               [](const ImCustomMessageWidget* m) { return m->fileRows().size() == 1; });
        }, 30000);
    }
    CrossFile pendingFile(const QString& name) {
        const QString path = homePath() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("12345");
        file.close();
        EXPECT_TRUE(await(pending_->addFilePaths({path})));
        return pending_->state().front();
    }

    Notifier<Device> self_;
    SignedInState userState_;
    std::unique_ptr<UnifyMessageProvider> timelines_;
    std::unique_ptr<DirectMessageNotifier> directMessages_;
    std::unique_ptr<AccountApi> accountApi_;
    std::unique_ptr<UserConfigProvider> config_;
    std::unique_ptr<SelectedSendingFilesNotifier> pending_;
    RecordingDirectSender lan_;
    std::unique_ptr<FileHelperPage> page_;

    Resp relayAnswer_;
    std::vector<CloudMsgData> relayed_;
    std::vector<std::pair<std::vector<CrossFile>, Device>> sessions_;
    std::optional<DetectionAnswer> detection_;
    std::vector<Device> detected_;
    int storagePagesOpened_ = 0;
};

}  // namespace qm::test
