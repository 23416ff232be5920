// The subnet scan and the multicast side of the nearby-device list.
#include "core/foundation/logger.h"
#include "core/lan/api_route.h"
#include "core/lan/discovery_dtos.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/subnet_targets.h"
#include "core/net/http_client.h"

namespace qm {
namespace {
const Logger nearbyDevicesScanLog(QStringLiteral("NearbyDevices"));
}

NearbyDevicesNotifier::~NearbyDevicesNotifier() = default;

// A failed request or an answer that is not a valid info object ends in done with no device,
// because an address where nothing answers is no error for the scan. discoveryClient, the client
// it returns and fingerprint must all be present.
void NearbyDevicesNotifier::scanAddress(const QString& address, int port, bool https,
                                        JobDone<std::optional<Device>> done) {
    nearbyDevicesScanLog.fine(QStringLiteral("Requesting %1").arg(address));
    const QString url = targetDirect(ApiRoute::info, address, port, https, QStringLiteral("2.0"),
                                     UrlQuery{{QStringLiteral("fingerprint"), discovery_.fingerprint()}});
    discovery_.discoveryClient()->send(ClientRequest::get(url), this, [this, address, port, https, done](const ClientResult& result) {
        if (!result.ok()) return done(std::nullopt);
        const Result<OrderedJson> json = result.response().json();
        const Result<InfoDto> info = json && json->is_object() ? InfoDto::fromJson(*json) : Result<InfoDto>(Error{});
        if (!info) return done(std::nullopt);
        // The address, port and scheme passed in are those of the request, not values from the
        // answer.
        const Device device = info->toDevice(address, port, https);
        if (discovery_.discoveryLog)
            discovery_.discoveryLog(QStringLiteral("[DISCOVER/TCP] %1").arg(peerLabel(device)));
        done(device);
    });
}

void NearbyDevicesNotifier::startScan(const QString& localIp, int port, bool https, std::function<void(Status)> done) {
    if (state().runningIps.contains(localIp)) {
        if (done) done({});
        return;
    }
    // Marked before the jobs are made, so a second call for this address ends above. Each way out
    // below must reach finishScan() to lift the mark.
    update([&](NearbyDevicesState s) {
        s.runningIps.insert(localIp);
        return s;
    });
    const QStringList targets = subnetTargets(localIp);
    if (targets.isEmpty()) return finishScan(localIp, Error{QStringLiteral("Not an IPv4 address: %1").arg(localIp)}, done);
    std::vector<ScanRunner::Job> jobs;
    for (const QString& address : targets)
        jobs.push_back([this, address, port, https](JobDone<std::optional<Device>> jobDone) {
            scanAddress(address, port, https, std::move(jobDone));
        });
    // The last runner can still have requests open, because a failed store finishes its scan
    // early. It is stopped before it is replaced.
    if (const auto previous = runners_.find(localIp); previous != runners_.end() && previous->second)
        previous->second->stop();
    // A failure to store a device ends this scan with it; later answers are dropped.
    auto outcome = std::make_shared<Status>();
    // Both callbacks share outcome. It starts as success, and the first failed store sets it,
    // after which further devices are ignored here.
    auto onDevice = [this, localIp, outcome, done](std::optional<Device> device) {
        if (!device || !outcome->ok()) return;
        if (Status stored = registerDevice(*device); !stored) {
            *outcome = std::move(stored);
            // Finishes without waiting for the open requests. onClosed then sees the failure and
            // does not finish again, so done is not called twice.
            finishScan(localIp, *outcome, done);
        }
    };
    auto onClosed = [this, localIp, outcome, done] {
        if (outcome->ok()) finishScan(localIp, *outcome, done);
    };
    runners_[localIp] = std::make_unique<ScanRunner>(std::move(jobs), std::move(onDevice), std::move(onClosed));
}

void NearbyDevicesNotifier::finishScan(const QString& localIp, const Status& outcome,
                                       const std::function<void(Status)>& done) {
    // The mark is lifted before done runs, so done finds the address free for another scan.
    update([&](NearbyDevicesState s) {
        s.runningIps.remove(localIp);
        return s;
    });
    if (done) done(outcome);
}

void NearbyDevicesNotifier::startMulticastScan() {
    if (discovery_.multicast) discovery_.multicast->sendAnnouncement();
}

void NearbyDevicesNotifier::startMulticastListener() {
    if (!discovery_.multicast) return;
    // The callback holds this, so the notifier must outlive the listening.
    discovery_.multicast->startListener([this](const Device& device) {
        // A peer that cannot be stored is still heard; the listener goes on with the next one.
        if (const Status stored = registerDevice(device); !stored) {
            if (discovery_.discoveryLog) discovery_.discoveryLog(stored.error().message);
            return;
        }
        // registerDevice() also succeeds for a claim it holds back, so this line tells that the
        // device was heard, not that its record changed.
        if (discovery_.discoveryLog) discovery_.discoveryLog(QStringLiteral("[DISCOVER/UDP] %1").arg(peerLabel(device)));
    });
}

}  // namespace qm
