#pragma once

#include "send_fixture.h"

#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/receive_screens.h"
#include "core/lan/server_notifier.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"

#include <QTcpServer>
#include <QTimer>

#include <chrono>

namespace qm::test {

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

inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A sender and the real receiving server, both in this process, over loopback.
class LoopbackTransferFixture : public SendFixture {
protected:
    void SetUp() override {
        SendFixture::SetUp();
        dest_ = homePath() + QStringLiteral("/received");
        QDir().mkpath(dest_);
        auto persistence = PersistenceService::initialize(test::fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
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
            const auto deliver = [this, ip = senderDevice.ip, sessionId] { sender_->cancelSessionByRemote(sessionId, ip); };
            if (cancelNoticeDelay_.count() > 0) QTimer::singleShot(cancelNoticeDelay_, sender_.get(), deliver);
            else deliver();
        };
        services.cancelSendSessionByReceiver = [this](const QString& remote, const QString& peer) {
            return sender_->cancelSessionByRemote(remote, peer);
        };
        services.progress = &receiverProgress_;
        services.receiveHistory = receiveHistory_.get();
        services.nearbyDevices = nearby_.get();
        services.screens = receiveScreens();
        services.window = &window_;
        services.user = &receiverAccount_;
        services.cloudDevices = &receiverAccount_;
        services.fileMessages = receiverFiles();
        services.messages = receiverMessages();
        services.senderIdleLimit = senderIdleLimit();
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

    // Where the receiver records its cloud messages; the fake account unless a fixture brings a store.
    virtual ImFileMsgProvider* receiverFiles() { return &receiverAccount_; }
    virtual ImMsgProvider* receiverMessages() { return &receiverAccount_; }
    // The receiver's screens; a counting fake unless a fixture brings real ones.
    virtual ReceiveScreens* receiveScreens() { return &receiverScreens_; }
    virtual int receivePagesOpened() const { return receiverScreens_.receivePages; }
    // How long the receiver waits for a byte from the sender before it ends the session.
    virtual std::chrono::milliseconds senderIdleLimit() const { return kSenderIdleLimit; }

    // Waits for the offer on the receive screen and accepts every offered file.
    void acceptAll() {
        ASSERT_TRUE(processEventsUntil([&] { return receivePagesOpened() > answered_; }, 30000));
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
    // How long the receiver's cancel notice takes to reach the sender, as over a slow network.
    std::chrono::milliseconds cancelNoticeDelay_{0};
};

}  // namespace qm::test
