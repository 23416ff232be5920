// What a device's claim about itself may change in the nearby-device list.
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/lan/api_route.h"
#include "core/lan/device_claim.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/net/http_client.h"

namespace qm {
namespace {

const Logger nearbyClaimsLog(QStringLiteral("NearbyDevices"));

// Made-up identities must not grow the table of held claims without end.
constexpr qsizetype kMaxHeldClaims = 256;

QString claimKey(const QString& recordKey, const Device& claim) {
    return QStringLiteral("%1|%2:%3|%4|%5")
        .arg(recordKey, claim.ip, QString::number(claim.port), claim.https ? QStringLiteral("https") : QStringLiteral("http"),
             claim.fingerprint);
}

}  // namespace

Status NearbyDevicesNotifier::registerDevice(const Device& device) {
    const Device* found = state().find(keyFor(device));
    if (!found) return record(device);
    // A copy, because the pointer leads into the state, which record() replaces.
    const Device recorded = *found;
    const ClaimCheck check = checkClaim(recorded, device);
    switch (check.verdict) {
    case ClaimCheck::Verdict::takes:
        return record(device);
    case ClaimCheck::Verdict::refused:
        if (tryClaim(device) == ClaimTry::first) logHeldClaim(recorded, device, check.reason);
        // A held claim is reported as success: startScan() ends a scan on a failed status, and one
        // doubtful peer must not stop it.
        return {};
    case ClaimCheck::Verdict::needsHandshake:
        proveClaim(recorded, device);
        return {};
    }
    return {};
}

// Sorts a claim by the time since its last counted try. After a try at 0 ms, one at 59,999 is
// notYet and leaves the time alone, while one at 60,000 is again and restarts both periods. With
// no further try the entry is dropped from 600,000 on, and the claim is first once more.
NearbyDevicesNotifier::ClaimTry NearbyDevicesNotifier::tryClaim(const Device& claim) {
    const qint64 now = clock_.elapsed();
    claimsTriedAtMs_.removeIf([now](const auto& entry) { return now - entry.value() >= kClaimMemoryMs; });
    // Clearing also forgets the claim at hand, which then counts as first and can be logged again.
    if (claimsTriedAtMs_.size() >= kMaxHeldClaims) claimsTriedAtMs_.clear();
    const QString key = claimKey(keyFor(claim), claim);
    const auto tried = claimsTriedAtMs_.find(key);
    if (tried == claimsTriedAtMs_.end()) {
        claimsTriedAtMs_.insert(key, now);
        return ClaimTry::first;
    }
    if (now - *tried < kClaimRetryMs) return ClaimTry::notYet;
    *tried = now;
    return ClaimTry::again;
}

void NearbyDevicesNotifier::proveClaim(const Device& recorded, const Device& claim) {
    // The try counts even when no client turns up below. Leaving on notYet limits how often a
    // repeated claim causes a handshake.
    const ClaimTry attempt = tryClaim(claim);
    if (attempt == ClaimTry::notYet) return;
    const std::shared_ptr<const HttpClient> client = discovery_.discoveryClient ? discovery_.discoveryClient() : nullptr;
    if (!client) {
        if (attempt == ClaimTry::first) logHeldClaim(recorded, claim, QStringLiteral("it cannot be checked here"));
        return;
    }
    // The handshake presents the certificate before anything is sent: another one ends it there.
    ClientRequest handshake =
        ClientRequest::post(targetDirect(ApiRoute::isConnect, claim.ip, claim.port, true, claim.version));
    // The recorded fingerprint, not the claimed one: a peer can present a certificate that matches
    // its own claim, which would prove nothing about the known device.
    handshake.peerFingerprint = recorded.fingerprint;
    // Both devices are captured by copy, since the references may be gone when the answer arrives.
    client->send(std::move(handshake), this, [this, recorded, claim, attempt](const ClientResult& result) {
        if (!result.ok()) {
            if (attempt == ClaimTry::first)
                logHeldClaim(recorded, claim,
                             QStringLiteral("the device there did not present the certificate it is known by (%1)")
                                 .arg(result.failure().toString()));
            return;
        }
        // Calls record() directly, as registerDevice() would check the same claim again. No caller
        // is left to take the status, so a failure is logged.
        if (const Status stored = record(claim); !stored)
            nearbyClaimsLog.warning(QStringLiteral("Could not store a device that moved"), stored.error().message);
    });
}

void NearbyDevicesNotifier::logHeldClaim(const Device& recorded, const Device& claim, const QString& why) const {
    const QString line = QStringLiteral("Ignored a claim from %1 (port %2, %3) to be %4: %5")
                             .arg(peerText(claim.ip), QString::number(claim.port),
                                  claim.https ? QStringLiteral("https") : QStringLiteral("http"), peerLabel(recorded), why);
    if (discovery_.discoveryLog) discovery_.discoveryLog(line);
    else nearbyClaimsLog.warning(line);
}

}  // namespace qm
