/*
 * Exercises `AppContainer`, which makes the program's services on request from a set of start
 * values, and checks that those services work together. The first tests use containers with few or
 * no start values; `AppContainerLan` adds a settings store and a device description, and
 * `AppContainerWiring` runs a whole server on loopback with recording screens. Requests travel
 * over real loopback sockets, while network interfaces and multicast sockets are replaced by
 * fakes. Asynchronous outcomes land in optionals, and the event loop is turned until they are
 * filled or a time limit passes. A server test sets port and listen address before the start takes
 * effect.
 */
#include "app/app_container.h"
#include "app/sending_screens_setup.h"
#include "app/startup.h"
#include "app/transfer_screens_setup.h"

#include "core/foundation/app_paths.h"
#include "core/lan/connect_dto.h"
#include "core/lan/cross_file.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/discovery_dtos.h"
#include "core/lan/lan_logs.h"
#include "core/lan/multicast_dto.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/scan_facade.h"
#include "core/lan/security_notifier.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/lan/send_history_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/lan/transfer_dtos.h"
#include "core/net/dio_collection.h"
#include "core/settings/persistence_keys.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "support/event_loop.h"
#include "support/file_secrets.h"
#include "support/held_secret_store.h"
#include "support/temp_home.h"
#include "support/test_http_server.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/sending/selected_files_page.h"
#include "ui/sending/web_send_page.h"
#include "ui/shell/shell_navigator.h"
#include "ui/transfer/progress_page.h"
#include "ui/transfer/receive_page.h"
#include "ui/transfer/send_page.h"
#include "ui/window/main_window.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A container without start values can still be made; the missing value shows up as an error
// result from the provider that needs it. Arguments and the sleep flag have usable defaults
// instead: an empty list and false.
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
    // In the same order as `failures`, because the loop pairs the two arrays by index. A provider
    // added to one needs its message at the same place in the other.
    const char* expected[] = {"persistenceProvider not initialized", "deviceRawInfoProvider not initialized",
                              "tvProvider not initialized", "not initialized"};
    for (size_t i = 0; i < std::size(failures); ++i)
        EXPECT_EQ(failures[i].error.message, QString::fromUtf8(expected[i])) << failures[i].provider;
    EXPECT_FALSE(container.persistence().ok());
    EXPECT_TRUE(container.appArguments().isEmpty());
    EXPECT_FALSE(const_cast<AppContainer&>(container).sleep().state());
}

// Each value given at the start is returned as an ok result, independently of the others:
// persistence is left out here and still fails exactly as in a container with no start values at
// all.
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
    // The result is ok and holds a null pointer, which is how "given as none" differs from the
    // error a container without this value returns.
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
    // Three calls give two notifications. Watching does not report the initial false, and the
    // second setState(true) changes nothing, so the watcher hears only the change to true and the
    // change back.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(AppContainer, InitialisesTheMessagingChannelItHolds) {
    struct CountingIm : ImService {
        // The counter lives in the test, because the container takes ownership of the service and
        // the test keeps no pointer to it.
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

// The settings store of the current home, its secrets in a file of `home`; null when it fails.
std::shared_ptr<PersistenceService> openStoreIn(const QString& home) {
    Result<std::unique_ptr<PersistenceService>> persistence = PersistenceService::initialize(test::fileSecretsAt(home + QStringLiteral("/secrets.json")));
    EXPECT_TRUE(persistence.ok()) << persistence.error().message.toStdString();
    // The expectation above only records a failure and goes on, since gtest's ASSERT macros cannot
    // be used in a function that returns a value. Callers get null and have to stop on it
    // themselves, as the tests do with ASSERT_NE.
    return persistence.ok() ? std::shared_ptr<PersistenceService>(std::move(persistence).value()) : nullptr;
}

class AppContainerLan : public test::TempHome {
protected:
    std::shared_ptr<PersistenceService> openStore() { return openStoreIn(homePath()); }
    // A settings store and this machine's description: enough for the LAN providers.
    StartupOverrides lanOverrides() {
        StartupOverrides overrides;
        overrides.persistence = openStore();
        overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"),
                                                   QStringLiteral("Host")};
        // Nothing is read from or sent onto the machine's own network.
        overrides.networkInterfaces = [] { return InterfaceSnapshot{}; };
        overrides.multicastSockets = [](const QHostAddress&, std::optional<quint16>) { return SocketSet{}; };
        return overrides;
    }
    // The same over a keyring holding `identity` that answers only when the test lets it.
    StartupOverrides lockedKeyringOverrides(test::HeldSecrets& keyring, const StoredSecurityContext& identity) {
        // The identity is put into the keyring as JSON text under its settings key before the
        // store is opened, so that it is what the keyring hands over when the test calls answer().
        keyring.entries = {{keys::securityContext, QString::fromStdString(toJson(identity).dump())}};
        StartupOverrides overrides = lanOverrides();
        // This second store replaces the file-backed one that lanOverrides() has already put in.
        // Opening it succeeds although the keyring has not answered yet; only what depends on the
        // secret has to wait.
        Result<std::unique_ptr<PersistenceService>> store = PersistenceService::initialize(keyring.setup());
        EXPECT_TRUE(store.ok());
        if (store) overrides.persistence = std::move(store).value();
        return overrides;
    }
};

// A port nobody listens on right now.
int freeLoopbackPort() {
    // Listening without naming a port lets the system pick a free one. The probe socket closes
    // when the function returns, which releases the port for the server under test.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort();
}

// Follows the server from "made" to "running": asking for it does not start it, and once
// restartServerFromSettings() succeeds, both the server's state and this device's own record show
// the port and protocol taken from the settings.
TEST_F(AppContainerLan, ServerRestartsOnTheSettingsPortAndJoinsTheOwnRecord) {
    AppContainer bare;
    // Both calls need the device description as well as the store, and with neither given it is
    // the description that is reported.
    EXPECT_EQ(bare.server().error().message, QStringLiteral("deviceRawInfoProvider not initialized"));
    EXPECT_EQ(bare.startMulticastListener().error().message, QStringLiteral("deviceRawInfoProvider not initialized"));

    StartupOverrides overrides = lanOverrides();
    ASSERT_NE(overrides.persistence, nullptr);
    AppContainer container(std::move(overrides));

    ASSERT_TRUE(container.server().ok()) << container.server().error().message.toStdString();
    ServerNotifier* server = container.server().value();
    // Asking twice has to return the same object. A second server or nearby list would split the
    // state that the other services share.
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
    // Set before the start, so the server listens on loopback only and is not reachable from the
    // network.
    server->setListenAddress(QStringLiteral("127.0.0.1"));
    const Status started = container.restartServerFromSettings();
    ASSERT_TRUE(started.ok()) << started.error().message.toStdString();

    ASSERT_TRUE(server->state().has_value());
    EXPECT_EQ(server->state()->port, port);
    EXPECT_FALSE(server->state()->https);
    // `self` was obtained before the server ran, so this also shows that the derived record
    // follows later changes instead of keeping its first value.
    EXPECT_EQ(self.state().port, qint64{port});
    EXPECT_FALSE(self.state().https);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    // The system completes a TCP connection to a listening socket by itself, so this blocking wait
    // succeeds without the event loop turning.
    EXPECT_TRUE(client.waitForConnected(30000)) << client.errorString().toStdString();

    // A second restart binds the same port again.
    ASSERT_TRUE(container.restartServerFromSettings().ok());
    EXPECT_EQ(server->state()->port, port);
}

