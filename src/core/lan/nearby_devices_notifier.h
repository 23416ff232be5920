#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/foundation/task_runner.h"
#include "core/foundation/device.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

class HttpClient;
class MulticastService;
class PersistenceService;

// What discovery needs; taken once when the notifier is made.
struct NearbyDiscovery {
    // Both read at each request: a new TLS identity brings a new client and fingerprint.
    std::function<std::shared_ptr<const HttpClient>()> discoveryClient;
    std::function<QString()> fingerprint;  // this device's
    MulticastService* multicast = nullptr;
    std::function<void(const QString&)> discoveryLog;
};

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
    explicit NearbyDevicesNotifier(PersistenceService& persistence, NearbyDiscovery discovery = {},
                                   QObject* parent = nullptr);
    ~NearbyDevicesNotifier() override;

    // Records the device as known and online, then stores it. A device known by its certificate
    // moves to another address only once a TLS handshake there presents that certificate, and
    // never to plain HTTP or another certificate: until then its record stays as it is, and a
    // claim that fails is logged once for its address.
    Status registerDevice(const Device& device);
    // Forgets the device in the list, the online set and the store.
    Status removeDevice(const Device& device);
    // The known devices with an id, each with its online state, online ones first, one per address.
    std::vector<Device> getDevices() const;
    std::optional<Device> getByDid(const QString& did) const;
    // True when the list holds the device, under its id or its fingerprint.
    bool knows(const Device& device) const;
    void clearFoundDevices();
    // The device stopped answering (its server refused a connection): it stays known, offline.
    void markOffline(const Device& device);

    // Asks every other address of the /24 subnet of `localIp` for its info and registers each
    // device that answers; at most 50 requests in flight. `done` gets the end of the scan, or the
    // first failure to store a device. A subnet already being scanned ends at once.
    void startScan(const QString& localIp, int port, bool https, std::function<void(Status)> done = {});
    // One announcement, not waited for.
    void startMulticastScan();
    // Registers every peer the multicast listener hears, for the life of the process.
    void startMulticastListener();

    // A failed claim is tried again after this long; it is logged once while it is remembered.
    static constexpr qint64 kClaimRetryMs = 60'000;
    static constexpr qint64 kClaimMemoryMs = 600'000;

private:
    // The key of the record `device` would replace, or a new key.
    QString keyFor(const Device& device) const;
    Status record(const Device& device);
    // Checks a claim that would move a pinned record at the claimed address, then records it.
    void proveClaim(const Device& recorded, const Device& claim);
    enum class ClaimTry { first, again, notYet };
    ClaimTry tryClaim(const Device& claim);
    void logHeldClaim(const Device& recorded, const Device& claim, const QString& why) const;
    using ScanRunner = TaskRunner<std::optional<Device>>;
    void scanAddress(const QString& address, int port, bool https, JobDone<std::optional<Device>> done);
    void finishScan(const QString& localIp, const Status& outcome, const std::function<void(Status)>& done);

    PersistenceService& persistence_;
    NearbyDiscovery discovery_;
    std::map<QString, std::unique_ptr<ScanRunner>> runners_;  // the last runner per local address
    QElapsedTimer clock_;
    QHash<QString, qint64> claimsTriedAtMs_;  // claims held back -> when last tried, on `clock_`
};

}  // namespace qm
