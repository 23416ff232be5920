#include "app/app_container.h"

#include "core/foundation/app_paths.h"
#include "core/lan/lan_logs.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/security_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/net/dio_collection.h"
#include "core/settings/file_secret_store.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "support/temp_home.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(AppContainer, ProvidersWithoutStartValues) {
    const AppContainer container;
    const struct {
        const char* provider;
        Error error;
    } failures[] = {
        {"persistence", container.persistence().error()},
        {"deviceRawInfo", container.deviceRawInfo().error()},
        {"tv", container.tv().error()},
        {"dynamicColors", container.dynamicColors().error()},
    };
    const char* expected[] = {"persistenceProvider not initialized", "deviceRawInfoProvider not initialized",
                              "tvProvider not initialized", "not initialized"};
    for (size_t i = 0; i < std::size(failures); ++i)
        EXPECT_EQ(failures[i].error.message, QString::fromUtf8(expected[i])) << failures[i].provider;
    EXPECT_FALSE(container.persistence().ok());
    EXPECT_TRUE(container.appArguments().isEmpty());
    EXPECT_FALSE(const_cast<AppContainer&>(container).sleep().state());
}

TEST(AppContainer, StartValuesComeThroughUnchanged) {
    StartupOverrides overrides;
    overrides.appArguments = QStringList{QStringLiteral("-v"), QStringLiteral("autostart")};
    overrides.tv = true;
    overrides.dynamicColors = nullptr;  // given as none: a value, not a failure
    overrides.sleep = true;
    overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_1"), DeviceType::desktop, QStringLiteral("Linux"),
                                               QStringLiteral("host")};
    AppContainer container(std::move(overrides));

    EXPECT_EQ(container.appArguments(), (QStringList{QStringLiteral("-v"), QStringLiteral("autostart")}));
    ASSERT_TRUE(container.tv().ok());
    EXPECT_TRUE(*container.tv());
    ASSERT_TRUE(container.dynamicColors().ok());
    EXPECT_EQ(*container.dynamicColors(), nullptr);
    EXPECT_TRUE(container.sleep().state());
    ASSERT_TRUE(container.deviceRawInfo().ok());
    EXPECT_EQ(container.deviceRawInfo()->deviceId, QStringLiteral("sp_1"));
    // Not given, still failing.
    EXPECT_EQ(container.persistence().error().message, QStringLiteral("persistenceProvider not initialized"));
}

TEST(AppContainer, SleepFlagIsAWatchableState) {
    AppContainer container;
    std::vector<bool> seen;
    container.sleep().watch(&container, [&seen](bool sleeping) { seen.push_back(sleeping); });
    container.sleep().setState(true);
    container.sleep().setState(true);
    container.sleep().setState(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(AppContainer, InitialisesTheMessagingChannelItHolds) {
    struct CountingIm : ImService {
        int* calls;
        explicit CountingIm(int* calls) : calls(calls) {}
        void initIM() override { ++*calls; }
    };
    int calls = 0;
    AppContainer container;
    container.installImService(std::make_unique<CountingIm>(&calls));
    container.im().initIM();
    EXPECT_EQ(calls, 1);
}

class AppContainerLan : public test::TempHome {
protected:
    std::shared_ptr<PersistenceService> openStore() {
        PersistenceSetup setup;
        setup.openSecretStore = [this]() -> Result<std::unique_ptr<SecretStore>> {
            Result<std::unique_ptr<FileSecretStore>> store =
                FileSecretStore::open(homePath() + QStringLiteral("/secrets.json"));
            if (!store) return store.error();
            return std::unique_ptr<SecretStore>(std::move(store).value());
        };
        Result<std::unique_ptr<PersistenceService>> persistence = PersistenceService::initialize(setup);
        EXPECT_TRUE(persistence.ok()) << persistence.error().message.toStdString();
        return persistence.ok() ? std::shared_ptr<PersistenceService>(std::move(persistence).value()) : nullptr;
    }
    // A settings store and this machine's description: enough for the LAN providers.
    StartupOverrides lanOverrides() {
        StartupOverrides overrides;
        overrides.persistence = openStore();
        overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"),
                                                   QStringLiteral("Host")};
        return overrides;
    }
};

// A port nobody listens on right now.
int freeLoopbackPort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort();
}

