/*
 * Lets a test drive a SendNotifier in process and read back what it did. SetUp builds the
 * collaborators first, then hands them over in SendServices as pointers and callbacks. The
 * callbacks read the fixture's members when they are called, so a test can change sendMode_,
 * saveToHistory_ or dio_ after SetUp. Calls to the screens and the account land in lists and
 * counters that the test inspects afterwards. The sender points into the fixture, so it has to go
 * before the things it uses.
 */
#pragma once

#include "core/account/user_provider.h"
#include "core/db/db_test_support.h"
#include "core/db/message_entity_dao.h"
#include "core/lan/cloud_devices_notifier.h"
#include "core/lan/cloud_record_stores.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/lan/send_history_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/lan/send_screens.h"
#include "core/net/dio_collection.h"
#include "support/test_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <vector>

namespace qm::test {

struct FakeSendScreens : SendScreens {
    struct Opened {
        QString page;
        bool showAppBar = false;
        bool closeSessionOnClose = false;
        QString sessionId;
        // Lets a test compare a whole recorded call in one expectation.
        bool operator==(const Opened&) const = default;
    };
    void openSendPage(bool appBar, bool closeOnClose, const QString& id) override {
        opened.push_back({QStringLiteral("send"), appBar, closeOnClose, id});
    }
    void openProgressPage(bool appBar, bool closeOnClose, const QString& id) override {
        opened.push_back({QStringLiteral("progress"), appBar, closeOnClose, id});
    }
    void popToRoot() override { ++popsToRoot; }
    void popTop() override { ++popsTop; }
    // Keeps the pages in call order. The pops are only counted, so their order relative to the
    // pages isn't recorded.
    std::vector<Opened> opened;
    int popsToRoot = 0;
    int popsTop = 0;
};

// One object stands behind four interfaces, so SetUp passes the same address for four services and
// a test sets up the account in one place.
struct FakeAccount : UserProvider, CloudDevicesNotifier, ImFileMsgProvider, ImMsgProvider {
    bool isLogined() const override { return signedIn; }
    qint64 getUserId() const override { return 42; }
    // peer() carries the did "sp_peer", so ownDid "sp_peer" makes that receiver the user's own
    // device and "sp_other" doesn't. Signed out, the answer is false whatever the did.
    Result<bool> isMyDevice(const Device& device) const override { return signedIn && device.did == ownDid; }
    std::optional<QString> provenFingerprint(const QString&) const override { return std::nullopt; }
    Future<Status> saveParcelnetFileMsg(const MsgFileData& file) override {
        files.push_back(file);
        return done();
    }
    Future<Status> saveMsg(qint64 userId, const CloudMsgData& message, bool first, int status) override {
        // 42 is what getUserId returns, so a message saved under another user fails the test here.
        EXPECT_EQ(userId, 42);
        EXPECT_TRUE(first);
        EXPECT_EQ(status, 1);
        messages.push_back(message);
        return done();
    }
    // The promise is set before the future is returned, so a caller finds the result already
    // there.
    static Future<Status> done() {
        auto [future, promise] = Future<Status>::make();
        promise.set(Status());
        return future;
    }
    bool signedIn = false;
    std::optional<QString> ownDid;
    std::vector<MsgFileData> files;
    std::vector<CloudMsgData> messages;
};

// A sender with a real database, real HTTP clients and fakes for the screens and the cloud layer.
class SendFixture : public DatabaseTest {
protected:
    void SetUp() override {
        // The base comes first because the paths and the database used below belong to it.
        DatabaseTest::SetUp();
        files_ = homePath() + QStringLiteral("/files");
        QDir().mkpath(files_);
        dio_ = buildDioCollection(sharedTestIdentity(), engine_, {}, {});
        selection_ = std::make_unique<SelectedSendingFilesNotifier>(database(), appSupportDir());
        history_ = std::make_unique<SendHistoryNotifier>([this] { return saveToHistory_; }, MessageEntityDao(database()));
        SendServices services;
        services.ownDevice = [] {
            Device self;
            self.did = QStringLiteral("sp_self");
            self.ip = QStringLiteral("127.0.0.1");
            self.version = QStringLiteral("2.0");
            self.port = 53317;
            self.fingerprint = QStringLiteral("ABCD");
            self.alias = QStringLiteral("Sender");
            self.deviceModel = QStringLiteral("Linux");
            return self;
        };
        // Returns a copy of dio_ as it stands at the call, so a client replaced by a test after
        // SetUp is used from the next call on.
        services.clients = [this] { return dio_; };
        services.sendMode = [this] { return sendMode_; };
        services.progress = &progress_;
        services.history = history_.get();
        services.selection = selection_.get();
        services.screens = sendScreens();
        services.user = &account_;
        services.cloudDevices = &account_;
        services.fileMessages = &account_;
        services.messages = &account_;
        services.desktop = true;
        services.peerGone = [this](const Device& device) { gonePeers_.push_back(device); };
        sender_ = std::make_unique<SendNotifier>(services);
    }
    void TearDown() override {
        // Dropped before the base closes the database, since the sender's history and selection
        // work on it.
        sender_.reset();
        DatabaseTest::TearDown();
    }

    // The screens the sessions drive; a recording fake unless a fixture brings real ones.
    virtual SendScreens* sendScreens() { return &screens_; }

    // Makes missing parent folders and truncates an existing file, so a second call with the same
    // name replaces the content. The file is closed on return.
    QString file(const QString& relative, const QByteArray& content) {
        const QString path = files_ + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
    CrossFile chosen(const QString& relative, const QByteArray& content) {
        return convertFilePath(file(relative, content)).value();
    }
    static Device peer(quint16 port, const QString& version = QStringLiteral("2.0")) {
        Device device;
        device.did = QStringLiteral("sp_peer");
        device.ip = QStringLiteral("127.0.0.1");
        device.version = version;
        device.port = port;
        device.alias = QStringLiteral("Peer");
        return device;
    }
    std::vector<MessageEntityTbData> historyRows() {
        return valueOf(await(MessageEntityDao(database()).getList()));
    }
    // The reference points into the sender's state, so copy the session before a step that may
    // remove it. A session must exist: the expectation reports an empty state but doesn't stop the
    // access after it.
    const SendSessionState& onlySession() const {
        EXPECT_EQ(sender_->state().size(), 1u);
        return sender_->state().begin()->second;
    }

    std::shared_ptr<CurlEngine> engine_ = CurlEngine::create(QStringLiteral("send-test"));
    DioCollection dio_;
    QString files_;
    bool saveToHistory_ = true;
    SendMode sendMode_ = SendMode::single;
    std::vector<Device> gonePeers_;  // peers the sender found gone
    ProgressNotifier progress_;
    FakeSendScreens screens_;
    FakeAccount account_;
    std::unique_ptr<SelectedSendingFilesNotifier> selection_;
    std::unique_ptr<SendHistoryNotifier> history_;
    // Declared last, so it is also destroyed first should TearDown not have reset it.
    std::unique_ptr<SendNotifier> sender_;
};

}  // namespace qm::test
