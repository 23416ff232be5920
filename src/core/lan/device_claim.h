#pragma once

#include "core/foundation/device.h"

#include <QString>

namespace qm {

// What a device's own word (an announcement, a registration, a connect request, a detected
// address) may change in the record this device keeps of it. A fingerprint over HTTP proves
// nothing, and one in an announcement is only a claim: a record known by its certificate moves
// to another address only once a TLS handshake there presents that certificate.
struct ClaimCheck {
    enum class Verdict {
        takes,           // nothing that names where the device is changes, or it is not pinned
        needsHandshake,  // another address or port: taken once the certificate is met there
        refused,         // plain HTTP or another certificate: never on a claim
    };
    Verdict verdict = Verdict::takes;
    QString reason;  // why it does not simply take, for the log
};

ClaimCheck checkClaim(const Device& recorded, const Device& claim);

}  // namespace qm
