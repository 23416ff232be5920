#include "core/lan/device_claim.h"

#include "core/lan/known_peer.h"

namespace qm {
namespace {

// The addresses the record already holds for the device: a device with several interfaces
// announces from each of them.
bool knownAddress(const Device& recorded, const QString& ip) {
    return ip == recorded.ip || (recorded.allIps && recorded.allIps->contains(ip));
}

}  // namespace

ClaimCheck checkClaim(const Device& recorded, const Device& claim) {
    using Verdict = ClaimCheck::Verdict;
    if (!isPinned(recorded)) return {};
    if (claim.fingerprint.compare(recorded.fingerprint, Qt::CaseInsensitive) != 0)
        return {Verdict::refused, QStringLiteral("it names another certificate than the one the device is known by")};
    if (!claim.https) return {Verdict::refused, QStringLiteral("it would move a device known by its certificate to plain HTTP")};
    bool sameAddresses = claim.port == recorded.port && knownAddress(recorded, claim.ip);
    if (claim.allIps)
        for (const QString& ip : *claim.allIps) sameAddresses = sameAddresses && knownAddress(recorded, ip);
    if (sameAddresses) return {};
    return {Verdict::needsHandshake, QStringLiteral("it moves the device to another address")};
}

}  // namespace qm