// A keyring waiting to be unlocked: the start goes on, and the server, which needs the TLS
// identity, starts once the keyring has answered, with the stored identity.
TEST_F(AppContainerLan, AStartWithTheKeyringLockedFinishesAndTheServerWaitsForTheIdentity) {
    const StoredSecurityContext identity = generateSecurityContext().value();
    test::HeldSecrets keyring;
    AppContainer container(lockedKeyringOverrides(keyring, identity));
    ASSERT_TRUE(container.settings().value()->setPort(freeLoopbackPort()).ok());
    ServerNotifier* server = container.server().value();
    server->setListenAddress(QStringLiteral("127.0.0.1"));
    const DerivedNotifier<Device>& self = *container.deviceFullInfo().value();

    // As the program starts: the server before the window, the second step after its first frame.
    QWidget window;
    QStringList steps;
    // A future with its setter: the restart's callback sets `outcome`, and whoever waits on
    // `started` is told then.
    const auto [started, outcome] = Future<Status>::make();
    container.restartServerFromSettings([&steps, outcome](const Status& status) {
        // A failure is entered as its message, so the comparison at the end would show the reason
        // in place of "server".
        steps << (status.ok() ? QStringLiteral("server") : status.error().message);
        outcome.set(status);
    });
    PostInitSteps post;
    // Passes the outcome of the restart above on to postInit(). The callback runs only once
    // `outcome` is set, which holds the listener step back until the server has started.
    post.serverStarted = [&container, started](const std::function<void(Status)>& done) { started.then(&container, done); };
    post.startMulticastListener = [&] {
        steps << QStringLiteral("listener");
        return container.startMulticastListener();
    };
    postInit(container, &window, std::move(post));
    // The wait for the keyring must not block the application thread: it still serves events,
    // while no step has run, the server is not up and the own record has no fingerprint.
    EXPECT_TRUE(test::applicationThreadServes());
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_FALSE(server->state().has_value());
    EXPECT_TRUE(self.state().fingerprint.isEmpty());

    keyring.answer();
    // Waits for two entries and then compares the whole list, so a wrong order or a failed start
    // is caught as well as a missing step.
    EXPECT_TRUE(test::processEventsUntil([&] { return steps.size() >= 2; }));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("server"), QStringLiteral("listener")}));
    ASSERT_TRUE(server->state().has_value());
    // The running identity equals the stored one in full, so no new identity was generated while
    // the keyring was silent.
    EXPECT_EQ(container.security().value()->state(), identity);
    EXPECT_EQ(self.state().fingerprint, identity.certificateHash);
}

// The program asks for the server before anything else of the container is made: the identity
// the keyring hands over later must still be the one the server starts with.
TEST_F(AppContainerLan, AServerAskedForFirstStartsWithTheIdentityTheKeyringHandsOver) {
    const StoredSecurityContext identity = generateSecurityContext().value();
    test::HeldSecrets keyring;
    AppContainer container(lockedKeyringOverrides(keyring, identity));
    ASSERT_TRUE(container.settings().value()->setPort(freeLoopbackPort()).ok());
    // With HTTPS on, the server cannot start without the certificate, so the start has to wait for
    // the keyring.
    ASSERT_TRUE(container.settings().value()->setHttps(true).ok());
    std::optional<Status> outcome;
    // Called before server(), dio() and security(), so the restart itself is the first to need
    // them. The listen address is set a few lines later and is still in time, because the start is
    // waiting for the keyring.
    container.restartServerFromSettings([&outcome](const Status& status) { outcome = status; });
    ServerNotifier* server = container.server().value();
    server->setListenAddress(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(container.dio().ok());  // as the window's build does, before the keyring answers

    keyring.answer();
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().message.toStdString();
    ASSERT_TRUE(server->state().has_value());
    // Compares the whole context, not just success: a server started with a freshly generated
    // identity would also report ok.
    EXPECT_EQ(container.security().value()->state(), identity);
}

// A peer over HTTPS on 127.0.0.1 that answers a probe, a manual connection and a scan, and
// records which client certificate each request came with.
std::unique_ptr<test::TestHttpServer> identityRecordingPeer() {
    test::TestHttpServer::Options options;
    options.tlsIdentity = test::sharedTestIdentity();
    return std::make_unique<test::TestHttpServer>(options, [](const test::TestHttpServer::Request& request) {
        // The request target may carry a query string, so only its path is compared.
        const QString path = QUrl(QString::fromUtf8(request.target)).path();
        if (path.endsWith(QStringLiteral("/is-connect")))
            return test::TestHttpServer::Response{200, "application/json", R"({"is-connect":true})"};
        // Any other path gets this connection answer, a scan's info request included. The scan
        // test therefore looks only at the request that arrived and not at what the scan makes of
        // the body.
        Device peer;
        peer.did = QStringLiteral("sp_peer");
        peer.alias = QStringLiteral("Peer");
        peer.ip = QStringLiteral("127.0.0.1");
        peer.port = 53317;
        peer.version = QStringLiteral("2.0");
        peer.fingerprint = QStringLiteral("PEERFP");
        return test::TestHttpServer::Response{200, "application/json", jsonBytes(ConnectDto{peer, ConnectionType::input}.toJson())};
    });
}

// Probes and a manual connection asked for while the keyring has not yet handed over the TLS
// identity wait for it, then go out presenting it, this device's record carrying its fingerprint.
TEST_F(AppContainerLan, ProbesAndManualConnectionsWaitForTheIdentityFromTheKeyring) {
    const StoredSecurityContext identity = generateSecurityContext().value();
    test::HeldSecrets keyring;
    AppContainer container(lockedKeyringOverrides(keyring, identity));
    MulticastService& lan = *container.multicast().value();
    const std::unique_ptr<test::TestHttpServer> peer = identityRecordingPeer();
    ASSERT_TRUE(peer->listening());
    Device target;
    target.ip = QStringLiteral("127.0.0.1");
    target.port = peer->port();
    target.https = true;
    target.version = QStringLiteral("2.0");

    std::optional<bool> probed;
    std::optional<Result<ConnectDto>> connected;
    // The slower probe's bounds: what is tested is the wait for the identity, not how quickly a
    // loaded machine finishes a handshake.
    lan.isConnect(target, false, [&](bool ok) { probed = ok; });
    // connectThrough() returns a function, which is called at once with HTTPS on, the peer's
    // address and port, and the callback for the answer.
    connectThrough(lan, *container.deviceFullInfo().value())(true, QStringLiteral("127.0.0.1"), peer->port(),
                                                              [&](Result<ConnectDto> answer) { connected = std::move(answer); });
    // Expects the wait to run out. The 300 ms give a request sent too early the time to arrive;
    // checking at once could pass simply because nothing had reached the peer yet.
    EXPECT_FALSE(test::processEventsUntil([&] { return !peer->requests().empty(); }, 300));
    EXPECT_FALSE(probed.has_value());
    EXPECT_FALSE(connected.has_value());

    keyring.answer();
    ASSERT_TRUE(test::processEventsUntil([&] { return probed && connected; }, 30000));
    EXPECT_TRUE(*probed);
    ASSERT_TRUE(connected->ok()) << connected->error().message.toStdString();
    // One request for the probe and one for the manual connection; a retry or a request sent twice
    // would show up here.
    ASSERT_EQ(peer->requests().size(), 2u);
    for (const test::TestHttpServer::Request& request : peer->requests()) {
        EXPECT_EQ(request.clientCertificateFingerprint, identity.certificateHash) << request.target.toStdString();
        if (request.target.endsWith("/v2/connect")) {
            // The fingerprint in the body has to match too. The connection was asked for while the
            // own record still had an empty fingerprint, so this holds only if the record is read
            // after the identity has arrived.
            EXPECT_EQ(ConnectDto::fromJson(parseJsonObject(request.body).value())->device.fingerprint, identity.certificateHash);
        }
    }
}

// After the TLS identity is reset, the nearby scan asks the subnet presenting the new certificate.
TEST_F(AppContainerLan, TheNearbyScanPresentsTheIdentityOfTheMoment) {
    StartupOverrides overrides = lanOverrides();
    ASSERT_NE(overrides.persistence, nullptr);
    AppContainer container(std::move(overrides));
    // Obtained before the reset on purpose of the check: the object already in use has to present
    // the new certificate, not just one made afterwards.
    NearbyDevicesNotifier& nearby = *container.nearbyDevices().value();
    SecurityNotifier& identity = *container.security().value();
    // The identity is not there at once, and a reset before it has arrived would leave `before`
    // empty, with no old certificate to compare against.
    ASSERT_TRUE(test::processEventsUntil([&] { return !identity.state().certificateHash.isEmpty(); }));
    const QString before = identity.state().certificateHash;
    std::optional<Status> reset;
    identity.reset([&](Status outcome) { reset = std::move(outcome); });
    ASSERT_TRUE(test::processEventsUntil([&] { return reset.has_value(); }, 30000));
    ASSERT_TRUE(reset->ok()) << reset->error().message.toStdString();
    // Without a changed hash the last check could not tell the new certificate from the old one.
    ASSERT_NE(identity.state().certificateHash, before);

    // The peer on 127.0.0.1 is the only address of 127.0.0.0/24 that answers a scan from 127.0.0.2.
    const std::unique_ptr<test::TestHttpServer> peer = identityRecordingPeer();
    ASSERT_TRUE(peer->listening());
    std::optional<Status> scanned;
    // The scan covers the whole subnet of the given address, and its callback reports once for the
    // scan, not for each address.
    nearby.startScan(QStringLiteral("127.0.0.2"), peer->port(), true, [&](Status outcome) { scanned = std::move(outcome); });
    ASSERT_TRUE(test::processEventsUntil([&] { return scanned.has_value(); }, 30000));
    ASSERT_EQ(peer->requests().size(), 1u);
    EXPECT_EQ(QUrl(QString::fromUtf8(peer->requests()[0].target)).path(), QStringLiteral("/api/parcelnet/v2/info"));
    EXPECT_EQ(peer->requests()[0].clientCertificateFingerprint, identity.state().certificateHash);
}

// Turns web share on and off on one running server and checks that the device record and both
// kinds of outgoing announcement follow. The messages are built anew for each call, so the same
// multicast service shows the flag changing.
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

    // An empty file list is enough: the download flag depends on web share being active, not on
    // what it offers.
    server->initializeWebSend({});
    // Checked without turning the event loop, so the derived record has to be up to date as soon
    // as the call returns.
    EXPECT_TRUE(self.state().download);
    EXPECT_EQ(multicast.getRegisterDto().download, true);
    EXPECT_EQ(multicast.getMulticastDto(true).download, true);

    // Giving the server back to the settings ends web share.
    ASSERT_TRUE(container.restartServerFromSettings().ok());
    EXPECT_FALSE(self.state().download);
    EXPECT_EQ(multicast.getRegisterDto().download, false);
}

