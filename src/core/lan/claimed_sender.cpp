/*
 * Checks a request's address, and over HTTPS also its certificate, against the device registered
 * under the claimed id.
 */
#include "core/lan/claimed_sender.h"

namespace qm {

bool isClaimedSender(const std::optional<Device>& registered, const HttpRequest& request, bool https) {
    if (!registered || request.peerAddress.isEmpty()) return false;
    const bool knownAddress = registered->ip == request.peerAddress ||
                              (registered->allIps && registered->allIps->contains(request.peerAddress));
    if (!knownAddress) return false;
    if (!https) return true;
    // A missing certificate or an empty registered fingerprint is a refusal, not a skipped check;
    // letter case does not matter.
    return request.peerCertificateFingerprint && !registered->fingerprint.isEmpty() &&
           request.peerCertificateFingerprint->compare(registered->fingerprint, Qt::CaseInsensitive) == 0;
}

}  // namespace qm
