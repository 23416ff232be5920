// A headless peer for the discovery tests: the LAN server's info and register routes, the
// multicast listener and the subnet scan over the real core, printing what it hears.
//
//   discovery_harness --alias A --ms 4000 [--stop-file PATH] [--no-server] [--https] [--no-listen] [--scan-only IP]
//                     [--smart-scan]
//
// Runs for --ms, or until PATH exists, which a test makes once what it waits for has happened.
// "FINGERPRINT <hash>" comes first. Every discovery log line is printed as "LOG <line>"; at the
// end each known device as "DEVICE <alias> <ip>" and "RECORD <alias> <ip>:<port> <http|https>
// <fingerprint>". "FIRST <ms> ms at <epoch ms>" tells when the first peer was known, and
// "SCAN <ms> ms ok" when a scan ended. The TLS identity is the one its settings store keeps, so
// a second start in the same home starts like the program does. Runs only inside lan-sandbox hosts.
#include "harness_output.h"

#include "core/foundation/device_info.h"
#include "core/foundation/thread_bridge.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/receive_services.h"
#include "core/lan/scan_facade.h"
#include "core/net/security_context.h"
#include "core/lan/server_notifier.h"
#include "core/net/dio_collection.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <utility>


namespace {

using qm::harness::argument;
using qm::harness::print;

}  // namespace

int main(int argc, char** argv) {
    using namespace qm;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString alias = argument(args, QStringLiteral("--alias"), QStringLiteral("peer"));
    const int runMs = argument(args, QStringLiteral("--ms"), QStringLiteral("4000")).toInt();
    const bool withServer = !args.contains(QStringLiteral("--no-server"));
    const bool https = args.contains(QStringLiteral("--https"));
    const bool listen = !args.contains(QStringLiteral("--no-listen"));
    const QString scanOnly = argument(args, QStringLiteral("--scan-only"));
    const bool smartScan = args.contains(QStringLiteral("--smart-scan"));
    const QString stopFile = argument(args, QStringLiteral("--stop-file"));

    auto persistence = PersistenceService::initialize(test::fileSecretsAt(QDir::home().filePath(QStringLiteral("secrets.json"))));
    if (!persistence) {
        print(QStringLiteral("ERROR settings: ") + persistence.error().message);
        return 2;
    }
    const StoredSecurityContext identity = (*persistence)->getSecurityContext();
    print(QStringLiteral("FINGERPRINT ") + identity.certificateHash);
    SettingsState settings;
    settings.alias = alias;
    settings.port = 53317;
    settings.multicastGroup = QStringLiteral("224.0.0.167");
    settings.https = https;
    const DeviceInfoResult info{QStringLiteral("sp_") + alias, DeviceType::desktop, QStringLiteral("Linux"), alias};
    const auto localIps = [] { return readNetworkInterfaces().addresses; };
    const auto log = [](const QString& line) { print(QStringLiteral("LOG ") + line); };
    const DioCollection dio = buildDioCollection(identity, CurlEngine::create(QStringLiteral("h")), {}, {});

    std::unique_ptr<ServerNotifier> server;
    std::unique_ptr<NearbyDevicesNotifier> nearby;
    MulticastEnvironment environment;
    environment.settings = [&] { return settings; };
    environment.alias = [&] { return alias; };
    environment.fingerprint = [&] { return identity.certificateHash; };
    environment.runningServer = [&]() -> std::optional<OwnServerFacts> {
        if (!server || !server->state()) return std::nullopt;
        return OwnServerFacts{server->state()->port, server->state()->https, false};
    };
    environment.localIps = localIps;
    environment.clients = [&]() -> const DioCollection& { return dio; };
    environment.whenIdentityReady = [](QObject*, std::function<void()> fn) { fn(); };  // made above
    environment.discoveryLog = log;
    environment.registerDevice = [&](const Device& device) { return nearby->registerDevice(device); };
    environment.enableDeviceSyncClipboard = [](const QString&, bool) {
        auto [future, promise] = Future<Status>::make();
        promise.set(Status{});
        return future;
    };
    MulticastService multicast(environment, info);
    nearby = std::make_unique<NearbyDevicesNotifier>(**persistence,
                                                     NearbyDiscovery{[&dio] { return dio.discoveryClient; }, [&identity] { return identity.certificateHash; }, &multicast, log});

    ReceiveServices services;
    services.settings = [&] { return settings; };
    services.deviceInfo = [&] { return info; };
    services.localIps = localIps;
    services.securityContext = [&] { return identity; };
    services.randomAlias = [&] { return alias; };
    services.discoveryLog = log;
    services.notifySenderCancel = [](const Device&, const QString&) {};
    services.cancelSendSessionByReceiver = [](const QString&, const QString&) { return false; };
    services.nearbyDevices = nearby.get();
    server = std::make_unique<ServerNotifier>(services);
    if (withServer) {
        if (const auto started = server->startServer(alias, settings.port, https); !started) {
            print(QStringLiteral("ERROR server: ") + started.error().message);
            return 2;
        }
    }

    QElapsedTimer clock;
    clock.start();
    if (listen) nearby->startMulticastListener();
    const auto scanEnded = [&](const Status& outcome) {
        print(QStringLiteral("SCAN %1 ms %2").arg(clock.elapsed()).arg(outcome.ok() ? QStringLiteral("ok") : outcome.error().message));
    };
    if (!scanOnly.isEmpty()) nearby->startScan(scanOnly, settings.port, false, scanEnded);
    // The subnet part of the program's smart scan, timed to its end: an announcement and the
    // subnets of the first three addresses.
    ScanFacade scan(*nearby, [&] { return settings; }, localIps);
    if (smartScan) scan.startLegacySubnetScan(localIps().mid(0, ScanFacade::kMaxScannedSubnets), scanEnded);
    // Reports when the first peer is known, for the start-up figure of the benchmark.
    QObject::connect(nearby.get(), &NotifierSignals::changed, &app, [&] {
        static bool reported = false;
        if (!reported && !nearby->getDevices().empty()) {
            reported = true;
            print(QStringLiteral("FIRST %1 ms at %2").arg(clock.elapsed()).arg(QDateTime::currentMSecsSinceEpoch()));
        }
    });
    bool finished = false;
    const auto finish = [&] {
        if (std::exchange(finished, true)) return;
        for (const Device& device : nearby->getDevices()) print(QStringLiteral("DEVICE %1 %2").arg(device.alias, device.ip));
        for (const Device& device : nearby->getDevices())
            print(QStringLiteral("RECORD %1 %2:%3 %4 %5")
                      .arg(device.alias, device.ip, QString::number(device.port),
                           device.https ? QStringLiteral("https") : QStringLiteral("http"), device.fingerprint));
        app.quit();
    };
    QTimer::singleShot(runMs, &app, finish);
    QTimer stopLook;
    if (!stopFile.isEmpty()) {
        QObject::connect(&stopLook, &QTimer::timeout, &app, [&] {
            if (!QFile::exists(stopFile)) return;
            stopLook.stop();
            finish();
        });
        stopLook.start(100);
    }
    return app.exec();
}
