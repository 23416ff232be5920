#include "core/settings/keychain_secret_store.h"
#include "settings_fixture.h"
#include "support/command.h"
#include "support/event_loop.h"

#include <QProcess>

#include <csignal>
#include <memory>
#include <optional>

#include <signal.h>

namespace qm {
namespace {

using test::SettingsTest;

// The answer of an asynchronous keyring call, waited for with the event loop running.
template <typename T>
std::optional<T> awaitAnswer(const std::function<void(std::function<void(T)>)>& ask) {
    auto answer = std::make_shared<std::optional<T>>();
    ask([answer](T value) { *answer = std::move(value); });
    EXPECT_TRUE(test::processEventsUntil([&] { return answer->has_value(); }, 30000)) << "the keyring did not answer";
    return std::move(*answer);
}

std::unique_ptr<KeychainSecretStore> connectKeyring() {
    auto store = awaitAnswer<std::unique_ptr<KeychainSecretStore>>(
        [](std::function<void(std::unique_ptr<KeychainSecretStore>)> done) { KeychainSecretStore::connect(std::move(done)); });
    return store ? std::move(*store) : nullptr;
}

Result<std::optional<QString>> readNow(SecretStore& store, const QString& key) {
    return awaitAnswer<Result<std::optional<QString>>>([&](SecretStore::ReadDone done) { store.read(key, std::move(done)); })
        .value_or(Error{QStringLiteral("no answer")});
}

Status writeNow(SecretStore& store, const QString& key, const QString& value) {
    return awaitAnswer<Status>([&](SecretStore::WriteDone done) { store.write(key, value, std::move(done)); })
        .value_or(Error{QStringLiteral("no answer")});
}

Status removeNow(SecretStore& store, const QString& key) {
    return awaitAnswer<Status>([&](SecretStore::WriteDone done) { store.remove(key, std::move(done)); })
        .value_or(Error{QStringLiteral("no answer")});
}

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
        EXPECT_FALSE(connectKeyring());
        const auto service = openLoaded();
        ASSERT_TRUE(service);
        EXPECT_TRUE(readJson(secretsPath()).contains("pn_security_context"));
        EXPECT_TRUE(logged(QStringLiteral("No keyring available")));
    }

    // The settings over the platform's secret storage, once their secrets have arrived.
    std::unique_ptr<PersistenceService> openLoaded() {
        std::unique_ptr<PersistenceService> service = open(PersistenceSetup{});
        if (service) {
            EXPECT_TRUE(test::processEventsUntil([&] { return service->secretsLoaded(); }, 30000));
        }
        return service;
    }

    // Stops the keyring process, so that every call to it waits, as for an unlock prompt; and
    // lets it go on.
    void pauseKeyring() { ASSERT_EQ(::kill(pid_t(keyring_.processId()), SIGSTOP), 0); }
    void resumeKeyring() { ASSERT_EQ(::kill(pid_t(keyring_.processId()), SIGCONT), 0); }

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
        std::unique_ptr<KeychainSecretStore> keyring = connectKeyring();
        ASSERT_TRUE(keyring);
        const QString key = QStringLiteral("pn_token");
        EXPECT_EQ(readNow(*keyring, key).value(), std::nullopt);
        const Status firstWrite = writeNow(*keyring, key, QStringLiteral("first"));
        ASSERT_TRUE(firstWrite.ok()) << firstWrite.error().message.toStdString();
        ASSERT_TRUE(writeNow(*keyring, key, QStringLiteral("second")).ok());
        EXPECT_EQ(readNow(*keyring, key).value(), QStringLiteral("second"));
        ASSERT_TRUE(removeNow(*keyring, key).ok());
        EXPECT_EQ(readNow(*keyring, key).value(), std::nullopt);
        EXPECT_TRUE(removeNow(*keyring, key).ok());
    }

    StoredSecurityContext identity;
    {
        const auto service = openLoaded();
        ASSERT_TRUE(service);
        identity = service->getSecurityContext();
        EXPECT_FALSE(identity.privateKey.isEmpty());
    }
    const auto again = openLoaded();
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
    const QString fileToken = QStringLiteral("token-old");
    const QString keyringToken = QStringLiteral("token-new");
    {
        const std::unique_ptr<KeychainSecretStore> keyring = connectKeyring();
        ASSERT_TRUE(keyring);
        ASSERT_TRUE(writeNow(*keyring, QStringLiteral("pn_token"), keyringToken).ok());
    }
    writeFile(secretsPath(), QByteArray::fromStdString(nlohmann::json{
                                                           {"pn_security_context", toJson(identity).dump()},
                                                           {"pn_token", fileToken.toStdString()},
                                                       }
                                                           .dump()));

    const auto service = openLoaded();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getSecurityContext(), identity);
    EXPECT_EQ(service->secret(QStringLiteral("pn_token")), keyringToken);
    EXPECT_FALSE(QFile::exists(secretsPath()));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(KeyringSession, AReadWaitingForTheKeyringLeavesTheApplicationThreadFree) {
    const std::unique_ptr<KeychainSecretStore> keyring = connectKeyring();
    ASSERT_TRUE(keyring);
    ASSERT_TRUE(writeNow(*keyring, QStringLiteral("pn_token"), QStringLiteral("stored")).ok());

    pauseKeyring();
    auto answer = std::make_shared<std::optional<Result<std::optional<QString>>>>();
    keyring->read(QStringLiteral("pn_token"), [answer](Result<std::optional<QString>> value) { *answer = std::move(value); });
    EXPECT_TRUE(test::applicationThreadServes());
    EXPECT_FALSE(answer->has_value()) << "the keyring cannot have answered";

    resumeKeyring();
    ASSERT_TRUE(test::processEventsUntil([&] { return answer->has_value(); }, 30000));
    ASSERT_TRUE(answer->value().ok()) << answer->value().error().message.toStdString();
    EXPECT_EQ(answer->value().value(), QStringLiteral("stored"));
}

TEST_F(KeyringSession, AStartWhileTheKeyringHangsFinishesAndTheStoredIdentityArrivesLater) {
    StoredSecurityContext identity;
    {
        const auto first = openLoaded();
        ASSERT_TRUE(first);
        identity = first->getSecurityContext();
    }

    pauseKeyring();
    const auto service = open(PersistenceSetup{});
    ASSERT_TRUE(service) << "the settings open without the keyring";
    EXPECT_TRUE(test::applicationThreadServes());
    EXPECT_FALSE(service->secretsLoaded());
    EXPECT_TRUE(service->getSecurityContext().privateKey.isEmpty());

    resumeKeyring();
    ASSERT_TRUE(test::processEventsUntil([&] { return service->secretsLoaded(); }, 30000));
    EXPECT_EQ(service->getSecurityContext(), identity);
    EXPECT_FALSE(QFile::exists(secretsPath()));
}

}  // namespace
}  // namespace qm
