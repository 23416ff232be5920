/*
 * Starts an announcement and the subnet scans, and gathers the outcomes of the scans into one
 * status through a record that their callbacks share.
 */
#include "core/lan/scan_facade.h"

#include "core/lan/nearby_devices_notifier.h"

#include <memory>

namespace qm {

void ScanFacade::startSmartScan() {
    nearby_.startMulticastScan();
    const QStringList addresses = localIps_().mid(0, kMaxScannedSubnets);
    if (!addresses.isEmpty()) startLegacySubnetScan(addresses);
}

void ScanFacade::startLegacySubnetScan(const QStringList& localIps, std::function<void(Status)> done) {
    const SettingsState settings = settings_();
    nearby_.startMulticastScan();
    struct Progress {
        qsizetype left;
        Status outcome;
        std::function<void(Status)> done;
    };
    // Shared by the callbacks, which may run after this function has returned.
    auto progress = std::make_shared<Progress>(Progress{localIps.size(), {}, std::move(done)});
    // Without a scan nothing would count down to zero, so `done` is called here.
    if (localIps.isEmpty()) {
        if (progress->done) progress->done({});
        return;
    }
    for (const QString& address : localIps) {
        nearby_.startScan(address, settings.port, settings.https, [progress](const Status& outcome) {
            // The outcome starts as success and takes a failure only while it still is one, so
            // later failures do not replace the first.
            if (!outcome && progress->outcome) progress->outcome = outcome;
            if (--progress->left == 0 && progress->done) progress->done(progress->outcome);
        });
    }
}

}  // namespace qm
