#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/device.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

class PersistenceService;

struct NearbyDevicesState {
    QSet<QString> runningIps;  // local addresses whose /24 subnet is being scanned
    QSet<QString> onlineFPs;   // fingerprints seen online since the set was last cleared
    // Every known device under its did, or its fingerprint for stored devices and devices
    // without an id; in insertion order.
    std::vector<std::pair<QString, Device>> devices;

    bool operator==(const NearbyDevicesState&) const = default;
    const Device* find(const QString& key) const;
};

// The LAN devices this device knows, loaded from and stored to the device history.
// Application thread only.
class NearbyDevicesNotifier : public Notifier<NearbyDevicesState> {
public:
    explicit NearbyDevicesNotifier(PersistenceService& persistence, QObject* parent = nullptr);

    // Records the device as known and online, then stores it.
    Status registerDevice(const Device& device);
    // Forgets the device in the list, the online set and the store.
    Status removeDevice(const Device& device);
    // The known devices with an id, each with its online state, online ones first, one per address.
    std::vector<Device> getDevices() const;
    std::optional<Device> getByDid(const QString& did) const;
    void clearFoundDevices();

private:
    PersistenceService& persistence_;
};

}  // namespace qm
