#pragma once

#include "core/foundation/device_info.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/installed_apps.h"
#include "core/lan/multicast_sockets.h"
#include "core/lan/network_state_notifier.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qm {

class AppDatabase;
class PersistenceService;
struct DynamicColors;

// What `main` learns before the container exists and hands to it. A value left empty is "not
// given": reading it from the container then behaves as the container documents.
struct StartupOverrides {
    std::shared_ptr<PersistenceService> persistence;
    std::optional<DeviceInfoResult> deviceRawInfo;
    std::optional<QStringList> appArguments;
    std::optional<bool> tv;
    std::optional<std::shared_ptr<const DynamicColors>> dynamicColors;  // given, possibly as none (null)
    std::optional<bool> sleep;
    // Replaced in tests, which must neither read nor put datagrams on the machine's network.
    NetworkStateNotifier::Source networkInterfaces = readNetworkInterfaces;
    // The local database; the process's one when not given. Tests that run two devices in one
    // process give each its own.
    std::shared_ptr<AppDatabase> database;
    SocketFactory multicastSockets = getSockets;
    // The system's installed applications; tests give a list where this system has none.
    ApkProvider::Query installedApps = queryInstalledApps;
};

class Logger;

// The container's own trace; its records stay out of the log file.
const Logger& containerLog();

// Reports a start value or service that cannot be made for want of `provider`.
Error notInitialized(const QString& provider);

// The start values as every setup reads them; the first setup, which all others stand on.
class StartValues {
public:
    explicit StartValues(StartupOverrides overrides);

    // The local database every access object is made on.
    AppDatabase& database();
    // The settings store; "persistenceProvider not initialized" when start-up gave none.
    Result<PersistenceService*> persistence() const;
    // This machine as the platform describes it; "deviceRawInfoProvider not initialized" without it.
    Result<DeviceInfoResult> deviceRawInfo() const;
    // This device's id; empty without the raw device information.
    QString ownDid() const;
    // The command-line arguments (without the program); empty when not given.
    QStringList appArguments() const;
    // Whether this device is a TV; "tvProvider not initialized" without it.
    Result<bool> tv() const;
    // The platform's dynamic colour schemes, possibly none (null); "not initialized" without them.
    Result<std::shared_ptr<const DynamicColors>> dynamicColors() const;
    // True while the window is minimised or hidden in the tray.
    Notifier<bool>& sleep() { return sleep_; }

    // How the network, the multicast sockets and the installed applications are read.
    const NetworkStateNotifier::Source& networkInterfaces() const { return overrides_.networkInterfaces; }
    const SocketFactory& multicastSockets() const { return overrides_.multicastSockets; }
    const ApkProvider::Query& installedApps() const { return overrides_.installedApps; }

private:
    StartupOverrides overrides_;
    Notifier<bool> sleep_;
};

}  // namespace qm