// At start the server answers /info while the window is still being built, before the event loop
// first turns (no event is processed here after the start): the answer already shows this
// device's addresses.
TEST_F(AppContainerLan, InfoAnsweredBeforeTheEventLoopTurnsShowsTheAddresses) {
    StartupOverrides overrides = lanOverrides();
    ASSERT_NE(overrides.persistence, nullptr);
    // A fixed snapshot with one wired address, so the expected answer does not depend on the
    // machine running the test.
    overrides.networkInterfaces = [] {
        return InterfaceSnapshot{std::nullopt, {QStringLiteral("192.168.7.3")}, {ConnectionKind::ethernet}};
    };
    AppContainer container(std::move(overrides));
    ServerNotifier* server = container.server().value();
    const int port = freeLoopbackPort();
    ASSERT_TRUE(container.settings().value()->setPort(port).ok());
    ASSERT_TRUE(container.settings().value()->setHttps(false).ok());
    server->setListenAddress(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(container.restartServerFromSettings().ok());

    QTcpSocket peer;
    // A plain blocking socket is used because its waits concern this socket alone. A client that
    // reports through the event loop would need it to turn, and that is what this test must avoid.
    peer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(peer.waitForConnected(30000)) << peer.errorString().toStdString();
    // "Connection: close" makes the server end the connection after its answer. That ends the read
    // loop below, since waitForReadyRead() returns false once the peer has closed, instead of
    // waiting out its time limit.
    peer.write("GET /api/parcelnet/v2/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(peer.waitForBytesWritten(30000));
    QByteArray answer;
    while (peer.waitForReadyRead(10000)) answer += peer.readAll();
    answer += peer.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    // Compares the exact JSON text, so the list must hold this one address and nothing else.
    EXPECT_TRUE(answer.contains(R"("allIps":["192.168.7.3"])")) << answer.toStdString();
}

TEST_F(AppContainerLan, AnnouncementsFollowTheDeviceInformationWhileTheListenerIsBoundOnce) {
    // Announcements go to a loopback "group" where this test reads them; the listener's own
    // socket set is only counted.
    QUdpSocket group;
    ASSERT_TRUE(group.bind(QHostAddress::LocalHost, 0));
    int listenerSets = 0;
    StartupOverrides overrides = lanOverrides();
    ASSERT_NE(overrides.persistence, nullptr);
    overrides.multicastSockets = [&listenerSets](const QHostAddress&, std::optional<quint16> port) {
        SocketSet sockets;
        // The argument tells the two uses apart: the listener asks for a set bound to a given
        // port, an announcement passes none. The listener gets an empty set and is counted; an
        // announcement gets a real loopback socket to send from.
        if (port) {
            ++listenerSets;
            return sockets;
        }
        auto socket = std::make_unique<QUdpSocket>();
        EXPECT_TRUE(socket->bind(QHostAddress::LocalHost, 0));
        sockets.push_back(SocketResult{QNetworkInterface(), {QStringLiteral("127.0.0.1")}, std::move(socket)});
        return sockets;
    };
    AppContainer container(std::move(overrides));
    SettingsNotifier& settings = *container.settings().value();
    // The group address and port are pointed at the `group` socket, so ordinary unicast datagrams
    // on loopback stand in for multicast and arrive where the test reads them.
    ASSERT_TRUE(settings.setMulticastGroup(QStringLiteral("127.0.0.1")).ok());
    ASSERT_TRUE(settings.setPort(group.localPort()).ok());
    // Reads exactly one announcement. The datagrams are drained on each turn of the event loop,
    // and each must parse; the three passes of one burst have to be used up here, or the next call
    // would mix old and new.
    const auto nextAnnouncements = [&group] {
        std::vector<MulticastDto> heard;
        EXPECT_TRUE(test::processEventsUntil(
            [&] {
                while (group.hasPendingDatagrams()) {
                    const Result<MulticastDto> dto = MulticastDto::fromDatagram(group.receiveDatagram().data());
                    EXPECT_TRUE(dto.ok());
                    if (dto) heard.push_back(*dto);
                }
                // Equality, not "at least": if a fourth datagram is read in the same turn, the
                // condition stays false and the wait fails at its time limit.
                return heard.size() == 3;  // the three passes of one announcement
            },
            30000));
        return heard;
    };

    // Starting the listener sends an announcement of its own, which is what the first call to
    // nextAnnouncements() reads. Its device fields still come from the start values.
    ASSERT_TRUE(container.startMulticastListener().ok());
    for (const MulticastDto& dto : nextAnnouncements()) {
        EXPECT_EQ(dto.deviceType, DeviceType::desktop);
        EXPECT_EQ(dto.deviceModel, QStringLiteral("Linux"));
    }

    MulticastService* service = container.multicast().value();
    // Type and model are changed in one step, so watchers see a single new state and not one with
    // only half of the change.
    settings.setState(settings.state().copyWith([](SettingsState& s) {
        s.deviceType = DeviceType::headless;
        s.deviceModel = QStringLiteral("Rack");
    }));
    ASSERT_EQ(container.deviceInfo().value()->state().deviceModel, QStringLiteral("Rack"));
    // The service is the same object as before the change, so the new values in the next
    // announcement come from reading the current device information, not from a service made anew.
    EXPECT_EQ(container.multicast().value(), service);
    ASSERT_TRUE(container.startMulticastListener().ok());  // already listening: nothing bound again
    EXPECT_EQ(listenerSets, 1);

    // The scan makes the existing service announce again, this time with the changed type and
    // model and with the announcement flag set.
    container.nearbyDevices().value()->startMulticastScan();
    for (const MulticastDto& dto : nextAnnouncements()) {
        EXPECT_EQ(dto.did, QStringLiteral("sp_self"));
        EXPECT_EQ(dto.deviceType, DeviceType::headless);
        EXPECT_EQ(dto.deviceModel, QStringLiteral("Rack"));
        EXPECT_EQ(dto.announcement, true);
    }
}

TEST_F(AppContainerLan, ReceiveHistoryStartsWithTheStoredListAndABrokenOneIsReported) {
    // Builds one entry as the JSON text the settings store holds, with a fixed time so that the
    // text does not depend on when the test runs.
    const auto stored = [](const QString& id) {
        ReceiveHistoryEntry entry;
        entry.id = id;
        entry.fileName = id + QStringLiteral(".txt");
        entry.fileType = FileType::text;
        entry.senderAlias = QStringLiteral("Old peer");
        entry.timestamp = QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5));
        return QString::fromStdString(entry.toJson().dump());
    };
    {
        StartupOverrides overrides = lanOverrides();
        ASSERT_NE(overrides.persistence, nullptr);
        // Written straight into the store before the container exists, because the history
        // provider reads the list when it is made.
        ASSERT_TRUE(overrides.persistence->getSP()
                        .setStringList(keys::receiveHistory, {stored(QStringLiteral("new")), stored(QStringLiteral("old"))})
                        .ok());
        AppContainer container(std::move(overrides));
        ASSERT_TRUE(container.receiveHistory().ok()) << container.receiveHistory().error().message.toStdString();
        const auto& list = container.receiveHistory().value()->state();
        ASSERT_EQ(list.size(), 2u);
        // The stored order is kept: the first string is the first entry of the state.
        EXPECT_EQ(list[0].id, QStringLiteral("new"));
        EXPECT_EQ(list[1].senderAlias, QStringLiteral("Old peer"));
        EXPECT_EQ(container.receiveHistory().value(), container.receiveHistory().value());
        EXPECT_TRUE(container.server().ok());
    }
    // The first container and its store are gone with the block above, so this opens the same home
    // again, as a second start of the program would.
    StartupOverrides overrides = lanOverrides();
    ASSERT_NE(overrides.persistence, nullptr);
    // One readable entry and one whose id is a number and whose other fields are missing. The
    // broken one makes the whole provider fail; the good one is not shown alone.
    ASSERT_TRUE(overrides.persistence->getSP()
                    .setStringList(keys::receiveHistory, {stored(QStringLiteral("good")), QStringLiteral("{\"id\":1}")})
                    .ok());
    AppContainer container(std::move(overrides));
    EXPECT_FALSE(container.receiveHistory().ok());
    EXPECT_FALSE(container.server().ok());  // the server records into it
}

