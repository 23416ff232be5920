#pragma once

#include "core/foundation/result.h"
#include "core/settings/settings_state.h"

#include <QStringList>

#include <functional>

namespace qm {

class NearbyDevicesNotifier;

// Starts discovery scans: an announcement plus subnet scans of this device's addresses.
class ScanFacade {
public:
    ScanFacade(NearbyDevicesNotifier& nearby, std::function<SettingsState()> settings,
               std::function<QStringList()> localIps)
        : nearby_(nearby), settings_(std::move(settings)), localIps_(std::move(localIps)) {}

    static constexpr int kMaxScannedSubnets = 3;

    // An announcement and, when this device has an address, a scan of the subnets of its first
    // three; returns once both are started.
    void startSmartScan();
    // An announcement and one scan per address; `done` runs when every scan has ended, with the
    // first failure among them.
    void startLegacySubnetScan(const QStringList& localIps, std::function<void(Status)> done = {});

private:
    NearbyDevicesNotifier& nearby_;
    std::function<SettingsState()> settings_;
    std::function<QStringList()> localIps_;
};

}  // namespace qm