TEST_F(AppContainerLan, ServerRestartsOnTheSettingsPortAndJoinsTheOwnRecord) {
    AppContainer bare;
    EXPECT_EQ(bare.server().error().message, QStringLiteral("deviceRawInfoProvider not initialized"));
    EXPECT_EQ(bare.startMulticastListener().error().message, QStringLiteral("deviceRawInfoProvider not initialized"));

    StartupOverrides overrides = lanOverrides();
    ASSERT_NE(overrides.persistence, nullptr);
    AppContainer container(std::move(overrides));

    ASSERT_TRUE(container.server().ok()) << container.server().error().message.toStdString();
    ServerNotifier* server = container.server().value();
    EXPECT_EQ(container.server().value(), server);
    EXPECT_EQ(container.nearbyDevices().value(), container.nearbyDevices().value());
    EXPECT_EQ(container.multicast().value(), container.multicast().value());
    ASSERT_TRUE(container.deviceFullInfo().ok());
    const DerivedNotifier<Device>& self = *container.deviceFullInfo().value();
    EXPECT_FALSE(server->state().has_value());

    const int port = freeLoopbackPort();
    SettingsNotifier& settings = *container.settings().value();
    ASSERT_TRUE(settings.setPort(port).ok());
    ASSERT_TRUE(settings.setHttps(false).ok());
    server->setListenAddress(QStringLiteral("127.0.0.1"));
    const Status started = container.restartServerFromSettings();
    ASSERT_TRUE(started.ok()) << started.error().message.toStdString();

    ASSERT_TRUE(server->state().has_value());
    EXPECT_EQ(server->state()->port, port);
    EXPECT_FALSE(server->state()->https);
    EXPECT_EQ(self.state().port, qint64{port});
    EXPECT_FALSE(self.state().https);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    EXPECT_TRUE(client.waitForConnected(3000)) << client.errorString().toStdString();

    // A second restart binds the same port again.
    ASSERT_TRUE(container.restartServerFromSettings().ok());
    EXPECT_EQ(server->state()->port, port);
}

TEST_F(AppContainerLan, WebShareIsAnnouncedWhileItRuns) {
    StartupOverrides overrides = lanOverrides();
    ASSERT_NE(overrides.persistence, nullptr);
    AppContainer container(std::move(overrides));
    ServerNotifier* server = container.server().value();
    const DerivedNotifier<Device>& self = *container.deviceFullInfo().value();
    const MulticastService& multicast = *container.multicast().value();
    ASSERT_TRUE(container.settings().value()->setPort(freeLoopbackPort()).ok());
    server->setListenAddress(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(container.restartServerFromSettings().ok());
    EXPECT_FALSE(self.state().download);
    EXPECT_EQ(multicast.getRegisterDto().download, false);
    EXPECT_EQ(multicast.getMulticastDto(true).download, false);

    server->initializeWebSend({});
    EXPECT_TRUE(self.state().download);
    EXPECT_EQ(multicast.getRegisterDto().download, true);
    EXPECT_EQ(multicast.getMulticastDto(true).download, true);

    // Giving the server back to the settings ends web share.
    ASSERT_TRUE(container.restartServerFromSettings().ok());
    EXPECT_FALSE(self.state().download);
    EXPECT_EQ(multicast.getRegisterDto().download, false);
}

TEST_F(AppContainerLan, LanProvidersAreMadeOnceAndTheClientsFollowTheIdentity) {
    AppContainer bare;
    EXPECT_EQ(bare.dio().error().message, QStringLiteral("persistenceProvider not initialized"));
    EXPECT_EQ(&bare.discoveryLogs(), &bare.discoveryLogs());
    EXPECT_EQ(&bare.httpLogs(), &bare.httpLogs());
    EXPECT_EQ(&bare.networkState(), &bare.networkState());
    EXPECT_FALSE(bare.networkState().state().initialized);

    PersistenceSetup setup;
    setup.openSecretStore = [this]() -> Result<std::unique_ptr<SecretStore>> {
        Result<std::unique_ptr<FileSecretStore>> store = FileSecretStore::open(homePath() + QStringLiteral("/secrets.json"));
        if (!store) return store.error();
        return std::unique_ptr<SecretStore>(std::move(store).value());
    };
    Result<std::unique_ptr<PersistenceService>> persistence = PersistenceService::initialize(setup);
    ASSERT_TRUE(persistence.ok()) << persistence.error().message.toStdString();
    StartupOverrides overrides;
    overrides.persistence = std::shared_ptr<PersistenceService>(std::move(persistence).value());
    AppContainer container(std::move(overrides));

    ASSERT_TRUE(container.dio().ok());
    DioProvider* dio = container.dio().value();
    EXPECT_EQ(container.dio().value(), dio);
    const auto transfer = dio->collection().transferClient;
    EXPECT_TRUE(transfer->config().httpLog);
    EXPECT_EQ(transfer->config().tls.certificatePem,
              container.security().value()->state().certificate.toUtf8());

    StoredSecurityContext other = container.security().value()->state();
    other.certificateHash = QStringLiteral("00");
    container.security().value()->setState(other);
    EXPECT_NE(dio->collection().transferClient, transfer);  // a new collection
}

}  // namespace
}  // namespace qm