TEST_F(AppContainerLan, LanProvidersAreMadeOnceAndTheClientsFollowTheIdentity) {
    AppContainer bare;
    EXPECT_EQ(bare.dio().error().message, QStringLiteral("persistenceProvider not initialized"));
    // Comparing addresses shows that each call returns the one object the container keeps, so that
    // what one service logs is seen by the others.
    EXPECT_EQ(&bare.discoveryLogs(), &bare.discoveryLogs());
    EXPECT_EQ(&bare.httpLogs(), &bare.httpLogs());
    EXPECT_EQ(&bare.networkState(), &bare.networkState());
    EXPECT_FALSE(bare.networkState().state().initialized);

    // Only a store is given, no device description: the HTTP clients need the settings and the
    // identity, but not the device record.
    StartupOverrides overrides;
    overrides.persistence = openStore();
    ASSERT_NE(overrides.persistence, nullptr);
    AppContainer container(std::move(overrides));

    ASSERT_TRUE(container.dio().ok());
    DioProvider* dio = container.dio().value();
    EXPECT_EQ(container.dio().value(), dio);
    const auto transfer = dio->collection().transferClient;
    EXPECT_TRUE(transfer->config().httpLog);
    // The client presents the certificate of the current identity, compared as PEM text.
    EXPECT_EQ(transfer->config().tls.certificatePem,
              container.security().value()->state().certificate.toUtf8());

    StoredSecurityContext other = container.security().value()->state();
    // Only the hash is changed and the certificate text stays the same, so any new identity state
    // is enough for the clients to be made again.
    other.certificateHash = QStringLiteral("00");
    container.security().value()->setState(other);
    EXPECT_NE(dio->collection().transferClient, transfer);  // a new collection
}

