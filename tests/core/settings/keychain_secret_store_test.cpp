#include "core/settings/keychain_secret_store.h"
#include "settings_fixture.h"
#include "support/command.h"
#include "support/event_loop.h"

#include <QProcess>

#include <csignal>

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::SettingsTest;

// A private session bus, with a GNOME keyring on it whose login keyring is unlocked unless the
// test asks for a bus alone; all inside the temporary home and torn down with the test.
class SessionBus : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        startBus();
    }

    void startBus() {
        const QString runtimeDir = homePath() + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkpath(runtimeDir));
        ASSERT_TRUE(QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
        savedRuntimeDir_ = qgetenv("XDG_RUNTIME_DIR");
        savedBus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8());

        // A bus of its own configuration: no service of the machine is started on demand.
        const QString config = homePath() + QStringLiteral("/bus.conf");
        writeFile(config, QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>)").arg(runtimeDir).toUtf8());
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus_.waitForStarted());
        ASSERT_TRUE(test::processEventsUntil([&] { return bus_.canReadLine(); }));
        const QByteArray address = bus_.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    // With a password the login keyring is made and unlocked; without one there is none.
    void startKeyring(const QByteArray& loginPassword) {
        keyring_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                        QStringLiteral("--unlock")});
        ASSERT_TRUE(keyring_.waitForStarted());
        keyring_.write(loginPassword);
        keyring_.closeWriteChannel();
        ASSERT_TRUE(test::processEventsUntil([] {
            return test::runCommand(QStringLiteral("dbus-send"),
                                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                     QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus.ListNames")})
                .out.contains("org.freedesktop.secrets");
        }));
    }

    // Start-up finds no usable keyring and keeps the secrets in the owner-only file.
    void expectFileFallback() {
        EXPECT_FALSE(KeychainSecretStore::connect(5000ms, 10000ms));
        const auto service = open(PersistenceSetup{});
        ASSERT_TRUE(service);
        EXPECT_TRUE(readJson(secretsPath()).contains("pn_security_context"));
        EXPECT_TRUE(logged(QStringLiteral("No keyring available")));
    }

    void TearDown() override {
        // The keyring library's bus connection ends the process with SIGTERM when the bus goes
        // away, as a desktop program should when its session ends; not this test's process.
        std::signal(SIGTERM, SIG_IGN);
        for (QProcess* process : {&keyring_, &bus_}) {
            process->kill();
            process->waitForFinished();
        }
        restore("XDG_RUNTIME_DIR", savedRuntimeDir_);
        restore("DBUS_SESSION_BUS_ADDRESS", savedBus_);
        SettingsTest::TearDown();
    }

private:
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }

    QProcess bus_;
    QProcess keyring_;
    QByteArray savedRuntimeDir_;
    QByteArray savedBus_;
};

class KeyringSession : public SessionBus {
protected:
    void SetUp() override {
        SessionBus::SetUp();
        startKeyring("test");
    }
};

TEST_F(SessionBus, NoKeyringServiceFallsBackToTheOwnerOnlyFile) { expectFileFallback(); }

TEST_F(SessionBus, KeyringWithoutACollectionFallsBackToTheOwnerOnlyFile) {
    startKeyring({});
    expectFileFallback();
}

TEST_F(KeyringSession, SecretsLiveInTheKeyringAndNeverInAFile) {
    {
        std::unique_ptr<KeychainSecretStore> keyring = KeychainSecretStore::connect(5000ms, 10000ms);
        ASSERT_TRUE(keyring);
        const QString key = QStringLiteral("pn_token");
        EXPECT_EQ(keyring->read(key).value(), std::nullopt);
        const Status firstWrite = keyring->write(key, QStringLiteral("first"));
        ASSERT_TRUE(firstWrite.ok()) << firstWrite.error().message.toStdString();
        ASSERT_TRUE(keyring->write(key, QStringLiteral("second")).ok());
        EXPECT_EQ(keyring->read(key).value(), QStringLiteral("second"));
        ASSERT_TRUE(keyring->remove(key).ok());
        EXPECT_EQ(keyring->read(key).value(), std::nullopt);
        EXPECT_TRUE(keyring->remove(key).ok());
    }

    StoredSecurityContext identity;
    {
        const auto service = open(PersistenceSetup{});
        ASSERT_TRUE(service);
        identity = service->getSecurityContext();
    }
    const auto again = open(PersistenceSetup{});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getSecurityContext(), identity);
    EXPECT_FALSE(QFile::exists(secretsPath()));
    EXPECT_FALSE(readFile(preferencesPath()).contains("PRIVATE KEY"));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(KeyringSession, SecretsKeptInTheFileMoveIntoTheKeyringOnceItAnswers) {
    const StoredSecurityContext identity = generateSecurityContext().value();
    const Token fileToken{1, QStringLiteral("old"), QStringLiteral("old"), 1};
    const Token keyringToken{2, QStringLiteral("new"), QStringLiteral("new"), 2};
    {
        const std::unique_ptr<KeychainSecretStore> keyring = KeychainSecretStore::connect(5000ms, 10000ms);
        ASSERT_TRUE(keyring);
        ASSERT_TRUE(keyring->write(QStringLiteral("pn_token"), QString::fromStdString(keyringToken.toJson().dump())).ok());
    }
    writeFile(secretsPath(), QByteArray::fromStdString(nlohmann::json{
                                                           {"pn_security_context", toJson(identity).dump()},
                                                           {"pn_token", fileToken.toJson().dump()},
                                                       }
                                                           .dump()));

    const auto service = open(PersistenceSetup{});
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getSecurityContext(), identity);
    EXPECT_EQ(service->getToken(), keyringToken);
    EXPECT_FALSE(QFile::exists(secretsPath()));
}

}  // namespace
}  // namespace qm
