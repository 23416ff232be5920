// The settings screens as the program opens them over its container: a new TLS identity from the
// debug screens reaches the running server, which then offers the new certificate.
#include "app/app_container.h"
#include "app/settings_setup.h"

#include "core/db/app_database.h"
#include "core/lan/security_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "support/event_loop.h"
#include "support/file_secrets.h"
#include "support/temp_home.h"
#include "ui/settings/debug_pages.h"
#include "ui/shell/shell_navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A container over a temporary home, with its secrets, database and device description supplied by
// the test. It differs from a real start in its surroundings only: the server, the settings and
// the security state are the container's own.
class SettingsScreensTest : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        Result<std::unique_ptr<PersistenceService>> store =
            PersistenceService::initialize(test::fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
        ASSERT_TRUE(store.ok()) << store.error().message.toStdString();
        StartupOverrides overrides;
        overrides.persistence = std::move(store).value();
        overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"),
                                                   QStringLiteral("Host")};
        overrides.database = std::make_shared<AppDatabase>(AppDatabase::Options{.folder = homePath() + QStringLiteral("/db")});
        // With no interfaces and no multicast sockets the outcome does not depend on the machine's
        // network; the test reaches the server over loopback.
        overrides.networkInterfaces = [] { return InterfaceSnapshot{}; };
        overrides.multicastSockets = [](const QHostAddress&, std::optional<quint16>) { return SocketSet{}; };
        container_ = std::make_unique<AppContainer>(std::move(overrides));
    }

    void TearDown() override {
        // container_ is still null when an assertion ended SetUp early. The server is stopped
        // here, while the container and the temporary home both still exist.
        if (container_) container_->server().value()->stopServer();
        TempHome::TearDown();
    }

    // The certificate the server on `port` offers; the server answers from this thread's loop.
    // TLS 1.2 without tickets: under load, a TLS 1.3 session ticket reaching Qt's socket as it
    // closed once left an OpenSSL session and its certificate copies unfreed at exit.
    static QSslCertificate offeredCertificate(int port) {
        QSslSocket client;
        // The test wants whatever certificate is offered, so the handshake must not fail over who
        // signed it; judging the certificate is left to the caller.
        client.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.setProtocol(QSsl::TlsV1_2);
        // sslConfiguration returns a copy, so the changed option counts only once it is set back,
        // and that has to happen before the connection starts.
        QSslConfiguration configuration = client.sslConfiguration();
        configuration.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
        client.setSslConfiguration(configuration);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        // Client and server share this thread, so a blocking wait on the socket would keep the
        // server from answering. If the wait runs out, the expectation fails and the caller goes
        // on with a null certificate.
        EXPECT_TRUE(test::processEventsUntil([&client] { return client.isEncrypted(); }, 30000))
            << client.errorString().toStdString();
        return client.peerCertificate();
    }

    std::unique_ptr<AppContainer> container_;
    ShellNavigator navigator_{new QLabel(QStringLiteral("home"))};
};

TEST_F(SettingsScreensTest, ResettingTheIdentityRestartsTheRunningServerUnderIt) {
    SettingsNotifier& settings = *container_->settings().value();
    // Port 0 lets the system choose a free port. The probe is closed again so that the server can
    // take that number.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    // The port and HTTPS must be in the settings before restartServerFromSettings, which takes
    // them from there.
    ASSERT_TRUE(settings.setPort(port).ok());
    ASSERT_TRUE(settings.setHttps(true).ok());
    ServerNotifier& server = *container_->server().value();
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(container_->restartServerFromSettings().ok());
    const SecurityNotifier& security = *container_->security().value();
    const QSslCertificate before = offeredCertificate(port);
    EXPECT_EQ(before, QSslCertificate(security.state().certificate.toUtf8()));

    SettingsScreens screens(*container_, [this] { return &navigator_; });
    screens.openDebug();
    navigator_.currentWidget()->findChild<QPushButton*>(QStringLiteral("more0"))->click();  // Security
    auto* page = navigator_.currentWidget()->findChild<SecurityDebugPage*>();
    ASSERT_NE(page, nullptr);
    // Kept to tell the restarted server from the one that ran before the reset.
    const auto running = server.state()->httpServer;
    page->findChild<QPushButton*>(QStringLiteral("reset"))->click();
    // The state can be empty between the stop and the new start, so it is checked before it is
    // read. A state alone is not enough either, because the old server may still be running on the
    // first look.
    ASSERT_TRUE(test::processEventsUntil([&] { return server.state() && server.state()->httpServer != running; }, 30000));

    const QSslCertificate after = offeredCertificate(port);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, QSslCertificate(security.state().certificate.toUtf8()));
    // The page was opened before the reset, so it must have followed the change by itself. The
    // device information has to carry the same hash as the security state, or it would name an
    // identity the server no longer offers.
    EXPECT_EQ(page->shownFingerprint(), security.state().certificateHash);
    EXPECT_EQ(container_->deviceFullInfo().value()->state().fingerprint, security.state().certificateHash);
}

}  // namespace
}  // namespace qm