// Screens and a window that only record what the sessions ask of them.
struct RecordingScreens : ReceiveScreens, SendScreens, WindowControl {
    void openReceivePage() override { opened.append(QStringLiteral("receive")); }
    void openProgressPage(const QString& sessionId) override { opened.append(QStringLiteral("receive progress ") + sessionId); }
    // "send " is also how the entries of the send progress page begin, so a test that counts send
    // pages has to exclude those. Pages of both sides go into one list, which keeps their order.
    void openSendPage(bool, bool, const QString& sessionId) override { opened.append(QStringLiteral("send ") + sessionId); }
    void openProgressPage(bool, bool, const QString& sessionId) override {
        opened.append(QStringLiteral("send progress ") + sessionId);
    }
    void popToRoot() override { opened.append(QStringLiteral("pop to root")); }
    void popTop() override { opened.append(QStringLiteral("pop")); }
    // Describes a window in full view, and showFromTray() succeeds without an entry, so `opened`
    // holds page changes only.
    bool isMinimized() const override { return false; }
    bool isVisible() const override { return true; }
    bool isFocused() const override { return true; }
    Status showFromTray() override { return {}; }
    QStringList opened;
};

// A container wired as the program wires it, with its server on loopback. The database is one
// per process and opens its file in the first home that uses it, so these tests share one home
// for the whole suite. The network interfaces and multicast sockets are fakes: nothing is read
// from or sent to the machine's network.
class AppContainerWiring : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new QTemporaryDir;
        // qgetenv() returns a null array for a variable that is not set and an empty one for a
        // variable set to nothing. Tear-down relies on that difference and on the order being that
        // of kVariables.
        for (const char* name : kVariables) saved_.push_back(qgetenv(name));
        const QByteArray root = home_->path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
        // Has to follow the lines above: appSupportDir() is worked out from the environment and
        // would otherwise name a directory of the real user.
        QDir().mkpath(appSupportDir());
    }
    static void TearDownTestSuite() {
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            // A variable that was not set before is removed again, not left as an empty string,
            // which programs may read differently.
            if (saved_[i].isNull()) qunsetenv(kVariables[i]);
            else qputenv(kVariables[i], saved_[i]);
        }
        saved_.clear();
        delete home_;
        home_ = nullptr;
    }

    void SetUp() override { container_ = makeContainer(); }

    // Makes a container over the suite's shared home. Besides SetUp(), a test calls it for a
    // second container, which then finds what the first has stored, as after a restart.
    std::unique_ptr<AppContainer> makeContainer() {
        StartupOverrides overrides;
        overrides.persistence = openStoreIn(home_->path());
        EXPECT_NE(overrides.persistence, nullptr);
        overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"),
                                                   QStringLiteral("Host")};
        // Reads the fixture's snapshot at each call, so a test can change the machine's addresses
        // while the container runs.
        overrides.networkInterfaces = [this] { return interfaces_; };
        overrides.multicastSockets = [this](const QHostAddress&, std::optional<quint16> port) {
            // Notes what each request asked for: a port number from the listener, nothing from an
            // announcement. The empty set returned means no datagram leaves the machine, and the
            // tests look at the requests instead.
            socketRequests_.push_back(port);
            return SocketSet{};
        };
        return std::make_unique<AppContainer>(std::move(overrides));
    }

    // Starts the container's server on a free loopback port, plain HTTP.
    void startServer(bool quickSave) {
        // The assertions in this helper end only the helper, not the test that called it. The
        // settings are written first and the server is started last, as the start takes its port
        // and protocol from them.
        SettingsNotifier& settings = *container_->settings().value();
        port_ = freeLoopbackPort();
        ASSERT_TRUE(settings.setPort(port_).ok());
        ASSERT_TRUE(settings.setHttps(false).ok());
        ASSERT_TRUE(settings.setQuickSave(quickSave).ok());
        // The home is shared by the suite, so the port in the name keeps the received files of
        // different servers apart.
        destination_ = home_->path() + QStringLiteral("/received-") + QString::number(port_);
        ASSERT_TRUE(QDir().mkpath(destination_));
        ASSERT_TRUE(settings.setDestination(destination_).ok());
        // One recorder plays all three parts: receive screens, send screens and window. It is
        // installed before the server is asked for, so no session can begin without screens.
        container_->installTransferScreens(&screens_, &screens_, &screens_);
        ASSERT_TRUE(container_->server().ok());
        container_->server().value()->setListenAddress(QStringLiteral("127.0.0.1"));
        const Status started = container_->restartServerFromSettings();
        ASSERT_TRUE(started.ok()) << started.error().message.toStdString();
    }

    QString url(const QString& route) const {
        return QStringLiteral("http://127.0.0.1:%1/api/parcelnet/v2/%2").arg(port_).arg(route);
    }

    // POSTs to the container's server through its own message client and waits for the answer.
    ClientResult post(const ClientRequest& request) {
        std::optional<ClientResult> result;
        container_->dio().value()->collection().messageClient->send(request, container_.get(),
                                                                    [&result](const ClientResult& r) { result = r; });
        EXPECT_TRUE(test::processEventsUntil([&] { return result.has_value(); }, 30000));
        // If no answer came in time, the caller gets a failed result without a response, so its
        // own checks on the result fail as well.
        return result.value_or(ClientResult(HttpFailure{}));
    }

    // Describes a peer with only the fields the tests need. The fingerprint is the id in capitals,
    // so "sp_self" gives "SP_SELF"; it belongs to no real certificate.
    static Device peerAt(const QString& ip, int port, const QString& did) {
        Device peer;
        peer.did = did;
        peer.ip = ip;
        peer.version = QStringLiteral("2.0");
        peer.port = port;
        peer.alias = QStringLiteral("Peer ") + did;
        peer.fingerprint = did.toUpper();
        return peer;
    }

    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = home_->path() + u'/' + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        // The file is closed, and with that written out, when `out` goes out of scope at the
        // return, before the caller uses the path.
        return path;
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    static inline QTemporaryDir* home_ = nullptr;
    static inline std::vector<QByteArray> saved_;

    InterfaceSnapshot interfaces_;
    std::vector<std::optional<quint16>> socketRequests_;
    RecordingScreens screens_;
    int port_ = 0;
    QString destination_;
    // Declared last so that it is destroyed first: its fakes read `interfaces_` and
    // `socketRequests_`, and it was given pointers to `screens_`, all of which have to outlive it.
    std::unique_ptr<AppContainer> container_;
};

