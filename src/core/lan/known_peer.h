#pragma once

#include "core/foundation/device.h"
#include "core/net/client_request.h"

namespace qm {

// A device known by its certificate: over HTTPS, with the SHA-256 fingerprint of the certificate
// its server presents (over plain HTTP the fingerprint is a random text and proves nothing).
bool isPinned(const Device& device);

// `request` to `device`, which when pinned must then present the certificate whose fingerprint
// the device is known by (from its announcement, its answers or the device history); a man in the
// middle on the LAN would otherwise go unseen. Any other device is reached as before.
ClientRequest toKnownPeer(ClientRequest request, const Device& device);

}  // namespace qm
