// A sender against the real receiving server, both in this process, over loopback.
#include "send_fixture.h"

#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/receive_screens.h"
#include "core/lan/server_notifier.h"
#include "core/settings/file_secret_store.h"
#include "core/settings/persistence_service.h"

#include <QCryptographicHash>
#include <QTcpServer>

namespace qm::test {
namespace {

struct ReceiverScreens : ReceiveScreens {
    void openReceivePage() override { ++receivePages; }
    void openProgressPage(const QString&) override {}
    void popTop() override {}
    int receivePages = 0;
};

struct ReceiverWindow : WindowControl {
    bool isMinimized() const override { return false; }
    bool isVisible() const override { return true; }
    bool isFocused() const override { return true; }
    Status showFromTray() override { return {}; }
};

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray sha256(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

class SendEndToEndTest : public SendFixture {
protected:
    void SetUp() override {
        SendFixture::SetUp();
        dest_ = homePath() + QStringLiteral("/received");
        QDir().mkpath(dest_);
        PersistenceSetup setup;
        setup.openSecretStore = [this]() -> Result<std::unique_ptr<SecretStore>> {
            auto store = FileSecretStore::open(homePath() + QStringLiteral("/secrets.json"));
            if (!store) return store.error();
            return std::unique_ptr<SecretStore>(std::move(store).value());
        };
        auto persistence = PersistenceService::initialize(setup);
        ASSERT_TRUE(persistence.ok()) << persistence.error().message.toStdString();
        persistence_ = std::move(persistence).value();
        nearby_ = std::make_unique<NearbyDevicesNotifier>(*persistence_);
        receiveHistory_ = std::make_unique<ReceiveHistoryNotifier>([] { return true; }, MessageEntityDao(database()));
        settings_.destination = dest_;
        settings_.saveToHistory = true;
        settings_.showToken = QStringLiteral("show");

        ReceiveServices services;
        services.settings = [this] { return settings_; };
        services.deviceInfo = [] {
            return DeviceInfoResult{QStringLiteral("sp_peer"), DeviceType::desktop, QStringLiteral("Linux"),
                                    QStringLiteral("peer")};
        };
        services.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        services.securityContext = [] { return sharedTestIdentity(); };
        services.randomAlias = [] { return QStringLiteral("Peer"); };
        services.discoveryLog = [](const QString&) {};
        // The receiver's notice reaches the sender's cancel route; here, its handler directly.
        services.notifySenderCancel = [this](const Device& senderDevice, const QString& sessionId) {
            sender_->cancelSessionByRemote(sessionId, senderDevice.ip);
        };
        services.cancelSendSessionByReceiver = [this](const QString& remote, const QString& peer) {
            return sender_->cancelSessionByRemote(remote, peer);
        };
        services.progress = &receiverProgress_;
        services.receiveHistory = receiveHistory_.get();
        services.nearbyDevices = nearby_.get();
        services.screens = &receiverScreens_;
        services.window = &window_;
        services.user = &receiverAccount_;
        services.cloudDevices = &receiverAccount_;
        services.fileMessages = &receiverAccount_;
        services.messages = &receiverAccount_;
        server_ = std::make_unique<ServerNotifier>(services);
        server_->setListenAddress(QStringLiteral("127.0.0.1"));
        port_ = freePort();
        const auto started = server_->startServer(QStringLiteral("Peer"), port_, false);
        ASSERT_TRUE(started.ok()) << started.error().message.toStdString();
    }
    void TearDown() override {
        server_.reset();
        SendFixture::TearDown();
    }

    // Waits for the offer on the receive screen and accepts every offered file.
    void acceptAll() {
        ASSERT_TRUE(processEventsUntil([&] { return receiverScreens_.receivePages > answered_; }, 10000));
        ++answered_;
        FileSelection all;
        for (const auto& [id, file] : server_->state()->session->files) all.emplace_back(id, file.file.fileName);
        server_->acceptFileRequest(all);
    }
    // A file of `size` bytes that is mostly a hole, with marks at the start and the end.
    QString sparseFile(const QString& name, qint64 size) {
        const QString path = files_ + u'/' + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray("head of ") + name.toUtf8());
        EXPECT_TRUE(out.resize(size));
        out.seek(size - 4);
        out.write("tail");
        return path;
    }

    QString dest_;
    SettingsState settings_;
    std::unique_ptr<PersistenceService> persistence_;
    std::unique_ptr<NearbyDevicesNotifier> nearby_;
    std::unique_ptr<ReceiveHistoryNotifier> receiveHistory_;
    ProgressNotifier receiverProgress_;
    ReceiverScreens receiverScreens_;
    ReceiverWindow window_;
    FakeAccount receiverAccount_;
    std::unique_ptr<ServerNotifier> server_;
    quint16 port_ = 0;
    int answered_ = 0;
};

TEST_F(SendEndToEndTest, FilesArriveWholeWithTheirTimesAndFolderPrefix) {
    const QString big = sparseFile(QStringLiteral("big.bin"), 64LL << 20);
    {
        QFile stamped(big);
        ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stamped.setFileTime(QDateTime::fromMSecsSinceEpoch(1600000000123), QFileDevice::FileModificationTime));
    }
    file(QStringLiteral("Album/sub/inner.txt"), "inside the folder");
    ASSERT_TRUE(await(selection_->addDirectory(files_ + QStringLiteral("/Album"))).ok());
    ASSERT_TRUE(await(selection_->addFilePaths({big})).ok());
    ASSERT_TRUE(await(selection_->addMessage(QStringLiteral("a typed note"))).ok());
    ASSERT_EQ(selection_->state().size(), 3u);