TEST_F(AppContainerWiring, SendReachesTheRunningServerAndEndsInHistoryWithTheSelectionCleared) {
    // Quick save is on, so the server accepts the offer by itself and the test needs no click.
    startServer(true);
    const QString path = writeFile(QStringLiteral("data.bin"), QByteArrayLiteral("hello over loopback"));

    // The shell adds through the pending-send list; a new container restores it from the table.
    container_->pendingSendList()->addFiles({path});
    SelectedSendingFilesNotifier& selection = container_->selectedSendingFiles();
    // Adding a path does not fill the selection at once, so the test waits for the entry before it
    // goes on to read it.
    ASSERT_TRUE(test::processEventsUntil([&] { return selection.state().size() == 1; }));
    {
        const std::unique_ptr<AppContainer> restarted = makeContainer();
        std::optional<Status> restored;
        // The selection of a new container is loaded by this call and reports through its future.
        // The first container is still alive meanwhile; the two share the stored table, not the
        // list in memory.
        restarted->selectedSendingFiles().initDataFromLocal().then(restarted.get(), [&](Status s) { restored = s; });
        ASSERT_TRUE(test::processEventsUntil([&] { return restored.has_value(); }));
        ASSERT_TRUE(restored->ok());
        ASSERT_EQ(restarted->selectedSendingFiles().state().size(), 1u);
        EXPECT_EQ(restarted->selectedSendingFiles().state().front().path, std::optional<QString>(path));
    }

    ASSERT_TRUE(container_->send().ok()) << container_->send().error().message.toStdString();
    SendNotifier& sender = *container_->send().value();
    EXPECT_EQ(container_->send().value(), &sender);
    std::optional<Status> ended;
    // The target is this container's own server, so one process plays both sides and the file
    // travels over a real loopback connection.
    sender.startSession(selection.state(), peerAt(QStringLiteral("127.0.0.1"), port_, QStringLiteral("sp_self")))
        .then(container_.get(), [&](Status s) { ended = s; });
    ASSERT_TRUE(test::processEventsUntil([&] { return ended.has_value(); }, 30000));
    ASSERT_TRUE(ended->ok()) << ended->error().message.toStdString();

    QFile received(destination_ + QStringLiteral("/data.bin"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    // Reads the received copy in the destination folder, not the source, so the content has made
    // the whole trip.
    EXPECT_EQ(received.readAll(), QByteArrayLiteral("hello over loopback"));
    EXPECT_TRUE(sender.state().empty());  // a finished session is closed
    // Clearing the selection comes after the end of the session is reported, hence a wait of its
    // own.
    ASSERT_TRUE(test::processEventsUntil([&] { return selection.state().empty(); }));
    ASSERT_EQ(container_->sendHistory().value()->state().size(), 1u);
    EXPECT_EQ(container_->sendHistory().value()->state().front().fileName, QStringLiteral("data.bin"));
    EXPECT_EQ(container_->sendHistory().value()->state().front().receiverDeviceId, std::optional<QString>(QStringLiteral("sp_self")));
    // Both sides drove the installed screens: the offer accepted at once opened the receive
    // progress, the send opened its own two screens.
    ASSERT_GE(screens_.opened.size(), 3);
    EXPECT_TRUE(screens_.opened.filter(QStringLiteral("receive progress ")).size() == 1) << screens_.opened.join(u',').toStdString();
    // The lookahead leaves out the progress entries: "send 42" matches, "send progress 42" does
    // not. Only the counts of opened pages are exact, because closing pages adds entries to the
    // same list.
    EXPECT_EQ(screens_.opened.filter(QRegularExpression(QStringLiteral("^send (?!progress)"))).size(), 1);
    EXPECT_EQ(screens_.opened.filter(QStringLiteral("send progress ")).size(), 1);
}

TEST_F(AppContainerWiring, TheReceiversCancelStopsTheSendingSession) {
    startServer(false);
    // A receiver that accepts every offered file and then never answers an upload.
    test::TestHttpServer receiver({}, [](const test::TestHttpServer::Request& request)
                                          -> std::optional<test::TestHttpServer::Response> {
        // Returning nothing leaves the request open, so the upload hangs and the session stays in
        // its sending state until the cancel arrives.
        if (!request.target.contains("prepare-upload")) return std::nullopt;
        const OrderedJson offer = OrderedJson::parse(request.body.toStdString());
        OrderedJson tokens = OrderedJson::object();
        // Each offered file id gets a token, which is how a receiver accepts a file: id "a" is
        // answered with "token-a".
        for (const auto& [id, file] : offer["files"].items()) tokens[id] = "token-" + id;
        return test::TestHttpServer::Response{200, "application/json",
                                              QByteArray::fromStdString(OrderedJson{{"sessionId", "remote-1"}, {"files", tokens}}.dump())};
    });
    SendNotifier& sender = *container_->send().value();
    std::optional<Status> ended;
    const std::vector<CrossFile> files{convertFilePath(writeFile(QStringLiteral("big.bin"), QByteArray(1000, 'x'))).value()};
    sender.startSession(files, peerAt(QStringLiteral("127.0.0.1"), receiver.port(), QStringLiteral("sp_receiver")))
        .then(container_.get(), [&](Status s) { ended = s; });
    // The emptiness check comes first because begin() may not be dereferenced on an empty map.
    // Waiting for both requests makes sure that the offer's answer, and with it the session id
    // "remote-1", has reached the sender before the notice is posted.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return !sender.state().empty() && sender.state().begin()->second.status == SessionStatus::sending &&
               receiver.requests().size() == 2;  // the offer and the upload that hangs
    }, 30000));

    // A notice for another session is refused; the receiver's own session id from its address counts.
    const ClientResult wrongId = post(ClientRequest::post(url(QStringLiteral("cancel?sessionId=other"))));
    // An answer with an error status is not ok but still carries a response, while a connection
    // failure carries none. The null check keeps the two apart before the status is read.
    ASSERT_NE(wrongId.anyResponse(), nullptr);
    EXPECT_EQ(wrongId.anyResponse()->status, 403);
    const ClientResult cancelled = post(ClientRequest::post(url(QStringLiteral("cancel?sessionId=remote-1"))));
    ASSERT_TRUE(cancelled.ok()) << cancelled.failure().message.toStdString();
    ASSERT_TRUE(test::processEventsUntil([&] { return ended.has_value(); }, 30000));
    // A cancelled session stays in the state with its final status, unlike a completed one, which
    // the previous test finds removed.
    ASSERT_EQ(sender.state().size(), 1u);
    EXPECT_EQ(sender.state().begin()->second.status, SessionStatus::canceledByReceiver);
}

