#pragma once

#include "core/send/loopback_transfer_fixture.h"

#include "ui/shell/shell_navigator.h"
#include "ui/transfer/progress_page.h"
#include "ui/transfer/send_page.h"
#include "ui/transfer/transfer_screens.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace qm::test {

// A window holding one device's navigator over a plain home screen.
struct DeviceWindow {
    DeviceWindow() : window(std::make_unique<QWidget>()) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new ShellNavigator(new QLabel(QStringLiteral("home")), window.get());
        layout->addWidget(navigator);
        window->resize(800, 640);
        window->show();
    }
    template <typename Page>
    Page* top() const {
        return navigator->canPop() ? navigator->widget(navigator->count() - 1)->findChild<Page*>() : nullptr;
    }
    std::unique_ptr<QWidget> window;
    ShellNavigator* navigator;
};

// The sender and the receiver of the loopback transfer, each with its real transfer screens
// pushed onto its own navigator. The receive screen is a stand-in page; its answer is given
// through the server as the real one gives it.
class TransferScreensTest : public LoopbackTransferFixture {
protected:
    void SetUp() override {
        Device self;
        self.did = QStringLiteral("sp_self");
        self.ip = QStringLiteral("127.0.0.1");
        self.alias = QStringLiteral("Sender");
        self.deviceModel = QStringLiteral("Linux");
        ownDevice_.setState(self);
        LoopbackTransferFixture::SetUp();
    }
    void TearDown() override {
        senderWindow_.reset();
        receiverWindow_.reset();
        LoopbackTransferFixture::TearDown();
    }

    SendScreens* sendScreens() override { return &senderScreens_; }
    ReceiveScreens* receiveScreens() override { return &receiverScreens_; }
    int receivePagesOpened() const override { return receivePages_; }

    TransferServices senderServices() {
        TransferServices services = deviceServices(*senderWindow_, progress_);
        services.sender = sender_.get();
        return services;
    }
    TransferServices receiverServices() {
        TransferServices services = deviceServices(*receiverWindow_, receiverProgress_);
        services.server = server_.get();
        return services;
    }
    TransferServices deviceServices(const DeviceWindow& window, ProgressNotifier& progress) {
        TransferServices services;
        services.progress = &progress;
        services.ownDevice = &ownDevice_;
        services.navigator = window.navigator;
        services.now = clock_;
        if (!systemOpener_) services.openPath = [this](const QString& path) { opened_ << path; };
        return services;
    }

    // A send to the receiver under way, with a finished, a failed ("[500] disk full"), a running
    // (at 40 %), a waiting and a skipped file, its progress screen open on the sender's side.
    ProgressPage* openSendingProgress(const QString& sessionId) {
        SendSessionState session;
        session.sessionId = sessionId;
        session.status = SessionStatus::sending;
        session.target = peer(port_);
        session.startTime = QDateTime::currentMSecsSinceEpoch() - 4000;
        session.cancelToken = std::make_shared<SendCancelHandle>();
        const std::vector<std::pair<QString, FileStatus>> files = {
            {QStringLiteral("holiday photos from the long summer trip to the coast, day one.zip"), FileStatus::finished},
            {QStringLiteral("report.pdf"), FileStatus::failed},
            {QStringLiteral("movie.mp4"), FileStatus::sending},
            {QStringLiteral("notes.txt"), FileStatus::queue},
            {QStringLiteral("skipped.apk"), FileStatus::skipped}};
        for (size_t i = 0; i < files.size(); ++i) {
            SendingFile file;
            file.file.id = QStringLiteral("f%1").arg(i);
            file.file.fileName = files[i].first;
            file.file.fileType = guessFileType(files[i].first);
            file.file.size = 3'000'000 * static_cast<qint64>(i + 1);
            file.status = files[i].second;
            if (file.status == FileStatus::failed) file.error = Error{QStringLiteral("[500] disk full"), ErrorKind::httpStatus, 500};
            session.files.emplace_back(file.file.id, std::make_shared<const SendingFile>(file));
        }
        sender_->update([&](SendSessions sessions) {
            sessions.emplace(session.sessionId, session);
            return sessions;
        });
        progress_.setProgress(sessionId, QStringLiteral("f0"), 1.0);
        progress_.setProgress(sessionId, QStringLiteral("f2"), 0.4);
        senderScreens_.openProgressPage(false, true, sessionId);
        return senderWindow_->top<ProgressPage>();
    }
    // The send ends with errors: its screen tells so.
    void endWithErrors(const QString& sessionId) {
        sender_->update([&](SendSessions sessions) {
            sessions.at(sessionId).status = SessionStatus::finishedWithErrors;
            sessions.at(sessionId).endTime = QDateTime::currentMSecsSinceEpoch();
            return sessions;
        });
    }

    std::unique_ptr<DeviceWindow> senderWindow_ = std::make_unique<DeviceWindow>();
    std::unique_ptr<DeviceWindow> receiverWindow_ = std::make_unique<DeviceWindow>();
    Notifier<Device> ownDevice_;
    std::function<qint64()> clock_;  // the wall clock unless a test sets one
    QStringList opened_;
    bool systemOpener_ = false;  // the screens hand files to the system's opener, not to `opened_`
    int receivePages_ = 0;
    TransferScreens senderScreens_{[this] { return senderServices(); }, nullptr};
    TransferScreens receiverScreens_{[this] { return receiverServices(); }, [this]() -> QWidget* {
                                         ++receivePages_;
                                         return new QLabel(QStringLiteral("offer"));
                                     }};
};

}  // namespace qm::test