    QObject receiver;
    std::optional<Status> ended;
    sender_->startSession(selection_->state(), peer(port_)).then(&receiver, [&](Status s) { ended = s; });
    acceptAll();
    ASSERT_TRUE(processEventsUntil([&] { return ended.has_value(); }, 25000));
    ASSERT_TRUE(ended->ok());
    EXPECT_TRUE(sender_->state().empty());  // finished and removed
    ASSERT_TRUE(processEventsUntil([&] { return selection_->state().empty(); }));

    const QString receivedBig = dest_ + QStringLiteral("/big.bin");
    EXPECT_EQ(QFileInfo(receivedBig).size(), 64LL << 20);
    EXPECT_EQ(sha256(receivedBig), sha256(big));
    EXPECT_EQ(QFileInfo(receivedBig).lastModified().toMSecsSinceEpoch(), 1600000000123);
    const QString inner = dest_ + QStringLiteral("/Album/sub/inner.txt");
    EXPECT_EQ(sha256(inner), sha256(files_ + QStringLiteral("/Album/sub/inner.txt")));
    EXPECT_EQ(QFileInfo(inner).lastModified().toMSecsSinceEpoch(),
              QFileInfo(files_ + QStringLiteral("/Album/sub/inner.txt")).lastModified().toMSecsSinceEpoch());
    const QStringList texts = QDir(dest_).entryList({QStringLiteral("*.txt")}, QDir::Files);
    ASSERT_EQ(texts.size(), 1);
    QFile note(dest_ + u'/' + texts.front());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "a typed note");
}

TEST_F(SendEndToEndTest, RefusalsAndCancelsOfARealReceiver) {
    const CrossFile small = chosen(QStringLiteral("small.txt"), "small");

    // Declined on the receive screen.
    QObject receiver;
    std::optional<Status> first;
    sender_->startSession({small}, peer(port_)).then(&receiver, [&](Status s) { first = s; });
    ASSERT_TRUE(processEventsUntil([&] { return receiverScreens_.receivePages == 1; }));
    ++answered_;

    // Busy while that offer waits.
    ASSERT_TRUE(await(sender_->startSession({small}, peer(port_))).ok());
    std::vector<SessionStatus> statuses;
    for (const auto& [id, session] : sender_->state()) statuses.push_back(session.status);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), SessionStatus::recipientBusy), statuses.end());

    server_->declineFileRequest();
    ASSERT_TRUE(processEventsUntil([&] { return first.has_value(); }));
    statuses.clear();
    for (const auto& [id, session] : sender_->state()) statuses.push_back(session.status);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), SessionStatus::declined), statuses.end());
    while (!sender_->state().empty()) sender_->closeSession(QString(sender_->state().begin()->first));

    // The receiver cancels during the first of three uploads.
    const QString big = sparseFile(QStringLiteral("large.bin"), 512LL << 20);
    std::optional<Status> cancelled;
    sender_->startSession({convertFilePath(big).value(), small, chosen(QStringLiteral("last.txt"), "last")}, peer(port_))
        .then(&receiver, [&](Status s) { cancelled = s; });
    acceptAll();
    ASSERT_TRUE(processEventsUntil([&] {
        return !sender_->state().empty() && receiverProgress_.getProgress(server_->state()->session->sessionId,
                                                                          onlySession().files[0].first) > 0;
    }, 20000));
    LogCapture logs;
    server_->cancelSession();
    ASSERT_TRUE(processEventsUntil([&] { return cancelled.has_value(); }, 20000));
    const SendSessionState session = onlySession();
    EXPECT_EQ(session.status, SessionStatus::canceledByReceiver);
    EXPECT_EQ(session.files[0].second->status, FileStatus::failed);
    EXPECT_EQ(session.files[1].second->status, FileStatus::queue);
    EXPECT_EQ(session.files[2].second->status, FileStatus::queue);
    bool loggedCancel = false;
    for (const LogRecord& record : logs.records(QStringLiteral("Send")))
        loggedCancel = loggedCancel || record.message == QStringLiteral("Transfer was canceled.");
    EXPECT_TRUE(loggedCancel);
    EXPECT_FALSE(QFileInfo::exists(dest_ + QStringLiteral("/small.txt")));
}

}  // namespace
}  // namespace qm::test