TEST_F(AppContainerWiring, CancellingAReceiveSessionTellsTheSender) {
    startServer(false);
    test::TestHttpServer sender({}, [](const test::TestHttpServer::Request&) { return test::TestHttpServer::Response{}; });
    PrepareUploadRequestDto offer;
    // The offer carries the address and port of the test server as those of the sender, and that
    // is where the cancel notice has to go.
    offer.info = InfoRegisterDto::fromDevice(peerAt(QStringLiteral("127.0.0.1"), sender.port(), QStringLiteral("sp_sender")));
    FileDto file;
    file.id = QStringLiteral("f1");
    file.fileName = QStringLiteral("a.jpg");
    file.size = 3;
    file.fileType = FileType::image;
    offer.files = {{file.id, file}};
    std::optional<ClientResult> answer;
    // Sent without waiting, unlike post(): with quick save off the offer stays open until it is
    // decided, so waiting for its answer here would run into the time limit.
    container_->dio().value()->collection().transferClient->send(ClientRequest::postJson(url(QStringLiteral("prepare-upload")), offer.toJson()),
                                                                 container_.get(), [&answer](const ClientResult& r) { answer = r; });
    ServerNotifier& server = *container_->server().value();
    ASSERT_TRUE(test::processEventsUntil([&] { return server.state()->session.has_value(); }, 30000));
    ASSERT_TRUE(test::processEventsUntil([&] { return screens_.opened.contains(QStringLiteral("receive")); }));
    // Copied now, because the session is gone from the state after cancelSession() and the notice
    // is compared with this id.
    const QString sessionId = server.state()->session->sessionId;

    server.cancelSession();
    ASSERT_TRUE(test::processEventsUntil([&] { return !sender.requests().empty(); }, 30000));
    const test::TestHttpServer::Request& notice = sender.requests().front();
    EXPECT_EQ(notice.method, QByteArrayLiteral("POST"));
    // The target is taken apart, so path and session id are checked separately and the order or
    // number of query items does not matter.
    const QUrl target(QString::fromUtf8(notice.target));
    EXPECT_EQ(target.path(), QStringLiteral("/api/parcelnet/v2/cancel"));
    EXPECT_EQ(QUrlQuery(target).queryItemValue(QStringLiteral("sessionId")), sessionId);
    EXPECT_FALSE(server.state()->session.has_value());
    ASSERT_TRUE(test::processEventsUntil([&] { return answer.has_value(); }, 30000));
    EXPECT_FALSE(answer->ok());  // the waiting offer is answered, not left hanging
}

TEST_F(AppContainerWiring, MessageRoutesAnswerInTheRunningServer) {
    startServer(false);
    const ClientResult probe = post(ClientRequest::post(url(QStringLiteral("is-connect"))));
    ASSERT_TRUE(probe.ok()) << probe.failure().message.toStdString();
    // The probe is answered with exactly this object, so an added field would fail the comparison.
    EXPECT_EQ(probe.response().json().value(), (OrderedJson{{"is-connect", true}}));

    // A manual connection registers the caller as it describes itself and answers with this device.
    const Device caller = peerAt(QStringLiteral("192.0.2.7"), 53317, QStringLiteral("sp_caller"));
    const ClientResult connected =
        post(ClientRequest::postJson(url(QStringLiteral("connect")), ConnectDto{caller, ConnectionType::input}.toJson()));
    ASSERT_TRUE(connected.ok()) << connected.failure().message.toStdString();
    const Result<ConnectDto> answer = ConnectDto::fromJson(connected.response().json().value());
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->device.did, std::optional<QString>(QStringLiteral("sp_self")));
    // The answer carries the fingerprint of the current identity although the server runs over
    // plain HTTP here.
    EXPECT_EQ(answer->device.fingerprint, container_->security().value()->state().certificateHash);
    const std::optional<Device> registered = container_->nearbyDevices().value()->getByDid(QStringLiteral("sp_caller"));
    ASSERT_TRUE(registered.has_value());
    // The caller is registered under the address in its own record, although the request came over
    // loopback. The refusal below depends on this mismatch.
    EXPECT_EQ(registered->ip, QStringLiteral("192.0.2.7"));

    // A text naming the caller from another address than it is registered at is refused and never
    // reaches the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied by the user"));
    const Result<DirectMessageEntry> message =
        buildTextMessage(container_->deviceFullInfo().value()->state(), caller, QStringLiteral("你好, clipboard"));
    ASSERT_TRUE(message.ok());
    // The message names a caller registered elsewhere, but it arrives from loopback. The user's
    // clipboard text set above has to survive it.
    const ClientResult forged = post(ClientRequest::postJson(url(QStringLiteral("direct-message")), message->toJson()));
    EXPECT_FALSE(forged.ok());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied by the user"));

    // From the address it is registered at, the caller's text lands on the clipboard.
    const Device local = peerAt(QStringLiteral("127.0.0.1"), 53317, QStringLiteral("sp_caller"));
    // Registers the same id again, now at the loopback address, which replaces the earlier one.
    // The message posted next is the very same object as before, so only the registration decides
    // between refusal and delivery.
    ASSERT_TRUE(post(ClientRequest::postJson(url(QStringLiteral("connect")), ConnectDto{local, ConnectionType::input}.toJson())).ok());
    const ClientResult delivered = post(ClientRequest::postJson(url(QStringLiteral("direct-message")), message->toJson()));
    ASSERT_TRUE(delivered.ok()) << delivered.failure().message.toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("你好, clipboard"));

    // Pairing cannot be asked for without a permission dialog: it is refused, never granted.
    const ClientResult pairing = post(ClientRequest::postJson(
        url(QStringLiteral("request-clipboard-setting")),
        OrderedJson{{"alias", "Peer"}, {"did", "sp_caller"}, {"clipboardEnabled", true}}));
    // The refusal is a regular successful answer with "allowed" set to false, not an HTTP error,
    // so the request has to be ok before its body is read.
    ASSERT_TRUE(pairing.ok()) << pairing.failure().message.toStdString();
    EXPECT_EQ(pairing.response().json().value(), (OrderedJson{{"allowed", false}}));
}

TEST_F(AppContainerWiring, AnAddressChangeIsAnnounced) {
    // The service has to exist before the address changes, or the change would not be announced.
    // The smart scan test below uses the opposite order to keep its address change quiet.
    ASSERT_TRUE(container_->multicast().ok());
    NetworkStateNotifier& network = container_->networkState();
    // The first look finds no address: nothing changed, nothing announced.
    test::processEventsUntil([] { return false; }, 300);
    // The wait above always runs its full 300 ms, which gives an unwanted announcement time to ask
    // for sockets before the list is checked.
    EXPECT_TRUE(socketRequests_.empty());

    interfaces_.addresses = {QStringLiteral("192.0.2.10")};
    // Looks at the interfaces at once, so the new state can be compared on the next line without
    // waiting.
    network.runChangeCheck();
    EXPECT_EQ(network.state().localIps, QStringList{QStringLiteral("192.0.2.10")});
    // An announcement asks for sockets on any free port (the listener binds the settings port).
    ASSERT_TRUE(test::processEventsUntil([&] { return !socketRequests_.empty(); }, 30000));
    EXPECT_EQ(socketRequests_.front(), std::nullopt);
}

// Runs a scan from one loopback address and finds a peer on another. The peer's port is written
// into the settings, because the scan asks each address on the port this device itself is set to.
TEST_F(AppContainerWiring, ASmartScanAnnouncesAndFindsAPeerOnTheSettingsPort) {
    // This device at 127.0.0.20; a peer answers on 127.0.0.21, every other address of
    // 127.0.0.0/24 refuses at once.
    InfoDto info;
    info.alias = QStringLiteral("Scanned");
    info.deviceModel = QStringLiteral("Linux");
    info.fingerprint = QStringLiteral("SCANNEDFP");
    info.did = QStringLiteral("sp_scanned");
    const QByteArray body = jsonBytes(info.toJson());
    test::TestHttpServer::Options at;
    at.address = QHostAddress(QStringLiteral("127.0.0.21"));
    // The body is captured by value, so the handler has its own copy for requests that arrive
    // later.
    test::TestHttpServer peer(at, [body](const test::TestHttpServer::Request&) {
        return test::TestHttpServer::Response{200, "application/json", body};
    });
    ASSERT_TRUE(peer.listening());
    ASSERT_TRUE(container_->settings().value()->setPort(peer.port()).ok());
    // The peer serves plain HTTP, and the scan takes the protocol from the settings as it does the
    // port.
    ASSERT_TRUE(container_->settings().value()->setHttps(false).ok());
    interfaces_.addresses = {QStringLiteral("127.0.0.20")};
    NetworkStateNotifier& network = container_->networkState();
    network.runChangeCheck();
    ASSERT_EQ(network.state().localIps, QStringList{QStringLiteral("127.0.0.20")});

    // Made after the address change, so that change is not announced: every announcement below
    // comes from the scan.
    ASSERT_TRUE(container_->scan().ok()) << container_->scan().error().message.toStdString();
    EXPECT_EQ(container_->scan().value(), container_->scan().value());
    container_->scan().value()->startSmartScan();
    NearbyDevicesNotifier& nearby = *container_->nearbyDevices().value();
    ASSERT_TRUE(test::processEventsUntil([&] { return nearby.getByDid(QStringLiteral("sp_scanned")).has_value(); }, 30000));
    // The info answer built above sets no address, so the one listed has to be the address that
    // was asked.
    EXPECT_EQ(nearby.getByDid(QStringLiteral("sp_scanned"))->ip, QStringLiteral("127.0.0.21"));
    EXPECT_EQ(QUrl(QString::fromUtf8(peer.requests().front().target)).path(), QStringLiteral("/api/parcelnet/v2/info"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !socketRequests_.empty(); }, 30000));
    // No port means that the request came from an announcement, so the smart scan announces this
    // device as well as asking the subnet.
    EXPECT_EQ(socketRequests_.front(), std::nullopt);
}

TEST_F(AppContainerWiring, InstalledScreensCarryASendThroughTheReceivePageToTheProgressScreens) {
    startServer(false);
    MainWindow window;
    DesktopWindow desktop(window, *container_->persistence().value());
    // Created without an owner here; setCentralWidget() hands it to the window, which deletes it.
    // The window therefore has to outlive everything that uses the navigator.
    auto* navigator = new ShellNavigator(new QLabel(QStringLiteral("home")));
    window.setCentralWidget(navigator);
    window.resize(800, 640);
    window.show();
    // Replaces the recording screens that startServer() installed. Declared after the window, the
    // desktop and the navigator, so it is destroyed before them.
    const InstalledTransferScreens installed(*container_, *navigator, desktop);
    // The page on top of the home screen, or null while only the home screen is there. It is
    // looked up anew at each call because pages are swapped while the transfer runs.
    const auto top = [navigator]() -> QWidget* { return navigator->canPop() ? navigator->widget(navigator->count() - 1) : nullptr; };

    // This device sends to itself: its send screen, then its own receive screen above it.
    const QString path = writeFile(QStringLiteral("both-ways.txt"), QByteArrayLiteral("to myself"));
    std::optional<Status> ended;
    container_->send().value()->startSession({convertFilePath(path).value()},
                                             peerAt(QStringLiteral("127.0.0.1"), port_, QStringLiteral("sp_self")))
        .then(container_.get(), [&](Status s) { ended = s; });
    // Checked without turning the event loop: the send page has to be open by the time
    // startSession() returns.
    ASSERT_TRUE(top() && top()->findChild<SendPage*>());
    ReceivePage* offer = nullptr;
    // The condition also stores the page it finds, so `offer` is set once the wait succeeds. The
    // receive page comes later than the send page, because the offer first has to travel to the
    // server.
    ASSERT_TRUE(test::processEventsUntil([&] { return top() && (offer = top()->findChild<ReceivePage*>()) != nullptr; }, 30000));
    // Quick save is off, so nothing is transferred until this click accepts the offer.
    offer->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();

    // Accepting opens the receive progress; the send swaps its screen for its own progress. Once
    // the file is in, both close and the home screen is left.
    ASSERT_TRUE(test::processEventsUntil([&] { return ended.has_value(); }, 30000));
    ASSERT_TRUE(ended->ok());
    // The end of the session does not mean that the pages are closed yet, so the return to the
    // home screen is waited for separately.
    ASSERT_TRUE(test::processEventsUntil([&] { return !navigator->canPop(); }, 30000));
    QFile received(destination_ + QStringLiteral("/both-ways.txt"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), QByteArrayLiteral("to myself"));
    EXPECT_TRUE(screens_.opened.isEmpty());  // the recording screens were replaced
}

TEST_F(AppContainerWiring, TheOutboxSharesThePendingFilesThroughTheContainersServer) {
    startServer(false);
    // The file goes in through the pending list, and the outbox page below works on the selection
    // that results, so the test waits until the file is listed there.
    container_->pendingSendList()->addFiles({writeFile(QStringLiteral("shared.txt"), QByteArrayLiteral("words"))});
    ASSERT_TRUE(test::processEventsUntil([&] { return container_->selectedSendingFiles().state().size() == 1; }));
    const Result<SendingScreenServices> services = sendingScreenServices(*container_);
    ASSERT_TRUE(services.ok()) << services.error().message.toStdString();

    ShellNavigator navigator(new QWidget);
    openSelectedFilesPage(navigator, services.value());
    auto* outbox = navigator.currentWidget()->findChild<SelectedFilesPage*>();
    ASSERT_NE(outbox, nullptr);
    outbox->webShareButton()->click();
    // A guarded pointer, because the page belongs to the navigator: it turns null when the page is
    // deleted, instead of pointing at freed memory.
    QPointer<WebSendPage> share = navigator.currentWidget()->findChild<WebSendPage*>();
    ASSERT_FALSE(share.isNull());
    // The page opens before the share is up, so its phase is waited for before the server's state
    // is read.
    ASSERT_TRUE(test::processEventsUntil([&] { return share->phase() == WebSendPage::Phase::running; }));
    const ServerNotifier& server = *container_->server().value();
    ASSERT_TRUE(server.state() && server.state()->webSendState);
    ASSERT_EQ(server.state()->webSendState->files.size(), 1u);
    // The shared files are kept as pairs, with the file in the second part; the name shows that it
    // is the one put into the pending list.
    EXPECT_EQ(server.state()->webSendState->files[0].second.file.fileName, QStringLiteral("shared.txt"));
    EXPECT_TRUE(container_->deviceFullInfo().value()->state().download);

    // Leaving the page is all that ends the share; no stop button is pressed.
    navigator.pop();
    ASSERT_TRUE(test::processEventsUntil([&] { return navigator.currentWidget()->findChild<WebSendPage*>() == nullptr; }));
    EXPECT_NE(navigator.currentWidget()->findChild<SelectedFilesPage*>(), nullptr);
    ASSERT_TRUE(server.state().has_value());
    // The server is handed back rather than stopped: it still runs on the port from the settings,
    // with no share and with the download flag cleared in the device record.
    EXPECT_EQ(server.state()->port, port_);
    EXPECT_FALSE(server.state()->webSendState.has_value());
    EXPECT_FALSE(container_->deviceFullInfo().value()->state().download);
}

}  // namespace
}  // namespace qm
